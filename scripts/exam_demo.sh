#!/usr/bin/env bash
# The weekly exam, walked through in real `quorvane` windows on one X display (Xvfb) against a platform stand-in
# of its own: the demo teacher creates and publishes an exam, the demo student sees it on the home page, takes
# e-sci-1 to its result, resumes e-math-1, leaves the window while the stand-in refuses the closing (the retry
# message shows), is killed and started again (the exam never shows again), and sees the cancellation page once
# the stand-in confirms. Controls are worked through scripts/class_demo_driver.py (accessible names over AT-SPI)
# and xdotool; the exam is opened at start-up through the test build's hooks (QUORVANE_TEST_EXAM_OPEN), since
# the home's exam cards are painted rows. A screenshot follows each step, with what it should show.
#
#   scripts/exam_demo.sh [OUT]        screenshots in OUT (default build/exam-demo), Arabic
#
# Needs the dev build (make dev): only test builds act on the hooks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/exam-demo}")
build=${QUORVANE_BUILD_DIR:-$root/build/dev}
program="$build/bin/quorvane"
python=/usr/bin/python3
[ -x "$program" ] || { echo "exam_demo: $program is missing; run make dev first" >&2; exit 1; }
for tool in xdotool Xvfb xwd convert dbus-run-session dbus-send gnome-keyring-daemon curl; do
    command -v "$tool" >/dev/null || { echo "exam_demo: $tool is missing" >&2; exit 1; }
done

work="$out/run"
rm -rf "$work" "$out"/*.png
mkdir -p "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-*.debug=false;quorvane.exam.info=true}

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    "$root/scripts/standin.sh" stop >/dev/null 2>&1 || true
}
trap cleanup EXIT

wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "exam_demo: gave up waiting for $what" >&2
            return 1
        fi
        sleep 0.2
    done
}

export QUORVANE_STANDIN_DIR="$work/platform-standin"
QUORVANE_API_BASE_URL=$("$root/scripts/standin.sh" restart --port 0 --control >/dev/null && "$root/scripts/standin.sh" url)
export QUORVANE_API_BASE_URL
unset QUORVANE_CA_FILE
control="${QUORVANE_API_BASE_URL%/api/v1}/_control"
fault() { curl -fsS -X POST -H 'Content-Type: application/json' -d "$1" "$control/faults" >/dev/null; }

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 "the X display" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb

declare -A pid_of window
# start_client NAME [VAR=VALUE ...]: NAME's window, with its own home folder, Secret Service and accessibility bus
# (kept across starts, so the session and the exam's marks outlive a kill).
start_client() {
    local name=$1 home="$work/$1"
    shift
    mkdir -p "$home/.local/share" "$home/run"
    chmod 700 "$home/run"
    rm -f "$home/pid" "$home/a11y"
    env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" "$@" \
        env -u DISPLAY dbus-run-session -- bash -c '
            eval "$(printf "quorvane-demo" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
            dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
                tr -d " " >"$3"
            echo $$ >"$1"
            DISPLAY=$4 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$2"' \
        client "$home/pid" "$program" "$home/a11y" "$DISPLAY" >>"$work/$name.log" 2>&1 &
    wait_for 30 "$name's process" test -s "$home/pid"
    pid_of[$name]=$(cat "$home/pid")
    pids+=("${pid_of[$name]}")
    wait_for 60 "$name's window" main_window "$name" >/dev/null
}
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "${pid_of[$1]}" 2>/dev/null); do
        xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -qx 'WIDTH=1280' && { window[$1]=$id; echo "$id"; return 0; }
    done
    return 1
}
driver() {
    local who=$1
    shift
    AT_SPI_BUS_ADDRESS=$(cat "$work/$who/a11y") "$python" "$root/scripts/class_demo_driver.py" --pid "${pid_of[$who]}" "$@"
}
press() { local who=$1 text=$2; shift 2; driver "$who" "$@" click "$text"; }
focus() { xdotool windowactivate --sync "$(main_window "$1")" 2>/dev/null || xdotool windowfocus --sync "$(main_window "$1")"; }
type_text() { xdotool type --delay 25 "$1"; }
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
stop_client() { kill "-$2" "${pid_of[$1]}" 2>/dev/null || true; wait_for 20 "$1 to end" bash -c "! kill -0 ${pid_of[$1]} 2>/dev/null"; }
log_has() { grep -q "$2" "$work/$1.log"; }

step=0
shot() {
    step=$((step + 1))
    sleep "${QUORVANE_DEMO_SETTLE:-1}"
    xwd -root -silent | convert xwd:- "$(printf '%s/%02d-%s.png' "$out" "$step" "$1")"
    printf 'exam_demo: %02d %-22s %s\n' "$step" "$1" "$2"
}

# The teacher composes and publishes an exam for the science program.
start_client teacher
sign_in teacher "تسجيل الدخول" "رقم الهاتف" 772000001
press teacher "اختبار أسبوعي"
driver teacher --timeout 20 wait "عنوان الاختبار"
press teacher "عنوان الاختبار" --role text
type_text "Cells"
press teacher "نص السؤال"
type_text "Cell or atom?"
for k in 1 2 3 4; do
    label="الخيار $k"
    [ "$k" = 1 ] && label="الخيار 1 (الصحيح)"
    press teacher "$label" --role text
    type_text "Option $k"
done
shot builder "the builder filled in: title, one question, four options, the first marked correct"
# The wheel brings the buttons under the question into view before they are pressed.
xdotool mousemove 640 400 click --repeat 15 5
press teacher "نشر للطلاب"
shot published "the toast 'تم نشر الاختبار لطلابك.' as the builder closes"
driver teacher --timeout 20 wait "برامجي"
stop_client teacher TERM

# The student sees it on the home page, then takes e-sci-1 to its result.
start_client student
sign_in student "دخول الطالب" "الرقم الأكاديمي" QRV-100001
shot student-home "the student's home: the exams include 'Cells' (الرياضيات) beside the seeded ones"
stop_client student TERM
start_client student QUORVANE_TEST_EXAM_OPEN="e-sci-1:العلوم"
driver student --timeout 30 wait "التالي"
shot sci-question "the weekly exam: red bar 'اختبار العلوم' with the time, question 1 of 8, 'التالي'"
for _ in 1 2 3 4 5 6 7; do
    press student "التالي" --timeout 20
    sleep 0.5
done
driver student --timeout 20 wait "تسليم الاختبار"
shot sci-last "the last question: the button reads 'تسليم الاختبار'"
press student "تسليم الاختبار"
wait_for 20 "the result" log_has student "the attempt is finished"
shot sci-result "the result page of العلوم"
stop_client student TERM

# e-math-1 resumed; the window left while the stand-in refuses the closing; killed and started again.
fault '{"method": "POST", "path": "/exam-engine/attempts/att-math-1/terminate", "status": 503, "times": 4}'
# Leaving the window is the test build's hook (the window counts as left once the question shows): with no
# window manager on the display the focus cannot be taken away as a user would.
start_client student QUORVANE_TEST_EXAM_OPEN="e-math-1:الرياضيات:att-math-1" QUORVANE_TEST_EXAM_LEAVE=1
wait_for 30 "the resumed question" log_has student "question 4 of 10 shown"
wait_for 20 "the retry message" log_has student "retrying"
shot math-retrying "the stopped page: 'الاختبار متوقف؛ تعذر تثبيت الإغلاق، وستعاد المحاولة تلقائياً.'"
stop_client student KILL
before=$(grep -c "question .* shown" "$work/student.log" || true)
start_client student QUORVANE_TEST_EXAM_OPEN="e-math-1:الرياضيات:att-math-1"
wait_for 20 "the stopped page" log_has student "marked on this machine"
shot math-restarted "after kill -9 and a new start: the stopped page again, no question"
wait_for 40 "the confirmation" log_has student "the attempt was cancelled"
shot math-cancelled "the cancellation page, once the stand-in confirmed the closing"
after=$(grep -c "question .* shown" "$work/student.log" || true)
[ "$before" = "$after" ] || { echo "exam_demo: a question was shown after the restart" >&2; exit 1; }
curl -fsS "$control/exams/attempts/att-math-1" | grep -q '"status":"TERMINATED"' ||
    { echo "exam_demo: the stand-in did not close att-math-1" >&2; exit 1; }
echo "exam_demo: screenshots in $out"
