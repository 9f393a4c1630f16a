#!/usr/bin/env bash
# PDF page view: a 300-page document opened in PdfBytesView and 50 pages turned one after another, through the
# PDF plug-in, against a bare program rendering the same pages with Qt PDF directly. Alternating runs; the
# median of each figure counts. Prints the time from asking for a page to seeing it (median and worst), the
# longest UI-thread stall, and the ratio of page times. Targets: stall under 16 ms, page time within 1.5x.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
runs=${PDF_BENCH_RUNS:-7}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

for program in bench_pdf bench_pdf_bare; do
    if [ ! -x "$build/bin/$program" ]; then
        echo "pdf: $build/bin/$program is missing; build the release preset first" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/bench_pdf" --write "$work/lessons.pdf" 2>/dev/null
for _ in $(seq "$runs"); do
    "$build/bin/bench_pdf" "$work/lessons.pdf" 2>/dev/null >> "$work/view.jsonl"
    "$build/bin/bench_pdf_bare" "$work/lessons.pdf" 2>/dev/null >> "$work/bare.jsonl"
done

field() { sed -E "s/.*\"$2\":([0-9.]+).*/\1/" "$1" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
worst() { sed -E "s/.*\"$2\":([0-9.]+).*/\1/" "$1" | sort -n | tail -1; }
size=$(stat -c %s "$work/lessons.pdf")
pages=$(sed -E 's/.*"pageCount":([0-9]+).*/\1/' "$work/view.jsonl" | head -1)
awk -v runs="$runs" -v pages="$pages" -v size="$size" \
    -v vo="$(field "$work/view.jsonl" openMs)" -v vm="$(field "$work/view.jsonl" pageMedianMs)" \
    -v vw="$(field "$work/view.jsonl" pageWorstMs)" -v st="$(field "$work/view.jsonl" stallMs)" \
    -v sw="$(worst "$work/view.jsonl" stallMs)" \
    -v bo="$(field "$work/bare.jsonl" openMs)" -v bm="$(field "$work/bare.jsonl" pageMedianMs)" \
    -v bw="$(field "$work/bare.jsonl" pageWorstMs)" 'BEGIN {
    printf "pdf (%d pages, %.1f MB, 50 page turns at 2x, %d runs each, medians of the runs, %s platform)\n", pages, size / 1048576, runs, ENVIRON["QT_QPA_PLATFORM"]
    printf "  PdfBytesView  open to first page %7.1f ms   page median %6.1f ms   page worst %6.1f ms\n", vo, vm, vw
    printf "  bare Qt PDF   open to first page %7.1f ms   page median %6.1f ms   page worst %6.1f ms\n", bo, bm, bw
    printf "  UI thread     longest stall %.1f ms (worst run %.1f ms; target under 16 ms)\n", st, sw
    printf "  ratio         page median %.2fx   page worst %.2fx (target within 1.5x)\n", vm / bm, vw / bw
}'
