#!/usr/bin/env bash
# Media: one publisher sends the moving pattern at 640x480, 30 frames a second, through the media stand-in;
# receivers join one after another, alternating the application's media service (bench_media) and LiveKit's
# Node client over the same client core (node_client.cjs). Prints the median time from starting the join to
# the first remote frame and the median CPU time per second of received video, and their ratios. Targets:
# first frame no slower, CPU at most 1.2x the Node client. Runs inside a private network namespace of its own
# (libwebrtc ignores loopback; nothing leaves the machine), so it needs root, as the media tests do.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
runs=${MEDIA_BENCH_RUNS:-5}
seconds=${MEDIA_BENCH_SECONDS:-8}

if [ "${1:-}" != "--inside" ]; then
    if [ ! -x "$build/bin/bench_media" ]; then
        echo "media: $build/bin/bench_media is missing; build the release preset first" >&2
        exit 1
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "media: skipped (needs root for a private network namespace, as in CI)"
        exit 0
    fi
    exec "$root/tests/media/in_netns.sh" bash "$0" --inside
fi

host=192.0.2.1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${MEDIA_BENCH_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

node "$root/tools/media-standin/src/server.js" --host "$host" --port 0 --ice-address "$host" \
    --port-file "$work/port" >"$work/standin.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "media: the stand-in did not start" >&2; cat "$work/standin.log" >&2; exit 1; }
url="ws://$host:$(cat "$work/port")"
export QUORVANE_MEDIA_PLAIN_HOST=$host # plain ws:// to this namespace's address only
token() { node "$root/bench/media/token.cjs" "$1" bench; }

QUORVANE_MEDIA_PATTERN=1 QUORVANE_MEDIA_PATTERN_SIZE=640x480 QUORVANE_MEDIA_PATTERN_FPS=30 \
    "$build/bin/bench_media" publish "$url" "$(token 12)" >"$work/publisher.log" 2>&1 &
pids+=($!)

receive() { # client identity
    if [ "$1" = quorvane ]; then
        "$build/bin/bench_media" receive "$url" "$(token "$2")" 12 "$seconds" 2>>"$work/receivers.log"
    else
        node "$root/bench/media/node_client.cjs" "$url" "$(token "$2")" 12 "$seconds" 2>>"$work/receivers.log"
    fi
}

# A first receiver that is not counted: the publisher's encoder and the stand-in warm up.
receive quorvane 99 >/dev/null || { echo "media: the warm-up receiver failed" >&2; tail -n 20 "$work"/*.log >&2; exit 1; }
measure() { # client identity
    receive "$1" "$2" >>"$work/$1.jsonl" ||
        { echo "media: the $1 receiver failed" >&2; tail -n 20 "$work"/*.log >&2; exit 1; }
}
for i in $(seq "$runs"); do
    measure quorvane $((100 + i))
    measure node $((200 + i))
done

field() { sed -E "s/.*\"$2\":([0-9.]+).*/\1/" "$1" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
awk -v runs="$runs" -v s="$seconds" \
    -v qf="$(field "$work/quorvane.jsonl" firstFrameMs)" -v qc="$(field "$work/quorvane.jsonl" cpuMs)" \
    -v qn="$(field "$work/quorvane.jsonl" frames)" \
    -v nf="$(field "$work/node.jsonl" firstFrameMs)" -v nc="$(field "$work/node.jsonl" cpuMs)" \
    -v nn="$(field "$work/node.jsonl" frames)" 'BEGIN {
    printf "media (one 640x480 stream at 30 fps received for %d s, %d runs each, medians of the runs)\n", s, runs
    printf "  quorvane   join to first frame %7.1f ms   CPU %6.1f ms/s (%4.1f%% of a core)   %5.1f frames/s\n", qf, qc / s, qc / s / 10, qn / s
    printf "  rtc-node   join to first frame %7.1f ms   CPU %6.1f ms/s (%4.1f%% of a core)   %5.1f frames/s\n", nf, nc / s, nc / s / 10, nn / s
    printf "  ratio      first frame %.2fx (target at most 1.0x)   CPU %.2fx (target at most 1.2x)\n", qf / nf, qc / nc
}'
