#!/usr/bin/env bash
# Deterministic start-up figures, for comparing variants on a busy machine where wall-clock times are noise:
# instructions executed from exec to the first frame (callgrind, the whole process including the dynamic
# loader), and the dynamic loader's relocation counts (LD_DEBUG=statistics), for quorvane and the bare window.
#
#   bench/startup/count.sh            QT_QPA_PLATFORM defaults to offscreen
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QUORVANE_API_BASE_URL=${QUORVANE_API_BASE_URL:-http://127.0.0.1:9/api/v1}
export QUORVANE_FIRST_FRAME_REPORT=1 QUORVANE_EXIT_AFTER_FIRST_FRAME=1
command -v valgrind >/dev/null || { echo "count: valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instructions() { # program → instructions
    valgrind --tool=callgrind --trace-children=no --callgrind-out-file="$work/out" "$@" >/dev/null 2>"$work/log"
    sed -nE 's/.*Collected : ([0-9]+).*/\1/p' "$work/log" | tail -1
}
relocations() { # program → "relocations relative"
    LD_DEBUG=statistics LD_DEBUG_OUTPUT="$work/ld" "$@" >/dev/null 2>&1
    cat "$work"/ld.* | awk '
        /number of relocations:/ && !/from cache/ {r += $NF}
        /number of relative relocations:/ {rel += $NF}
        /number of relocations from cache:/ {c += $NF}
        END {printf "%d %d %d\n", r, rel, c}'
    rm -f "$work"/ld.*
}
libraries() { # program → shared objects mapped once the first frame is out
    LD_DEBUG=files LD_DEBUG_OUTPUT="$work/files" "$@" >/dev/null 2>&1
    cat "$work"/files.* | grep -c 'file=.*\[0\];  generating link map' || true
    rm -f "$work"/files.*
}

for program in quorvane bench_bare_window; do
    read -r relocs relative cached < <(relocations "$build/bin/$program")
    printf '%-18s instructions %14s   shared objects %3s   relocations %7s (relative %7s, from cache %5s)\n' \
        "$program" "$(instructions "$build/bin/$program")" "$(libraries "$build/bin/$program")" \
        "$relocs" "$relative" "$cached"
done
