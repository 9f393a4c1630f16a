#!/usr/bin/env bash
# Builds the test preset and runs every test, then prints how long each half took.
set -uo pipefail
cd "$(dirname "$0")/.."

build_start=$(date +%s)
cmake --preset dev >/dev/null && cmake --build --preset dev
build_status=$?
build_seconds=$(( $(date +%s) - build_start ))
if [ $build_status -ne 0 ]; then
    echo "make test: build failed after ${build_seconds} s" >&2
    exit $build_status
fi

test_start=$(date +%s)
ctest --preset dev "$@"
test_status=$?
test_seconds=$(( $(date +%s) - test_start ))

printf 'make test: build %dm%02ds, tests %dm%02ds\n' $((build_seconds / 60)) $((build_seconds % 60)) \
    $((test_seconds / 60)) $((test_seconds % 60))
exit $test_status
