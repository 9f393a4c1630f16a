#!/usr/bin/env bash
# Whiteboard: boards of 500, 5,000 and 50,000 strokes of 50 points on 1280x960. For each, a full frame and one
# more received stroke on BoardCanvas (finished strokes kept in a picture) against a naive painter that redraws
# every stroke each frame. Targets: a frame under 8 ms; one received stroke under 1 ms and flat as the board grows.
# Also the longest turn of the event loop while the canvas redraws after a snapshot and a resize (target 8 ms), and
# while it draws the worst stroke a peer may send (most points, widest line, worst shapes; target one frame, 16 ms).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ ! -x "$build/bin/bench_whiteboard" ]; then
    echo "whiteboard: $build/bin/bench_whiteboard is missing; build the release preset first" >&2
    exit 1
fi
"$build/bin/bench_whiteboard" 2>/dev/null
