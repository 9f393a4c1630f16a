#!/usr/bin/env bash
# Time from process start to the first painted frame, and resident memory then: quorvane against a bare
# Qt Widgets window, alternating runs in the same session. Prints the medians and the ratios.
# Budget: first frame within 1.5x the bare window's, memory within 25 MB of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
runs=${STARTUP_RUNS:-9}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The start page needs no server; point the client at an unused loopback port so nothing waits on a network.
export QUORVANE_API_BASE_URL=${QUORVANE_API_BASE_URL:-http://127.0.0.1:9/api/v1}

measure() { # program → "ms rss_kb"
    local out
    out=$(QUORVANE_FIRST_FRAME_REPORT=1 QUORVANE_EXIT_AFTER_FIRST_FRAME=1 timeout 60 "$@" 2>/dev/null | grep '^first-frame')
    sed -E 's/first-frame ms=([0-9.]+) rss_kb=([0-9]+)/\1 \2/' <<<"$out"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

app_ms=() app_kb=() bare_ms=() bare_kb=()
measure "$build/bin/quorvane" >/dev/null # warm the page cache once
measure "$build/bin/bench_bare_window" >/dev/null
for _ in $(seq "$runs"); do
    read -r ms kb < <(measure "$build/bin/quorvane"); app_ms+=("$ms"); app_kb+=("$kb")
    read -r ms kb < <(measure "$build/bin/bench_bare_window"); bare_ms+=("$ms"); bare_kb+=("$kb")
done
am=$(printf '%s\n' "${app_ms[@]}" | median); ak=$(printf '%s\n' "${app_kb[@]}" | median)
bm=$(printf '%s\n' "${bare_ms[@]}" | median); bk=$(printf '%s\n' "${bare_kb[@]}" | median)
awk -v am="$am" -v ak="$ak" -v bm="$bm" -v bk="$bk" -v runs="$runs" 'BEGIN {
    printf "startup (%d runs each, medians, %s platform)\n", runs, ENVIRON["QT_QPA_PLATFORM"]
    printf "  quorvane     first frame %7.1f ms   resident %7.1f MB\n", am, ak / 1024
    printf "  bare window  first frame %7.1f ms   resident %7.1f MB\n", bm, bk / 1024
    printf "  ratio        first frame %7.2fx      memory +%.1f MB (budget 1.5x, +25 MB)\n", am / bm, (ak - bk) / 1024
}'
