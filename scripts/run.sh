#!/usr/bin/env bash
# Starts the platform stand-in (unless QUORVANE_API_BASE_URL names another server) and the client.
# Without a display the client runs under Xvfb, saves a screenshot of its first frame and prints the path.
#
#   QUORVANE_API_BASE_URL=https://…/api/v1 make run   use that server instead of the stand-in
#   QUORVANE_SCREENSHOT=/path/shot.png make run       where the headless screenshot goes
#   QUORVANE_RUN_SECONDS=N make run                   headless: keep running N seconds (default: quit after the shot)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
program="$build/bin/quorvane"
[ -x "$program" ] || { echo "run: $program is missing; build first (make run does)" >&2; exit 1; }

if [ -z "${QUORVANE_API_BASE_URL:-}" ]; then
    QUORVANE_API_BASE_URL=$("$root/scripts/standin.sh" ensure)
    export QUORVANE_API_BASE_URL
    echo "run: platform stand-in at $QUORVANE_API_BASE_URL (demo accounts: tools/platform-standin/README.md)"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

shot=${QUORVANE_SCREENSHOT:-$build/screenshots/first-frame.png}
mkdir -p "$(dirname "$shot")"
export QUORVANE_SCREENSHOT=$shot
if [ -z "${QUORVANE_RUN_SECONDS:-}" ]; then
    export QUORVANE_EXIT_AFTER_FIRST_FRAME=1
    exec xvfb-run -a -s "-screen 0 1366x800x24" "$program" "$@"
fi
status=0
timeout "$QUORVANE_RUN_SECONDS" xvfb-run -a -s "-screen 0 1366x800x24" "$program" "$@" || status=$?
[ "$status" -eq 124 ] && status=0
exit $status
