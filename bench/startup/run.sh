#!/usr/bin/env bash
# Time from process launch to the first painted frame, and resident memory then: quorvane against a bare
# Qt Widgets window, alternating runs in the same session. Prints the medians and the ratios, once on the
# offscreen platform and once on a real X server (Xvfb), where the X11 connection, fontconfig and the first
# expose are costs a user pays too. On X11 both programs run as in a desktop session: inside a D-Bus session
# of their own with an unlocked Secret Service (gnome-keyring), so the keychain reads at start-up are real
# round trips, and no library tries to start a bus of its own for the display.
# Budget: first frame within 1.5x the bare window's, memory within 25 MB of it. Beside each median, the middle half
# of the runs (first to third quartile): on a shared 2-core machine single runs scatter by 10 % or more, so a move
# of the ratio is real only when it is larger than that spread.
#
#   STARTUP_RUNS=15                     runs of each program per platform
#   STARTUP_PLATFORMS="offscreen xcb"   which platforms; xcb starts its own Xvfb (skipped when Xvfb is missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUORVANE_BUILD_DIR:-$root/build/release}
runs=${STARTUP_RUNS:-15}
platforms=${STARTUP_PLATFORMS:-offscreen xcb}
# The start page needs no server; point the client at an unused loopback port so nothing waits on a network.
export QUORVANE_API_BASE_URL=${QUORVANE_API_BASE_URL:-http://127.0.0.1:9/api/v1}

measure() { # program → "ms rss_kb"
    local out
    # The launch time is read by the program itself (to the microsecond; the kernel's start time counts in
    # 10 ms ticks). Both programs pay the same fork and exec of `timeout`.
    out=$(QUORVANE_FIRST_FRAME_REPORT=1 QUORVANE_EXIT_AFTER_FIRST_FRAME=1 QUORVANE_LAUNCH_TIME=$EPOCHREALTIME \
        timeout 60 "$@" 2>/dev/null | grep '^first-frame') || true
    sed -E 's/first-frame ms=([0-9.]+) rss_kb=([0-9]+)/\1 \2/' <<<"$out"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
quartiles() { # → "q1 q3", nearest rank
    sort -n | awk '{a[NR]=$1} END {q1=int((NR+3)/4); q3=int((3*NR+3)/4); print a[q1], a[q3]}'
}

run_platform() { # platform label
    local app_ms=() app_kb=() bare_ms=() bare_kb=() ms kb
    measure "$build/bin/quorvane" >/dev/null # warm the page cache once
    measure "$build/bin/bench_bare_window" >/dev/null
    for _ in $(seq "$runs"); do
        read -r ms kb < <(measure "$build/bin/quorvane")
        if [ -z "${ms:-}" ]; then
            echo "startup: quorvane reported no first frame on $1" >&2
            return 1
        fi
        app_ms+=("$ms") app_kb+=("$kb")
        read -r ms kb < <(measure "$build/bin/bench_bare_window")
        bare_ms+=("$ms") bare_kb+=("$kb")
    done
    local am ak bm bk aq bq
    am=$(printf '%s\n' "${app_ms[@]}" | median); ak=$(printf '%s\n' "${app_kb[@]}" | median)
    bm=$(printf '%s\n' "${bare_ms[@]}" | median); bk=$(printf '%s\n' "${bare_kb[@]}" | median)
    aq=$(printf '%s\n' "${app_ms[@]}" | quartiles); bq=$(printf '%s\n' "${bare_ms[@]}" | quartiles)
    awk -v am="$am" -v ak="$ak" -v bm="$bm" -v bk="$bk" -v aq="$aq" -v bq="$bq" -v runs="$runs" -v label="$2" \
        -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
        printf "startup (%d runs each, medians, %s; load average %s)\n", runs, label, load
        split(aq, a, " "); split(bq, b, " ")
        printf "  quorvane     first frame %7.1f ms   resident %7.1f MB   (middle half %.1f-%.1f ms)\n", am, ak / 1024, a[1], a[2]
        printf "  bare window  first frame %7.1f ms   resident %7.1f MB   (middle half %.1f-%.1f ms)\n", bm, bk / 1024, b[1], b[2]
        printf "  ratio        first frame %7.2fx      memory +%.1f MB (budget 1.5x, +25 MB)\n", am / bm, (ak - bk) / 1024
    }'
}

status=0
for platform in $platforms; do
    case "$platform" in
    offscreen)
        QT_QPA_PLATFORM=offscreen run_platform offscreen "offscreen platform" || status=1
        ;;
    xcb)
        if ! command -v Xvfb >/dev/null; then
            echo "startup: Xvfb is not installed; the X11 figures are skipped" >&2
            continue
        fi
        # Xvfb picks a free display and writes its number to the descriptor it is given.
        displayfile=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
        xvfb=$!
        for _ in $(seq 100); do
            [ -s "$displayfile" ] && break
            sleep 0.05
        done
        display=$(tr -d '\n' <"$displayfile")
        rm -f "$displayfile"
        if [ -z "$display" ]; then
            echo "startup: Xvfb did not start" >&2
            kill "$xvfb" 2>/dev/null || true
            status=1
            continue
        fi
        if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
            session=$(mktemp -d)
            mkdir -p "$session/data" "$session/run" && chmod 700 "$session/run"
            DISPLAY=":$display" XDG_DATA_HOME="$session/data" XDG_RUNTIME_DIR="$session/run" STARTUP_PLATFORMS=xcb-session \
                dbus-run-session -- bash -c '
                    eval "$(printf quorvane-bench | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
                    exec bash "$0"' "$0" 2> >(grep -v "^dbus-daemon" >&2) || status=1
            rm -rf "$session"
        else
            echo "startup: no D-Bus session or gnome-keyring; X11 figures without a Secret Service" >&2
            DISPLAY=":$display" QT_QPA_PLATFORM=xcb run_platform xcb "X11 platform on Xvfb" || status=1
        fi
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        ;;
    xcb-session) # the X11 run itself, inside the session above
        QT_QPA_PLATFORM=xcb run_platform xcb "X11 platform on Xvfb, desktop session with a Secret Service" || status=1
        ;;
    *)
        echo "startup: unknown platform $platform" >&2
        status=1
        ;;
    esac
done
exit $status
