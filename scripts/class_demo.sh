#!/usr/bin/env bash
# The two-window class: the demo teacher and the demo student, each in their own `quorvane` window side by side
# on one X display, hold the demo live class through the platform and media stand-ins. The script drives both
# windows as a user would (xdotool: mouse and keyboard only) and saves a screenshot of the whole screen after
# each step, printing what the step should show. Controls are found by their accessible names, read from each
# window over AT-SPI (scripts/class_demo_driver.py), never by where they sit: a change of layout moves the pointer
# with it. QUORVANE_DEMO_DUMP=1 also writes the named controls of both windows after each step (OUT/run/*.txt).
#
#   scripts/class_demo.sh [OUT]          screenshots in OUT (default build/class-demo), Arabic
#   QUORVANE_DEMO_LANGUAGE=en scripts/class_demo.sh [OUT]   the same in English (chosen on the start page)
#
# Everything runs inside a private network namespace the script makes (root, as for the media tests; see
# scripts/lib/media_netns.sh). Each window has its own home folder, its own Secret Service (a gnome-keyring in a
# private D-Bus session) and its own accessibility bus, as two users would.
# The program is build/release/bin/quorvane when built (make release), else build/dev/bin/quorvane (make dev).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/media_netns.sh
. "$root/scripts/lib/media_netns.sh"
out=$(realpath -m "${1:-$root/build/class-demo}")
language=${QUORVANE_DEMO_LANGUAGE:-ar}

if [ -z "${QUORVANE_BUILD_DIR:-}" ]; then
    if [ -x "$root/build/release/bin/quorvane" ]; then QUORVANE_BUILD_DIR=$root/build/release; else QUORVANE_BUILD_DIR=$root/build/dev; fi
fi
program="$QUORVANE_BUILD_DIR/bin/quorvane"
[ -x "$program" ] || { echo "class_demo: $program is missing; run make release (or make dev) first" >&2; exit 1; }
for tool in xdotool Xvfb xwd convert unshare dbus-run-session dbus-send gnome-keyring-daemon node; do
    command -v "$tool" >/dev/null || { echo "class_demo: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done
# The driver reads the windows over AT-SPI with the system's Python and its GObject bindings.
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "class_demo: AT-SPI for Python is missing (gir1.2-atspi-2.0); run scripts/setup.sh" >&2; exit 1; }

# Outside: enter a network namespace (and a pid namespace, so that everything started here ends with it).
if [ "${QUORVANE_DEMO_INSIDE:-}" != 1 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "class_demo: needs root to make a network namespace" >&2; exit 1; }
    mkdir -p "$out"
    media_netns_enter QUORVANE_DEMO_INSIDE=1 QUORVANE_BUILD_DIR="$QUORVANE_BUILD_DIR" "$0" "$out"
fi
media_netns_setup
media_host=$media_netns_host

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
media_standin_start "$root" "$media_host" "$work/media-standin.log" ||
    { echo "class_demo: the media stand-in did not start (see $work/media-standin.log)" >&2; exit 1; }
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

# start_client NAME X: a quorvane window of its own (home folder, keyring, accessibility bus), moved to X on the
# screen. The accessibility bus is started before the window, so that the window's controls can be read over it;
# the client's D-Bus session runs without DISPLAY, so that the bus is not announced on the X display that both
# windows share (each window must find its own).
declare -A window
start_client() {
    local name=$1 x=$2 home="$work/$1"
    mkdir -p "$home/.local/share" "$home/run"
    chmod 700 "$home/run"
    HOME=$home XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run QUORVANE_MEDIA_PATTERN=1 \
        env -u DISPLAY dbus-run-session -- bash -c '
            eval "$(printf "quorvane-demo" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
            dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
                tr -d " " >"$3"
            echo $$ >"$1"
            DISPLAY=$4 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$2"' \
        client "$home/pid" "$program" "$home/a11y" "$DISPLAY" >"$work/$name.log" 2>&1 &
    wait_for 30 "$name's process" test -s "$home/pid"
    local pid
    pid=$(cat "$home/pid")
    pid_of[$name]=$pid
    wait_for 60 "$name's window" main_window "$name" >/dev/null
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

# The controls of a window, found by accessible name: the application's Arabic text (a button's text, or the
# accessible name or tooltip an icon button carries). In English the driver takes the English catalogue's
# translation of the same text, so one name serves both languages.
declare -A english
driver() { # driver NAME [--role ROLE] [--index N] COMMAND ...: the driver on NAME's window
    local who=$1
    shift
    AT_SPI_BUS_ADDRESS=$(cat "$work/$who/a11y") "$python" "$root/scripts/class_demo_driver.py" \
        --pid "${pid_of[$who]}" --language "$([ "${english[$who]:-}" = 1 ] && echo en || echo ar)" "$@"
}
press() { # press NAME TEXT [driver options]: a click in the middle of the control named TEXT
    local who=$1 text=$2
    shift 2
    driver "$who" "$@" click "$text"
}
stroke() { # stroke NAME X1 Y1 X2 Y2 ...: a pen stroke on the whiteboard, points as fractions of its 4:3 board
    local who=$1
    shift
    driver "$who" --role filler --fit 4:3 drag "السبورة" "$@"
}
focus() { xdotool windowfocus --sync "$(main_window "$1")"; }
type_text() { xdotool type --delay 25 "$1"; }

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
    if [ "${QUORVANE_DEMO_DUMP:-}" = 1 ]; then
        local who
        for who in teacher student; do
            driver "$who" dump >"$(printf '%s/%02d-%s.txt' "$work" "$step" "$who")" 2>&1 || true
        done
    fi
}

# From a home page: the account menu, "اللغة", then English in the list; the layout mirrors from here. A menu is a
# pop-up, which AT-SPI does not list: it is worked with the keyboard ("اللغة" is the entry above the last one,
# "تسجيل الخروج").
to_english() {
    [ "$language" = en ] || return 0
    focus "$1"
    press "$1" "الحساب"
    sleep 1
    xdotool key Up Up Return
    press "$1" "English" --role "push button"
    english[$1]=1
    sleep 1
}
# sign_in NAME ENTRY ID: from the start page through ENTRY's sign-in form with ID and the demo password.
sign_in() {
    focus "$1"
    press "$1" "$2"
    press "$1" "$3" --role text
    type_text "$4"
    xdotool key Tab
    type_text demo-pass-2025
    xdotool key Return
    driver "$1" --timeout 30 wait "الحساب"
}
# start_class: the teacher's first program ("بدء الحصة" on the first card under "برامجي": Enter on the current
# card), then the first subject (mathematics) in the subject dialog.
start_class() {
    focus teacher
    driver teacher --timeout 30 --after "برامجي" --role "list item" click
    xdotool key Return
    driver teacher wait "اختر المادة"
    xdotool key Return
    driver teacher --timeout 30 wait "مغادرة الحصة"
}
# join_class: the student's running class from the home page ("دخول الحصة": Enter on its card, named by the
# demo's subject and program).
join_class() {
    focus student
    driver student --timeout 30 --role "list item" click "الرياضيات — رياضيات الصف السابع"
    xdotool key Return
    driver student --timeout 30 wait "مغادرة الحصة"
}

start_client teacher 0
start_client student 1280
shot start "both windows on the start page"

# --- signing in: the teacher by phone and password, the student by academic id and password
sign_in teacher "تسجيل الدخول" "رقم الهاتف" 772000001
to_english teacher
shot teacher-signed-in "left: the teacher's dashboard (scheduled classes, programs with 'start class')"
sign_in student "دخول الطالب" "الرقم الأكاديمي" QRV-100001
to_english student
shot student-signed-in "right: the student's home, the running mathematics class open to join"

# --- the teacher enters the running class of the first program (subject: the first, mathematics)
start_class
shot teacher-in-class "left: the class page in teacher view, own camera (pattern) in the small tile"
press teacher "الكاميرا" --role "push button" --index 0
shot teacher-camera "left: the camera stage, the teacher's own pattern filling it"

# --- the student joins, with the focus in the student's window
join_class
shot student-in-class "right: the student sees the teacher's pattern on the camera stage ('المدرس')"

# --- the student's window loses the focus to the teacher's: one violation, reported once per class visit.
# (With one pointer for both windows, any click in the teacher's window does this; here it is its own step.)
focus teacher
shot violation "left: the orange banner 'تنبيه: مخالفة (الرياضيات) - عدد المخالفات 1' (right: the class goes on)"

# --- the whiteboard: the teacher draws in three colours
press teacher "السبورة"
press teacher "#D32F2F"
stroke teacher 0.25 0.35 0.32 0.25 0.40 0.22 0.50 0.27 0.60 0.38
press teacher "#1565C0"
stroke teacher 0.26 0.62 0.36 0.75 0.47 0.62 0.58 0.75 0.69 0.62
press teacher "#000000"
stroke teacher 0.45 0.22 0.45 0.82
shot whiteboard "both: the same three strokes (red, blue, black) on the whiteboard"

# --- the student raises a hand; the teacher's roster button counts it
press student "طلب مشاركة"
shot hand-raised "right: 'إنزال اليد' on the hand button; left: the badge 1 on the roster button"

# --- the teacher grants the microphone, then the camera, from the roster sheet
press teacher "الطلاب والأيدي المرفوعة" --role "push button"
shot roster "left: the roster sheet, the student with a raised hand ('رفع يده')"
# (The sheet's "for all" buttons: with one student in the class, the same grants as the student's own row.) The
# camera for all keeps each microphone as the teacher's roster last heard, so the roster gets a moment to hear
# of the microphone once the student has.
press teacher "السماح بالصوت للجميع"
driver student wait "سمح لك المدرس بالتحدث"
sleep 1
press teacher "السماح بالكاميرا للجميع"
driver student wait "سمح لك المدرس بالتحدث وإظهار الكاميرا"
shot granted "left: microphone and camera green for the student; right: the green rights banner, no hand button"
xdotool key Escape
sleep 1 # the sheet slides away first
press teacher "الكاميرا" --role "push button" --index 0
shot student-camera "left: the student's pattern in the strip under the teacher's camera; right: the teacher's"

# --- a PDF through the file dialog, then the next page
press teacher "ملف PDF"
press teacher "رفع PDF"
sleep 2
type_text "$work/lesson.pdf"
shot file-dialog "left: the file dialog with the lesson's path"
xdotool key Return
driver teacher --timeout 30 wait "1 / 3"
shot pdf "both: page 1 of the lesson ('Page 1'), the counter '1 / 3' in the teacher's tools"
press teacher "الصفحة التالية"
shot pdf-page-2 "both: page 2 of the lesson, the counter '2 / 3'"

# --- leaving and coming back: the student leaves and enters the same class again (a second visit of its own:
# the board and the PDF come back from the snapshot, nothing of the first visit is counted twice)
focus student
press student "مغادرة الحصة"
shot student-left "right: the student's home again (the class left: no sound, no camera)"
join_class
shot student-again "right: the student back in the class: the teacher's camera, page 2 of the lesson"

# --- the teacher leaves (the class is completed and the student's page closes), then starts a new class; the
# student joins it from the home page, reloaded with F5
focus teacher
press teacher "مغادرة الحصة"
shot teacher-left "left: the teacher's dashboard; right: the student's home (the class has ended)"
start_class
shot teacher-again "left: a new class in teacher view, own camera in the small tile"
focus student
xdotool key F5
sleep 2
join_class
shot both-again "both: the second class; right: the teacher's camera on the student's stage ('المدرس')"

echo "class_demo: screenshots in $out"
if [ "${QUORVANE_DEMO_HOLD:-}" = 1 ]; then
    echo "class_demo: holding (DISPLAY=$DISPLAY); Ctrl-C ends"
    wait
fi
