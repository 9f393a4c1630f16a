#!/usr/bin/env bash
# The Debian package as a user gets it, checked without installing it: unpacked with dpkg-deb into a folder of its
# own, laid out as the program expects; started under Xvfb it shows the start page with its icon and closes with
# status 0; and every library its files link or the running program loads comes from a package its Depends
# names, directly or through their own dependencies.
#
#   package_check.sh BUILD_DIR         makes the package of that build with CPack first (the test build's, in
#                                      make test: the sanitizer runtimes are then among the derived Depends)
#   package_check.sh --deb FILE.deb    checks a package already made (make package-check)
set -uo pipefail

# Inside the X server: start the program, wait for its first frame, print its window's properties, end it.
if [ "${1:-}" = --window-properties ]; then
    report=$(mktemp -u)
    mkfifo "$report"
    QUORVANE_FIRST_FRAME_REPORT=1 "$2" >"$report" &
    program=$!
    exec 3<"$report"
    rm -f "$report"
    while IFS= read -r -t 120 line <&3; do
        [[ "$line" == first-frame* ]] && break
    done
    for window in $(xdotool search --onlyvisible --pid "$program"); do
        LC_ALL=C.UTF-8 xprop -id "$window" WM_CLASS _NET_WM_NAME _NET_WM_ICON | grep -E '^(WM_CLASS|_NET_WM_NAME|_NET_WM_ICON)'
    done
    kill "$program"
    wait "$program"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = --deb ]; then
    deb=$2
else
    build=$1
    if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
        echo "FAIL: CPack could not make the package:"
        tail -30 "$work/cpack.log"
        exit 1
    fi
    deb=$(ls "$work"/cpack/*.deb 2>/dev/null | head -1)
fi
[ -f "$deb" ] || { echo "FAIL: no package at '$deb'"; exit 1; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb cannot unpack $deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"

# The layout the program reads at run time.
program=$root/usr/lib/quorvane
for file in quorvane data/app.so data/app_network.so data/plugins/keychain_store.so \
    data/plugins/network_monitor.so data/plugins/pdf_renderer.so data/plugins/media_room_impl.so \
    data/plugins/livekit/rtc-node.linux-x64-gnu.node data/plugins/livekit/package.json \
    data/plugins/livekit/napi_stub.so data/fonts/Cairo_400Regular.ttf data/fonts/MaterialIcons-Regular.ttf \
    data/translations/quorvane_core_en.qm data/assets/branding/logo.png data/icons/quorvane.png \
    data/licenses/THIRD_PARTY_NOTICES.md data/licenses/Apache-2.0.txt data/licenses/fonts/cairo.txt; do
    [ -f "$program/$file" ] || fail "the package lacks $file"
done
[ "$(readlink "$root/usr/bin/quorvane")" = ../lib/quorvane/quorvane ] || fail "/usr/bin/quorvane is not the link to the program"
desktop=$root/usr/share/applications/quorvane.desktop
grep -qx 'Exec=quorvane' "$desktop" && grep -qx 'Icon=quorvane' "$desktop" || fail "the desktop entry does not start quorvane with its icon"
[ -f "$root/usr/share/icons/hicolor/512x512/apps/quorvane.png" ] || fail "no icon for the desktop entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
fi

# The packages Depends names and everything they depend on in turn.
declared=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/[[:space:]]//g; /^$/d' | sort -u)
provided=$(dpkg-query -W -f='${Provides}\n' | tr ',' '\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g; /^$/d' | sort -u)
for package in $declared; do
    dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed || grep -qx "$package" <<<"$provided" ||
        fail "Depends names $package, which no installed package is or provides here"
done
# shellcheck disable=SC2086
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $declared 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u)

# Every library used from outside the package, with the first file that uses it; their packages are looked up at
# the end, in one query.
declare -A users
use_library() { # LIBRARY USER
    case "$1" in "$root"/*) return ;; esac
    [ -n "${users[$1]:-}" ] || users[$1]=$2
}

# What each of the package's binaries links.
while IFS= read -r elf; do
    name=${elf#"$root"}
    while IFS= read -r line; do
        if [[ "$line" == *"not found"* ]]; then
            fail "$name links ${line%% *}, which is not found"
        elif [[ "$line" =~ =\>\ (/[^ ]+) ]]; then
            use_library "${BASH_REMATCH[1]}" "$name"
        fi
    done < <(LD_LIBRARY_PATH="$program/data/plugins/livekit" ldd "$elf" 2>/dev/null)
done < <(find "$root" -type f \( -name '*.so' -o -name '*.node' -o -name quorvane \) -exec sh -c \
    'head -c4 "$1" | grep -q ELF' _ {} \; -print)

# The unpacked program, started as a user would, to its first frame: the start page needs no server (an unused
# loopback port keeps anything from waiting on the network). It closes its window after the first frame.
run_env=(QUORVANE_API_BASE_URL=http://127.0.0.1:9/api/v1 QUORVANE_FIRST_FRAME_REPORT=1
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb HOME="$work/home" XDG_RUNTIME_DIR="$work/run")
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
# No session bus: the keychain answers "unavailable" at once, and none is started for the display.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quorvane-package-check-bus
xvfb-run -a -s "-screen 0 1366x800x24" env "${run_env[@]}" QUORVANE_EXIT_AFTER_FIRST_FRAME=1 \
    QUORVANE_SCREENSHOT="$work/start.png" LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
    timeout 120 "$root/usr/bin/quorvane" >"$work/out" 2>"$work/err"
status=$?
if [ $status -ne 0 ] || ! grep -q '^first-frame' "$work/out"; then
    fail "the unpacked program did not show its first frame and close (status $status)"
    tail -20 "$work/err"
else
    # The start page: the logo, texts and buttons, not an empty window.
    colours=$(identify -format '%k' "$work/start.png" 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 50 ] || fail "the first frame is nearly empty ($colours colours)"
    # The loader names a library it found by its soname as just that; the system's cache gives its path.
    declare -A cached
    while read -r soname path; do
        [ -n "${cached[$soname]:-}" ] || cached[$soname]=$path
    done < <(ldconfig -p | sed -nE 's/^[[:space:]]+([^ ]+) \((libc6,)?x86-64[^)]*\) => (.*)/\1 \3/p')
    while IFS= read -r loaded; do
        [[ "$loaded" == /* ]] || loaded=${cached[$loaded]:-$loaded}
        use_library "$loaded" "the running program"
    done < <(cat "$work"/ld.* | sed -nE 's/.*file=([^ ]+) \[[0-9]+\];  generating link map.*/\1/p' | sort -u)
fi

# Whose each library is (dpkg records some under /lib, some under /usr/lib: one key for both), and whether the
# package's Depends bring that package.
key() { local path=${1#/usr}; echo "$path"; }
declare -A owners
queries=()
for library in "${!users[@]}"; do
    queries+=("$library" "$(readlink -f "$library")")
    case "$library" in /usr/*) queries+=("${library#/usr}") ;; /*) queries+=("/usr$library") ;; esac
done
while IFS= read -r line; do
    package=${line%%: *}
    package=${package%%:*}
    package=${package%%,*}
    owners[$(key "${line#*: }")]=$package
done < <(dpkg -S "${queries[@]}" 2>/dev/null)
for library in "${!users[@]}"; do
    package=${owners[$(key "$library")]:-${owners[$(key "$(readlink -f "$library")")]:-}}
    if [ -z "$package" ]; then
        fail "${users[$library]} uses $library, which no installed package holds"
    elif ! grep -qx "$package" <<<"$closure"; then
        fail "${users[$library]} uses $library from $package, which the package's Depends do not bring"
    fi
done

# Once more, left running to its first frame: the window carries its icon, the class the desktop entry names, and
# the application's name as its title (the built-in name here, with no server to brand it).
props=$(xvfb-run -a -s "-screen 0 1366x800x24" env "${run_env[@]}" "$0" --window-properties "$root/usr/bin/quorvane" \
    2>"$work/err2")
grep -q '^WM_CLASS(STRING) = .*"quorvane"' <<<"$props" || fail "the window's class is not quorvane: $(head -3 <<<"$props")"
grep -q '^_NET_WM_NAME(UTF8_STRING) = "منصة كورفان التعليمية"$' <<<"$props" ||
    fail "the window's title is not the application's name: $(grep _NET_WM_NAME <<<"$props")"
grep -q '^_NET_WM_ICON(CARDINAL) =[[:space:]]*Icon (64 x 64)' <<<"$props" || fail "the window has no 64-pixel icon"

[ $failed -eq 0 ] && echo "PASS: $(basename "$deb") unpacks, runs to its start page and depends on what it loads"
exit $failed
