#!/usr/bin/env bash
# The two-window class: the demo teacher and the demo student, each in their own `quorvane` window side by side
# on one X display, hold the demo live class through the platform and media stand-ins. The script drives both
# windows as a user would (xdotool: mouse and keyboard only) and saves a screenshot of the whole screen after
# each step, printing what the step should show.
#
#   scripts/class_demo.sh [OUT]          screenshots in OUT (default build/class-demo), Arabic
#   QUORVANE_DEMO_LANGUAGE=en scripts/class_demo.sh [OUT]   the same in English (chosen on the start page)
#
# Everything runs inside a private network namespace the script makes (root, as for the media tests): loopback
# plus an interface pair media0/media1 in 192.0.2.0/24, since LiveKit's client core gathers no loopback
# candidates. No STUN or TURN server is configured anywhere; nothing leaves the namespace. Each window has its
# own home folder and its own Secret Service (a gnome-keyring in a private D-Bus session), as two users would.
# The program is build/release/bin/quorvane when built (make release), else build/dev/bin/quorvane (make dev).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/class-demo}")
language=${QUORVANE_DEMO_LANGUAGE:-ar}

if [ -z "${QUORVANE_BUILD_DIR:-}" ]; then
    if [ -x "$root/build/release/bin/quorvane" ]; then QUORVANE_BUILD_DIR=$root/build/release; else QUORVANE_BUILD_DIR=$root/build/dev; fi
fi
program="$QUORVANE_BUILD_DIR/bin/quorvane"
[ -x "$program" ] || { echo "class_demo: $program is missing; run make release (or make dev) first" >&2; exit 1; }
for tool in xdotool Xvfb xwd convert unshare dbus-run-session gnome-keyring-daemon node; do
    command -v "$tool" >/dev/null || { echo "class_demo: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

# Outside: enter a network namespace (and a pid namespace, so that everything started here ends with it).
if [ "${QUORVANE_DEMO_INSIDE:-}" != 1 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "class_demo: needs root to make a network namespace" >&2; exit 1; }
    mkdir -p "$out"
    exec unshare --net --pid --fork --kill-child --mount-proc -- env QUORVANE_DEMO_INSIDE=1 QUORVANE_BUILD_DIR="$QUORVANE_BUILD_DIR" \
        "$0" "$out"
fi

# This shell is the namespace's first process: when it ends, everything started here ends with it. As such
# it ignores signals it has no handler for, hence the trap.
trap 'exit 130' INT TERM
ip link set lo up
ip link add media0 type veth peer name media1
ip addr add 192.0.2.1/24 dev media0
ip addr add 192.0.2.2/24 dev media1
ip link set media0 up
ip link set media1 up
media_host=192.0.2.1

work="$out/run"
rm -rf "$work" "$out"/*.png
mkdir -p "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-*.debug=false}

# Up to `seconds` for `condition` (a command) to hold.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "class_demo: gave up waiting for $what" >&2
            return 1
        fi
        sleep 0.2
    done
}

# --- the media stand-in on the namespace's address, then the platform stand-in pointed at it
node "$root/tools/media-standin/src/server.js" --host "$media_host" --port 0 --ice-address "$media_host" \
    --port-file "$work/media-port" >"$work/media-standin.log" 2>&1 &
wait_for 20 "the media stand-in" test -s "$work/media-port"
export QUORVANE_MEDIA_URL="ws://$media_host:$(cat "$work/media-port")"
export QUORVANE_MEDIA_PLAIN_HOST=$media_host # plain ws:// to this namespace's address only
export QUORVANE_STANDIN_DIR="$work/platform-standin"
QUORVANE_API_BASE_URL=$("$root/scripts/standin.sh" restart --port 0 >/dev/null && "$root/scripts/standin.sh" url)
export QUORVANE_API_BASE_URL
unset QUORVANE_CA_FILE
echo "class_demo: platform stand-in at $QUORVANE_API_BASE_URL, media stand-in at $QUORVANE_MEDIA_URL"

# --- one X display for both windows, side by side
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 2560x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
wait_for 20 "the X display" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
node "$root/scripts/class_demo_pdf.js" "$work/lesson.pdf" 3

# start_client NAME X: a quorvane window of its own (home folder, keyring), moved to X on the screen.
declare -A window
start_client() {
    local name=$1 x=$2 home="$work/$1"
    mkdir -p "$home/.local/share" "$home/run"
    chmod 700 "$home/run"
    HOME=$home XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run QUORVANE_MEDIA_PATTERN=1 \
        dbus-run-session -- bash -c '
            eval "$(printf "quorvane-demo" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
            echo $$ >"$1"
            exec "$2"' client "$home/pid" "$program" >"$work/$name.log" 2>&1 &
    wait_for 30 "$name's process" test -s "$home/pid"
    local pid
    pid=$(cat "$home/pid")
    pid_of[$name]=$pid
    wait_for 60 "$name's window" main_window "$name"
    # The window may be mapped anew while it settles: look it up again until the move takes.
    local id
    for _ in $(seq 20); do
        id=$(main_window "$name") && xdotool windowmove --sync "$id" "$x" 0 2>/dev/null && return 0
        sleep 0.5
    done
    echo "class_demo: could not place $name's window" >&2
    return 1
}
declare -A pid_of
# The main window of a client (its 1280×720 top-level), looked up afresh each time: Qt may create it anew.
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "${pid_of[$1]}" 2>/dev/null); do
        xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -qx 'WIDTH=1280' && { window[$1]=$id; echo "$id"; return 0; }
    done
    return 1
}

step=0
# shot NAME TEXT: a picture of the whole screen after a step, and what it should show.
shot() {
    step=$((step + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$out" "$step" "$1")
    sleep "${QUORVANE_DEMO_SETTLE:-2}"
    xwd -root -silent | convert xwd:- "$work/screen.png"
    # Dialogs are windows of their own, which a capture of the root window may miss: laid over it.
    local id geometry x y layers=()
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        [ "$id" = "${window[teacher]:-}" ] || [ "$id" = "${window[student]:-}" ] && continue
        geometry=$(xdotool getwindowgeometry --shell "$id") || continue
        x=$(sed -n 's/^X=//p' <<<"$geometry")
        y=$(sed -n 's/^Y=//p' <<<"$geometry")
        xwd -id "$id" -silent | convert xwd:- "$work/window-$id.png" 2>/dev/null || continue
        layers+=("$work/window-$id.png" -geometry "+$x+$y" -composite)
    done
    convert "$work/screen.png" "${layers[@]}" "$file"
    printf 'class_demo: %02d %-22s %s\n' "$step" "$1" "$2"
}

# Coordinates are those of the 1280×720 windows (the teacher's at x 0, the student's at x 1280); the layout
# mirrors in English (after the switch on the home page), so x is taken from the right edge there.
declare -A english
at() { # at NAME X Y: move the pointer to (X, Y) of a window (as laid out in Arabic)
    local dx=0 x=$2
    [ "$1" = student ] && dx=1280
    [ "${english[$1]:-}" = 1 ] && x=$((1280 - x))
    xdotool mousemove $((dx + x)) "$3"
}
click() { at "$@"; xdotool click 1; }
# drag NAME X1 Y1 X2 Y2 ...: a pen stroke through the points
drag() {
    local who=$1
    shift
    at "$who" "$1" "$2"
    xdotool mousedown 1
    shift 2
    while [ $# -ge 2 ]; do
        at "$who" "$1" "$2"
        sleep 0.05
        shift 2
    done
    xdotool mouseup 1
}
focus() { xdotool windowfocus --sync "$(main_window "$1")"; }
# From a home page: the account menu, "اللغة", then English (second in the list); the layout mirrors from here.
to_english() {
    [ "$language" = en ] || return 0
    focus "$1"
    click "$1" 32 80
    sleep 1
    click "$1" 200 231
    sleep 1
    xdotool key Down Return
    english[$1]=1
    sleep 1
}
type_text() { xdotool type --delay 25 "$1"; }

start_client teacher 0
start_client student 1280
shot start "both windows on the start page"

# --- signing in: the teacher by phone and password, the student by academic id and password
focus teacher
click teacher 638 485
click teacher 638 307
type_text 772000001
xdotool key Tab
type_text demo-pass-2025
xdotool key Return
sleep 2
to_english teacher
shot teacher-signed-in "left: the teacher's dashboard (scheduled classes, programs with 'start class')"
focus student
click student 639 619
click student 639 348
type_text QRV-100001
xdotool key Tab
type_text demo-pass-2025
xdotool key Return
sleep 2
to_english student
shot student-signed-in "right: the student's home, the running mathematics class open to join"

# --- the teacher enters the running class of the first program (subject: the first, mathematics)
focus teacher
# English type is shorter: the home pages' rows sit higher there.
click teacher 323 "$( [ "$language" = en ] && echo 526 || echo 603 )"
sleep 1
xdotool key Return
shot teacher-in-class "left: the class page in teacher view, own camera (pattern) in the small tile"
click teacher 725 150
shot teacher-camera "left: the camera stage, the teacher's own pattern filling it"

# --- the student joins, with the focus in the student's window
focus student
click student 330 "$( [ "$language" = en ] && echo 289 || echo 310 )"
shot student-in-class "right: the student sees the teacher's pattern on the camera stage ('المدرس')"

# --- the student's window loses the focus to the teacher's: one violation, reported once per class visit.
# (With one pointer for both windows, any click in the teacher's window does this; here it is its own step.)
focus teacher
shot violation "left: the orange banner 'تنبيه: مخالفة (الرياضيات) - عدد المخالفات 1' (right: the class goes on)"

# --- the whiteboard: the teacher draws in three colours
click teacher 553 196
click teacher 1210 611
drag teacher 470 330 530 290 600 280 680 300 760 350
click teacher 1171 611
drag teacher 480 450 560 510 650 450 740 510 820 450
click teacher 1251 611
drag teacher 640 280 640 540
shot whiteboard "both: the same three strokes (red, blue, black) on the whiteboard"

# --- the student raises a hand; the teacher's roster button counts it
click student 954 650
shot hand-raised "right: 'إنزال اليد' on the hand button; left: the badge 1 on the roster button"

# --- the teacher grants the microphone, then the camera, from the roster sheet
click teacher 54 80
shot roster "left: the roster sheet, the student with a raised hand ('رفع يده')"
row=$( [ "$language" = en ] && echo 416 || echo 451 )
click teacher 137 "$row"
sleep 2
click teacher 137 "$row"
shot granted "left: microphone and camera green for the student; right: the green rights banner, no hand button"
xdotool key Escape
sleep 1 # the sheet slides away first
click teacher 725 196
shot student-camera "left: the student's pattern in the strip under the teacher's camera; right: the teacher's"

# --- a PDF through the file dialog, then the next page
click teacher 640 196
click teacher 1211 611
sleep 2
type_text "$work/lesson.pdf"
shot file-dialog "left: the file dialog with the lesson's path"
xdotool key Return
shot pdf "both: page 1 of the lesson ('Page 1'), the counter '1 / 3' in the teacher's tools"
click teacher 52 611
shot pdf-page-2 "both: page 2 of the lesson, the counter '2 / 3'"

# --- leaving and coming back: the student leaves and enters the same class again (a second visit of its own:
# the board and the PDF come back from the snapshot, nothing of the first visit is counted twice)
focus student
click student 640 682
shot student-left "right: the student's home again (the class left: no sound, no camera)"
click student 330 "$( [ "$language" = en ] && echo 289 || echo 310 )"
shot student-again "right: the student back in the class: the teacher's camera, page 2 of the lesson"

# --- the teacher leaves (the class is completed and the student's page closes), then starts a new class; the
# student joins it from the home page, reloaded with F5
focus teacher
click teacher 220 682
shot teacher-left "left: the teacher's dashboard; right: the student's home (the class has ended)"
click teacher 323 "$( [ "$language" = en ] && echo 526 || echo 603 )"
sleep 1
xdotool key Return
shot teacher-again "left: a new class in teacher view, own camera in the small tile"
focus student
xdotool key F5
sleep 2
click student 330 "$( [ "$language" = en ] && echo 289 || echo 310 )"
shot both-again "both: the second class; right: the teacher's camera on the student's stage ('المدرس')"

echo "class_demo: screenshots in $out"
if [ "${QUORVANE_DEMO_HOLD:-}" = 1 ]; then
    echo "class_demo: holding (DISPLAY=$DISPLAY); Ctrl-C ends"
    wait
fi
