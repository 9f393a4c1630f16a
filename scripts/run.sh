#!/usr/bin/env bash
# Starts the platform stand-in (unless QUORVANE_API_BASE_URL names another server) and the client.
# Without a display the client runs under Xvfb, saves a screenshot of its first frame and prints the path.
#
#   QUORVANE_API_BASE_URL=https://…/api/v1 make run   use that server instead of the stand-in
#   QUORVANE_SCREENSHOT=/path/shot.png make run       where the headless screenshot goes
#   QUORVANE_RUN_SECONDS=N make run                   headless: keep running N seconds (default: quit after the shot)
#   QUORVANE_MEDIA_PATTERN=0 make run                 use a real camera and microphone when there are some
#   QUORVANE_MEDIA_HOST=ADDR make run                 serve the demo's media on ADDR (an address of this machine)
#
# The demo's media server never listens beyond loopback unless asked to: LiveKit's client core ignores loopback,
# so as root (with unshare) the whole demo runs inside a private network namespace with an interface pair
# media0/media1 in 192.0.2.0/24, as scripts/class_demo.sh does; otherwise classes run without audio and video
# unless QUORVANE_MEDIA_HOST names the address to serve media on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/media_netns.sh
. "$root/scripts/lib/media_netns.sh"
build=${QUORVANE_BUILD_DIR:-$root/build/release}
program="$build/bin/quorvane"
[ -x "$program" ] || { echo "run: $program is missing; build first (make run does)" >&2; exit 1; }

# Where the media stand-in listens: an address the user named, or the namespace's own, or nowhere.
media_host=
if [ -z "${QUORVANE_API_BASE_URL:-}" ] && [ -z "${QUORVANE_MEDIA_URL:-}" ]; then
    if [ -n "${QUORVANE_MEDIA_HOST:-}" ]; then
        media_host=$QUORVANE_MEDIA_HOST
    elif [ "${QUORVANE_RUN_INSIDE:-}" = 1 ]; then
        media_netns_setup
        media_host=$media_netns_host
        # A platform stand-in of this namespace's own: one started outside listens on another loopback.
        export QUORVANE_STANDIN_DIR="$build/run-netns/platform-standin"
    elif display=${DISPLAY:-} && [ -z "${display%%:*}" ] && [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
        # (A display reached over TCP could not be reached from inside.)
        media_netns_enter QUORVANE_RUN_INSIDE=1 "$0" "$@"
    else
        echo "run: media is off (classes run without audio and video): a private network namespace needs root;" \
            "QUORVANE_MEDIA_HOST=ADDR serves media on an address you name" >&2
    fi
fi

media_pid=
if [ -n "$media_host" ]; then
    if media_standin_start "$root" "$media_host" "$build/media-standin.log"; then
        media_pid=$media_standin_pid
        trap 'kill "$media_pid" 2>/dev/null || true' EXIT
        echo "run: media stand-in at $QUORVANE_MEDIA_URL (a moving test pattern stands in for missing cameras)"
    else
        kill "$media_standin_pid" 2>/dev/null || true
        echo "run: the media stand-in did not start on $media_host (see $build/media-standin.log):" \
            "classes run without audio and video" >&2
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
