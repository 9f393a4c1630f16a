#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what clang-format makes of it (the root .clang-format).
# Run by `make test`; fix with `clang-format -i <file>`.
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=(core features engine host tests bench)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked and new files alike, so a file not yet added is checked too.
    git ls-files --cached --others --exclude-standard -- "${dirs[@]/%//*.h}" "${dirs[@]/%//*.cpp}" |
        xargs -r clang-format --dry-run -Werror
else
    find "${dirs[@]}" -name '*.h' -o -name '*.cpp' | xargs -r clang-format --dry-run -Werror
fi
