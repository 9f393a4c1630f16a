#!/usr/bin/env bash
# Runs every benchmark against the release build; each prints its figures and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUORVANE_BUILD_DIR=${QUORVANE_BUILD_DIR:-$PWD/build/release}
status=0
for script in bench/*/run.sh; do
    echo "== $(basename "$(dirname "$script")")"
    bash "$script" || status=1
done
exit $status
