#!/usr/bin/env bash
# Compiles every Win32 file of the host (host/platform/windows) with the portable code it works with, and the
# executable's resource script, with the mingw-w64 cross compiler, and links them into a Windows program; then
# checks that the resource holds the icon under both of its names (101 and IDI_ICON1) and that the program imports
# the system libraries the host's Windows code calls into.
#
#   win_build_check.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1
out=$2

cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
windres=$(command -v x86_64-w64-mingw32-windres || true)
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
if [ -z "$cxx" ] || [ -z "$windres" ] || [ -z "$objdump" ]; then
    echo "SKIP: no mingw-w64 cross compiler (Debian package g++-mingw-w64-x86-64-posix, which scripts/setup.sh installs)"
    exit 77
fi

rm -rf "$out"
mkdir -p "$out"
flags=(-std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -Wcast-qual -Wnon-virtual-dtor -I"$src")
sources=("$src"/host/platform/windows/*.cpp "$src/host/command_line.cpp" "$src/tests/host/windows/win_link_check.cpp")
objects=()
pids=()
for source in "${sources[@]}"; do
    object="$out/$(basename "${source%.cpp}").o"
    "$cxx" "${flags[@]}" -c "$source" -o "$object" &
    pids+=($!)
    objects+=("$object")
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || { echo "FAIL: the Windows sources do not compile"; exit 1; }

"$windres" -I"$src/assets/windows" "$src/assets/windows/quorvane.rc" -O coff -o "$out/quorvane_rc.o"
"$cxx" -static -o "$out/win_link_check.exe" "${objects[@]}" "$out/quorvane_rc.o" -ldwmapi -lole32 -ladvapi32 \
    -lshell32 || { echo "FAIL: the Windows sources do not link"; exit 1; }

resources=$("$windres" -i "$out/quorvane_rc.o" -O rc)
for name in 101 IDI_ICON1; do
    if ! grep -Eq "^\"?${name}\"? 14 /\* RT_GROUP_ICON" <<<"$resources"; then
        echo "FAIL: the resource script has no icon named $name; its icons:"
        grep -E 'RT_GROUP_ICON' <<<"$resources"
        exit 1
    fi
done

imports=$("$objdump" -p "$out/win_link_check.exe" | sed -nE 's/.*DLL Name: (.*)/\L\1/p' | sort -u)
for dll in dwmapi.dll ole32.dll advapi32.dll shell32.dll kernel32.dll; do
    if ! grep -qx "$dll" <<<"$imports"; then
        echo "FAIL: the Windows program does not import $dll; it imports:"
        echo "$imports"
        exit 1
    fi
done
echo "PASS: $(ls "${sources[@]}" | wc -l) sources and the icon resource build into a Windows program ($("$cxx" -dumpversion))"
