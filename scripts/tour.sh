#!/usr/bin/env bash
# The page tour: starts a fresh platform stand-in (demo data) on loopback, then, under Xvfb at 1280×720, signs in
# with the demo accounts that scripts/tour_pages.txt names and saves one picture per line, in Arabic and in English.
#
#   scripts/tour.sh [OUT]        pictures go to OUT/ar and OUT/en (default build/tour)
#
# The pages are listed in scripts/tour_pages.txt (account, path, optional action, optional extra as JSON; pages
# opened by name with "open:NAME"): add a line for each new page.
# Builds the driver (tests/tour) with the dev preset first; `make dev` must have configured it once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/tour}")
build=${QUORVANE_BUILD_DIR:-$root/build/dev}
pages="$root/scripts/tour_pages.txt"

[ -f "$build/CMakeCache.txt" ] || { echo "tour: $build is not configured; run make dev first" >&2; exit 1; }
cmake --build "$build" --target quorvane_tour app_translations >/dev/null
driver="$build/bin/quorvane_tour"

# A stand-in of its own, so the tour always starts from the demo data and leaves any other one alone.
export QUORVANE_STANDIN_DIR="$build/tour-standin"
"$root/scripts/standin.sh" restart --port 0 >/dev/null
trap '"$root/scripts/standin.sh" stop >/dev/null || true' EXIT
QUORVANE_API_BASE_URL=$("$root/scripts/standin.sh" url)
export QUORVANE_API_BASE_URL
unset QUORVANE_CA_FILE

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-*.debug=false}
for language in ar en; do
    rm -rf "${out:?}/$language"
    mkdir -p "$out/$language"
    xvfb-run -a -s "-screen 0 1280x720x24" env QT_QPA_PLATFORM=xcb \
        "$driver" --pages "$pages" --out "$out/$language" --language "$language"
done
echo "tour: pictures in $out"
