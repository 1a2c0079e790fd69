#!/usr/bin/env bash
# The real editor read as a screen reader reads it: on a virtual X server, on a session bus and
# an accessibility bus of the test's own, under the Japanese locale of a school PC. Every control
# a pupil can reach, in the editor window and in the report window, must have a name worth
# speaking and a role that says what it is; the windows' titles must be read.
set -euo pipefail

lumora=${1:?path of the lumora program}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/on_xvfb.sh"
run_inside_xvfb 1280x800 "$@"

# A session bus of its own, so that the accessibility bus it starts, and everything registered
# there, end with the test and no other program's windows are read. The buses it starts take
# their folders from its environment, so the test's own folders are set before it starts.
if [ "${LUMORA_TEST_INSIDE_DBUS:-}" != 1 ]; then
    work=$(mktemp -d)
    mkdir -m 700 "$work/runtime" "$work/home" "$work/config" "$work/data"
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        XDG_DATA_HOME="$work/data" LUMORA_TEST_WORK="$work"
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    LUMORA_TEST_INSIDE_DBUS=1 exec dbus-run-session -- "$0" "$@"
fi
unset LUMORA_TEST_INSIDE_DBUS

work=$LUMORA_TEST_WORK
trap 'kill "${editor:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

# pyatspi and the Atspi bindings belong to the system's Python, not to one first on PATH.
python=/usr/bin/python3
reader="$here/atspi_controls.py"

# The accessibility bus, started through the session bus as a desktop starts it; asking for its
# address waits until it is up.
address=$(timeout 60 dbus-send --session --print-reply=literal --reply-timeout=30000 \
    --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress) \
    || fail "the accessibility bus did not start"
echo "accessibility bus: ${address# }"

# The visible windows of process $1 whose title matches $2.
windows_of() {
    xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null || true
}

# Waits up to 60 s until process $1 shows a window whose title matches $2, and prints its id.
wait_for_window() {
    local id
    for _ in $(seq 1 300); do
        id=$(windows_of "$1" "$2" | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        kill -0 "$1" 2>/dev/null || fail "process $1 ended without showing a window '$2'"
        sleep 0.2
    done
    fail "process $1 showed no window '$2'"
}

# Qt speaks to the accessibility bus only when told to, as it is when a screen reader runs.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$lumora" --simulate &
editor=$!
main=$(wait_for_window "$editor" ' — Lumora$')

status=0
echo "== the editor window, as read"
# The light-sensitivity and sound sliders (the sound one in panel B, hidden but read).
timeout 150 "$python" "$reader" "$editor" --title ' — Lumora$' \
    --menu 'ファイル(F)' --menu '開く(O)' --menu '終了(X)' --sliders 2 || status=$?
[ "$status" -le 1 ] || fail "the editor window could not be read"

# The report window: with Ctrl+P once the editor has the keyboard's focus from a real click on
# its status line; if the shortcut opens nothing, a real click on the report button, in the
# lower band of the 614 × 542 client area at (325 + 160 + 53, 380 + 11 + 25).
eval "$(xdotool getwindowgeometry --shell "$main")"
top=$((HEIGHT - 542))
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 8)) click 1
sleep 0.5
xdotool key ctrl+p
report=
for _ in $(seq 1 25); do
    report=$(windows_of "$editor" '^レポート$' | head -n 1)
    [ -n "$report" ] && break
    sleep 0.2
done
if [ -n "$report" ]; then
    echo "== the report window, opened with Ctrl+P, as read"
else
    xdotool mousemove $((X + 325 + 160 + 53)) $((Y + top + 380 + 11 + 25)) click 1
    report=$(wait_for_window "$editor" '^レポート$')
    echo "== the report window, opened with its button (Ctrl+P opened nothing), as read"
fi
report_status=0
timeout 150 "$python" "$reader" "$editor" --title '^レポート$' --only || report_status=$?
[ "$report_status" -le 1 ] || fail "the report window could not be read"

if [ "$status" != 0 ] || [ "$report_status" != 0 ]; then
    fail "controls a screen reader cannot name or mis-names: see the FAIL lines above"
fi
echo "every control of the editor and report windows has a name and a fitting role"
