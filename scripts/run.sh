#!/usr/bin/env bash
# Starts the platform stand-in (unless QUORVANE_API_BASE_URL names another server) and the client.
# Without a display the client runs under Xvfb, saves a screenshot of its first frame and prints the path.
#
#   QUORVANE_API_BASE_URL=https://…/api/v1 make run   use that server instead of the stand-in
#   QUORVANE_SCREENSHOT=/path/shot.png make run       where the headless screenshot goes
#   QUORVANE_RUN_SECONDS=N make run                   headless: keep running N seconds (default: quit after the shot)
#   QUORVANE_MEDIA_PATTERN=0 make run                 use a real camera and microphone when there are some
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
program="$build/bin/quorvane"
[ -x "$program" ] || { echo "run: $program is missing; build first (make run does)" >&2; exit 1; }

# The media stand-in, for the classroom's audio and video. LiveKit's client core ignores loopback, so media
# flows on the machine's own interface address; without one the classes run without video.
media_pid=
if [ -z "${QUORVANE_API_BASE_URL:-}" ] && [ -z "${QUORVANE_MEDIA_URL:-}" ]; then
    media_host=$(ip -4 -o addr show scope global 2>/dev/null | awk '{print $4}' | cut -d/ -f1 | head -n 1)
    if [ -n "$media_host" ]; then
        port_file=$(mktemp)
        node "$root/tools/media-standin/src/server.js" --host "$media_host" --port 0 --ice-address "$media_host" \
            --port-file "$port_file" >"$build/media-standin.log" 2>&1 &
        media_pid=$!
        trap 'kill "$media_pid" 2>/dev/null || true' EXIT
        for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.1; done
        if [ -s "$port_file" ]; then
            export QUORVANE_MEDIA_URL="ws://$media_host:$(cat "$port_file")"
            echo "run: media stand-in at $QUORVANE_MEDIA_URL (a moving test pattern stands in for missing cameras)"
        fi
        rm -f "$port_file"
    else
        echo "run: no network interface address for media: classes run without video" >&2
    fi
fi
# Demos show the pattern unless a camera is asked for.
export QUORVANE_MEDIA_PATTERN=${QUORVANE_MEDIA_PATTERN:-1}

if [ -z "${QUORVANE_API_BASE_URL:-}" ]; then
    # A stand-in started earlier may point at an older media stand-in: restart it with this one's address.
    if [ -n "$media_pid" ]; then "$root/scripts/standin.sh" stop >/dev/null 2>&1 || true; fi
    QUORVANE_API_BASE_URL=$("$root/scripts/standin.sh" ensure)
    export QUORVANE_API_BASE_URL
    echo "run: platform stand-in at $QUORVANE_API_BASE_URL (demo accounts: tools/platform-standin/README.md)"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    status=0
    "$program" "$@" || status=$?
    exit $status
fi

shot=${QUORVANE_SCREENSHOT:-$build/screenshots/first-frame.png}
mkdir -p "$(dirname "$shot")"
export QUORVANE_SCREENSHOT=$shot
if [ -z "${QUORVANE_RUN_SECONDS:-}" ]; then
    export QUORVANE_EXIT_AFTER_FIRST_FRAME=1
    status=0
    xvfb-run -a -s "-screen 0 1366x800x24" "$program" "$@" || status=$?
    exit $status
fi
status=0
timeout "$QUORVANE_RUN_SECONDS" xvfb-run -a -s "-screen 0 1366x800x24" "$program" "$@" || status=$?
[ "$status" -eq 124 ] && status=0
exit $status
