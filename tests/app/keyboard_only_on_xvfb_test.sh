#!/usr/bin/env bash
# A pupil without a mouse. The real editor on a virtual X server gets the focus from one click
# on an empty part of its window; from then on only real key presses reach it. With them it
# composes a program (colours on three steps, a repeat block and its count, two times, a light
# condition, the light's sensitivity, sensor panel B and its switch), saves it, sends it to a
# virtual light on a pseudo-terminal, starts and stops it there, and prints the worksheet with
# the pupil's name to a PDF. The frame the light received must be the frame of the saved file,
# and the frame the light received from the same program built with the mouse in an editor of
# its own.
#
# With LUMORA_TEST_SHOTS=FOLDER, a check of the program that fails leaves the screen there.
#
# The virtual X server has no window manager: when a dialog closes, nothing gives the editor
# the focus back, as every desktop does. The script does that one thing in its place.
set -euo pipefail

lumora=${1:?path of the lumora program}
cli=${2:?path of lumora-cli}
light_sim=${3:?path of lumora-light-sim}
source "$(dirname "$0")/on_xvfb.sh"
run_inside_xvfb 1280x800 "$@"

work=$(mktemp -d)
cleanup() {
    if [ -n "${editor:-}" ]; then kill -9 "$editor" 2>/dev/null || true; fi
    if [ -n "${light:-}" ]; then kill "$light" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# No printer of the machine's: the print dialog offers the PDF file, and nothing is printed on
# paper.
export CUPS_SERVER="$work/no-printing-system"

say() {
    echo "--- $*"
}

# Each run of the editor has folders of its own, so that neither finds the other's settings or
# recovery copies.
use_folders() {
    run=$work/$1
    mkdir -p "$run/data" "$run/config" "$run/home" "$run/files"
    mkdir -m 700 "$run/runtime"
    export XDG_RUNTIME_DIR="$run/runtime" XDG_CONFIG_HOME="$run/config" \
        XDG_DATA_HOME="$run/data" HOME="$run/home"
}

# A virtual light on a pseudo-terminal of its own, writing every frame it gets to
# $run/light.log. Left out of the serial-device list, so no other test's editor finds it.
start_light() {
    "$light_sim" --unregistered --log "$run/light.log" >"$run/light.out" 2>&1 &
    light=$!
    local i
    for i in $(seq 150); do
        port=$(sed -n 's/^port: //p' "$run/light.out")
        [ -n "$port" ] && return
        sleep 0.2
    done
    fail "the virtual light named no port: $(cat "$run/light.out")"
}

# The frames of kind $1 ("program", "start/stop", "probe") the light acknowledged, one a line.
frames() {
    sed -n "s|  # $1 acknowledged\$||p" "$run/light.log" 2>/dev/null || true
}

# Waits up to 30 s until the light has acknowledged at least $2 frames of kind $1.
wait_for_frames() {
    local i
    for i in $(seq 150); do
        [ "$(frames "$1" | wc -l)" -ge "$2" ] && return
        sleep 0.2
    done
    fail "the light did not acknowledge $2 $1 frame(s); it got: $(cat "$run/light.log" 2>/dev/null)"
}

# The editor's visible windows, as "ID TITLE" lines.
shown_windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$editor" 2>/dev/null); do
        echo "$w $(xdotool getwindowname "$w" 2>/dev/null)"
    done
}

# The editor's visible window whose title is exactly $1, waited for up to 30 s. (xdotool's own
# name patterns do not reliably match Japanese titles.)
titled() {
    local i id name
    for i in $(seq 150); do
        while read -r id name; do
            if [ "$name" = "$1" ]; then
                echo "$id"
                return
            fi
        done < <(shown_windows)
        sleep 0.2
    done
    fail "no window '$1'; the editor shows: $(shown_windows | tr '\n' ';')"
}

# As titled, once the window has the keyboard focus, so that no key goes astray.
dialog_titled() {
    local id i
    id=$(titled "$1")
    for i in $(seq 150); do
        if [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.2
    done
    fail "the window '$1' never had the keyboard focus"
}

# Waits up to 30 s until the window $1 is no longer shown.
closed() {
    local i
    for i in $(seq 150); do
        shown_windows | grep -q "^$1 " || return 0
        sleep 0.2
    done
    fail "the window '$(xdotool getwindowname "$1")' did not close"
}

# What a window manager does when a dialog closes: the editor's window has the focus again.
focus_back() {
    xdotool windowfocus --sync "$main"
    sleep 0.3
}

# Real key presses, to whichever window has the focus, a little apart as a hand makes them.
keys() {
    xdotool key --delay 120 "$@"
    sleep 0.3
}

# The key $1, $2 times.
repeat_key() {
    local keys=() i
    for i in $(seq "$2"); do keys+=("$1"); done
    keys "${keys[@]}"
}

start_editor() {
    "$lumora" --port "$port" &
    editor=$!
    main=$(window ' — Lumora$')
    [ -n "$main" ] || fail "no editor window"
    # The client area begins at the first row below the menu bar in the window's blue.
    sleep 1
    import -window "$main" "$run/window.png"
    top=
    local y
    for y in $(seq 0 60); do
        if [ "$(convert "$run/window.png" -format "%[pixel:p{5,$y}]" info:)" = "srgb(17,62,140)" ]; then
            top=$y
            break
        fi
    done
    [ -n "$top" ] || fail "no client area below the menu bar"
    # The start-up check has asked the light and had its answer: the light is connected.
    wait_for_frames probe 1
    sleep 1
}

stop_editor() {
    kill -9 "$editor"
    wait "$editor" 2>/dev/null || true
    editor=
    kill "$light"
    wait "$light" 2>/dev/null || true
    light=
}

# The program on screen, listed as the report window lists it, read from the copy the editor
# keeps of unsaved work (written within a second or so of a change).
listing() {
    local copy
    copy=$(ls "$run"/data/Lumora/recovery/*.lrc 2>/dev/null | head -n 1 || true)
    [ -n "$copy" ] || return 0
    python3 - "$copy" "$run/copy.dat" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
length = struct.unpack('>H', data[18:20])[0]
open(sys.argv[2], 'wb').write(data[20 + length:-4])
EOF
    "$cli" show "$run/copy.dat" 2>/dev/null | tr -d '\r' || true
}

# Waits up to 20 s until the program on screen has a line matching each pattern; on failure
# shows the program (without its empty steps) and the screen.
expect() {
    local what=$1 i pattern missing text
    shift
    for i in $(seq 100); do
        missing=
        text=$(listing)
        for pattern in "$@"; do
            grep -qE -- "$pattern" <<<"$text" || missing=$pattern
        done
        if [ -z "$missing" ]; then
            echo "    ok: $what"
            return
        fi
        sleep 0.2
    done
    grep -vE '^  [0-9]{2} *$|^$' <<<"$text" >&2 || true
    if [ -n "${LUMORA_TEST_SHOTS:-}" ]; then
        import -window root "$LUMORA_TEST_SHOTS/failed.png"
    fi
    fail "$what: no line '$missing' in the program above"
}

# The program both runs build, as the report lists it once it is whole.
whole_program=(
    '^  01 +赤色 +1\.5秒'
    '^  02 +リピート開始 +緑色 +0\.5秒'
    '^  03 +リピート03回 +靑色 +2\.0秒'
    '^ ・条件 1 : 明るい＋点灯'
    '^ ・感度 : \+?3$'
    '^ ・オン$'
)

# Where things are in the client area.
palette_x=(31 84 137 190 243 296 349 402 496 555)
light_tile_x=(20 74 149 205)
cell_x=(277 338 407 469)
step_x() { echo $((148 + 1 + 34 + ($1 - 1) * 5333 / 100)); }

# The pointer to x, y of the client area.
point() {
    xdotool mousemove --window "$main" "$1" $((top + $2))
}

click_at() {
    point "$1" "$2"
    sleep 0.2
    xdotool click 1
    sleep 0.4
}

# A press at x1, y1 of the client area carried to x2, y2 in small moves, as a hand makes them,
# and let go there.
drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4 i
    point "$x1" "$y1"
    sleep 0.1
    xdotool mousedown 1
    for i in $(seq 12); do
        point $((x1 + (x2 - x1) * i / 12)) $((y1 + (y2 - y1) * i / 12))
        sleep 0.05
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.4
}

tile_to_step() {
    drag $((palette_x[$1] + 22)) 53 $(($(step_x "$2") + 22)) 179
}

tile_to_marker() {
    drag $((palette_x[$1] + 22)) 53 $(($(step_x "$2") - 3)) 140
}

# The time box of step $1: its upper arrow ($2 = up) or its lower one.
click_time_arrow() {
    local y=224
    [ "$2" = up ] && y=213
    click_at $(($(step_x "$1") + 38)) "$y"
}

# ------------------------------------------------------------------------------------------
say "with the mouse, in an editor of its own: the program to compare with"
use_folders mouse
start_light
start_editor
tile_to_step 1 1
tile_to_step 3 2
tile_to_step 5 3
expect "mouse: colours on steps 1 to 3" '^  01 +赤色' '^  02 +緑色' '^  03 +靑色'
click_time_arrow 1 up
click_time_arrow 1 up
for _ in 1 2 3 4; do click_time_arrow 3 up; done
click_time_arrow 3 down
expect "mouse: times" '^  01 .*1\.5秒' '^  03 .*2\.0秒'
tile_to_marker 8 2
tile_to_marker 9 3
expect "mouse: a repeat from step 2 to step 3" '^  02 +リピート開始' '^  03 +リピート01回'
point $(($(step_x 3) - 3)) 140
sleep 0.2
xdotool click --repeat 2 --delay 80 1
dialog=$(titled リピート回数)
# The count's upper arrow twice (1 → 3), then "OK".
for _ in 1 2; do
    xdotool mousemove --window "$dialog" 186 45 click 1
    sleep 0.4
done
xdotool mousemove --window "$dialog" 84 106 click 1
closed "$dialog"
expect "mouse: the repeat count" '^  03 +リピート03回'
drag $((light_tile_x[0] + 23)) 323 $((cell_x[0] + 23)) 323
drag $((light_tile_x[2] + 23)) 323 $((cell_x[1] + 23)) 323
# The top of the light-sensitivity slider is +3.
click_at 572 276
expect "mouse: the light condition and sensitivity" '^ ・条件 1 : 明るい＋点灯' '^ ・感度 : \+?3$'
# 表示 > センサー制御Ｂ, the menu's first item.
xdotool mousemove --window "$main" 163 $((top / 2)) click 1
sleep 1
xdotool mousemove --window "$main" 185 $((top + 12)) click 1
sleep 1
# Panel B's "オン".
click_at 97 414
expect "mouse: the whole program" "${whole_program[@]}"
# The transfer button, below panel B.
click_at 228 504
wait_for_frames program 1
sent=$(titled プログラムを転送しました)
# Its "閉じる".
xdotool mousemove --window "$sent" 149 64 click 1
closed "$sent"
by_mouse=$(frames program | tail -n 1)
stop_editor

# ------------------------------------------------------------------------------------------
say "with the keyboard only"
use_folders keyboard
start_light
start_editor
say "the one click, on an empty part of the window"
click_at 300 100

say "colours: a palette tile taken with Enter or Space goes to the strip, arrows move, Enter or Space puts it down"
# The focus starts on the first palette tile (白).
keys Right Return Return
expect "red on step 1" '^  01 +赤色'
say "step 1's time: Down to its box, Up twice"
keys Down Up Up
expect "step 1 takes 1.5 s" '^  01 +赤色 +1\.5秒'
# Back to the palette: step 1's picture and marker panel lie before the last palette tile (1回).
repeat_key shift+Tab 3
repeat_key Left 6
keys space Right space
expect "green on step 2" '^  02 +緑色'
repeat_key shift+Tab 5
repeat_key Left 4
keys Return Right Right Return
expect "blue on step 3" '^  03 +靑色'
say "step 3's time: Up four times, Down once"
keys Down Up Up Up Up Down
expect "step 3 takes 2.0 s" '^  03 +靑色 +2\.0秒'

say "a repeat: 開始 onto step 2's marker panel, 1回 onto step 3's"
repeat_key shift+Tab 9
keys Left space Right space
expect "開始 on step 2" '^  02 +リピート開始'
repeat_key shift+Tab 4
keys Return Right Right Return
expect "1回 on step 3" '^  03 +リピート01回'
say "Enter on the end mark asks for the count: 3, Enter"
keys Return
dialog=$(dialog_titled リピート回数)
keys 3 Return
closed "$dialog"
focus_back
expect "the repeat runs 3 times" '^  03 +リピート03回'

say "sensor control A: a light tile into its condition cell, the light sensitivity up"
# From step 3's marker panel past the rest of the strip and its scroll bar to the first light
# tile: step 3's picture and time box, two stops for each of steps 4 to 24, the scroll bar.
repeat_key Tab $((2 + 2 * 21 + 1 + 1))
keys space space
# A condition is listed once both its cells are filled.
repeat_key shift+Tab 2
keys Return Return
expect "明るい and 点灯 in condition 1" '^ ・条件 1 : 明るい＋点灯'
repeat_key Tab 3
keys Up Up Up
expect "the light sensitivity at +3" '^ ・感度 : \+?3$'

say "sensor control B: Ctrl+B shows it, Tab to its switch, Space turns it on"
keys ctrl+b Tab space
expect "the whole program" "${whole_program[@]}"

say "Ctrl+Shift+S: a name typed into the file dialog, Enter"
keys ctrl+shift+s
dialog=$(dialog_titled 名前を付けて保存)
xdotool type --delay 40 "$run/files/keys.dat"
keys Return
closed "$dialog"
focus_back
[ -f "$run/files/keys.dat" ] || fail "nothing saved"
saved=$("$cli" frame "$run/files/keys.dat")

say "F8 sends the program; Enter closes the transfer window once it has finished"
keys F8
sent=$(dialog_titled プログラムを転送しました)
wait_for_frames program 1
keys Return
closed "$sent"
focus_back
by_keyboard=$(frames program | tail -n 1)
echo "    the light received: $by_keyboard"
[ "$by_keyboard" = "$saved" ] || fail "the light received another frame than the saved file's: $saved"
[ "$by_keyboard" = "$by_mouse" ] || fail "the frame differs from the one the mouse-built program sent: $by_mouse"
echo "    ok: the same frame as the saved file's and as the mouse-built program's"

# The transfer stopped the light first: that is the stop frame; start is another.
stop_frame=$(frames start/stop | tail -n 1)
[ -n "$stop_frame" ] || fail "the transfer sent no stop first"
say "F5 starts the program on the light"
keys F5
wait_for_frames start/stop 2
start_frame=$(frames start/stop | tail -n 1)
[ "$start_frame" != "$stop_frame" ] || fail "F5 sent the stop frame"
told=$(dialog_titled ライト)
keys Return
closed "$told"
focus_back
say "F6 stops it"
keys F6
wait_for_frames start/stop 3
[ "$(frames start/stop | tail -n 1)" = "$stop_frame" ] || fail "F6 did not send the stop frame"
told=$(dialog_titled ライト)
keys Return
closed "$told"
focus_back
echo "    ok: start ($start_frame) and stop ($stop_frame) reached the light"

say "Ctrl+P: the report window; Tab to the name, type it, Tab on to the print button, Space"
keys ctrl+p
report=$(dialog_titled レポート)
# The focus starts on the year, the first empty detail; the name is the fourth. After it come
# the two listings, the impressions and the print button.
repeat_key Tab 3
xdotool type --delay 80 Hanako
repeat_key Tab 4
keys space
printing=$(dialog_titled 印刷)
say "the print dialog proposes a PDF in the folder last saved to; Enter prints"
keys Return
closed "$printing"
pdf="$run/files/レポート_Hanako.pdf"
for _ in $(seq 100); do
    [ -s "$pdf" ] && break
    sleep 0.2
done
[ -s "$pdf" ] || fail "no worksheet PDF; the folder holds: $(ls "$run/files")"
pdftotext "$pdf" "$run/worksheet.txt"
grep -q Hanako "$run/worksheet.txt" || fail "the worksheet PDF lacks the name"
grep -q 'リピート03回' "$run/worksheet.txt" || fail "the worksheet PDF lacks the program"
echo "    ok: $pdf carries the name and the program"
xdotool windowfocus --sync "$report"
keys Escape
closed "$report"
stop_editor
echo "composed, saved, sent, started, stopped and printed with the keyboard alone"
