#!/usr/bin/env bash
# The real editor on a virtual X server, with a tile held over a step when a second start
# (`lumora other.dat`, as a file manager runs it) hands its file over. Nothing is opened while
# the mouse button is down: the window keeps its file and no question comes up mid-drag. The
# drop lands on the program the drag began on; only then is the pupil asked about the change
# ("はい" keeps it in light.dat), and other.dat is opened. The second start ends having been
# heard.
set -euo pipefail

lumora=${1:?path of the lumora program}
image=${2:?a program file to open first}
source "$(dirname "$0")/on_xvfb.sh"
run_inside_xvfb 1280x800 "$@"

work=$(mktemp -d)
trap 'xdotool mouseup 1 2>/dev/null || true; kill -9 "${editor:-}" "${second:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/home" "$work/config" "$work/data"
mkdir -p "$work/files"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data"
cp "$image" "$work/files/light.dat"
cp "$image" "$work/files/other.dat"

"$lumora" --port "/dev/lumora-no-adapter-$$" "$work/files/light.dat" &
editor=$!
main=$(window '^light\.dat — Lumora$')
[ -n "$main" ] || fail "no editor window for light.dat"
sleep 1

# The white tile picked up and held over step 6; the client area's top, for nudging it there.
carry_white_tile "$main" 6
top=$(($(xdotool getwindowgeometry --shell "$main" | sed -n 's/^HEIGHT=//p') - 542))

"$lumora" --verbose "$work/files/other.dat" >"$work/second.out" 2>"$work/second.err" &
second=$!
# Several of the running editor's retries go by with the tile still held.
sleep 2
xdotool mousemove --window "$main" 472 $((top + 180))
title=$(xdotool getwindowname "$main")
[ "$title" = "light.dat — Lumora" ] || fail "mid-drag the window shows '$title'"
if xdotool search --onlyvisible --name '^プログラムの保存$' >/dev/null 2>&1; then
    fail "the save question came up mid-drag"
fi
cmp -s "$work/files/light.dat" "$image" || fail "light.dat changed mid-drag"

xdotool mousemove --window "$main" 471 $((top + 179))
sleep 0.3
xdotool mouseup 1

# The drop changed light.dat's program, so the hand-over asks first; はい saves it there.
question=$(window '^プログラムの保存$')
[ -n "$question" ] || fail "no save question after the drop"
xdotool windowfocus "$question"
sleep 0.3
xdotool key --clearmodifiers Return

for _ in $(seq 150); do
    [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "other.dat — Lumora" ] && break
    sleep 0.1
done
title=$(xdotool getwindowname "$main")
[ "$title" = "other.dat — Lumora" ] || fail "after the drop the window shows '$title'"
cmp -s "$work/files/light.dat" "$image" && fail "the drop did not land in light.dat's program"
cmp -s "$work/files/other.dat" "$image" || fail "other.dat was changed"

status=0
wait "$second" || status=$?
second=
[ "$status" = 0 ] || fail "the second start ended with $status: $(cat "$work/second.err")"
[ "$(head -n 1 "$work/second.out")" = received ] || fail "the second start was not heard"
kill -0 "$editor" 2>/dev/null || fail "the editor ended"
echo "the drop landed on light.dat, then other.dat was opened"
