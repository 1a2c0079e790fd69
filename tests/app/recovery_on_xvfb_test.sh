#!/usr/bin/env bash
# The real editor on a virtual X server, ended as a power cut ends it. First it opens a program
# file and a colour is dragged onto an empty step with the mouse: the copy it writes is checked
# with Python's zlib (a CRC-32 that is not ours), and the editor is killed with SIGKILL. Started
# again, it asks; "はい" (the Return key) brings the program back still unsaved (its copy becomes
# the new editor's own and stays, byte for byte, through several checks); Save As proposes the
# file it came from and writes exactly the image that was on screen at the crash, which removes
# the copy; File > Exit then ends the editor cleanly and leaves no copy. Last, an editor that can
# keep no copy says so.
set -euo pipefail

lumora=${1:?path of the lumora program}
image=${2:?a program file to open first}
source "$(dirname "$0")/on_xvfb.sh"
run_inside_xvfb 1280x800 "$@"

work=$(mktemp -d)
trap 'kill -9 "${editor:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/home"
mkdir -p "$work/data/Lumora" "$work/files"
mkdir -m 700 "$work/data/Lumora/recovery"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_DATA_HOME="$work/data"

folder="$work/data/Lumora/recovery"
# Each editor's own copy, named for its computer and its process.
copy_of() {
    ls "$folder"/unsaved-program_*_*-"$1"-*.lrc 2>/dev/null | head -n 1 || true
}
cp "$image" "$work/files/light.dat"

press() {
    xdotool windowfocus "$1"
    sleep 0.3
    shift
    xdotool key --clearmodifiers "$@"
}

# The copy's parts, checked as a reader that is not ours reads them: "image" or "name".
copy_part() {
    python3 - "$copy" "$1" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'LUMRCOPY', 'magic'
version, changed, length = struct.unpack('>HqH', data[8:20])
assert version == 1, 'version'
assert len(data) == 20 + length + 76 + 4, 'length'
assert struct.unpack('>I', data[-4:])[0] == zlib.crc32(data[:-4]), 'checksum'
part = data[20:20 + length] if sys.argv[2] == 'name' else data[20 + length:-4]
sys.stdout.buffer.write(part)
EOF
}

# A real change by a real gesture, then the crash.
"$lumora" --port "/dev/lumora-no-adapter-$$" "$work/files/light.dat" &
editor=$!
main=$(window ' — Lumora$')
[ -n "$main" ] || fail "no editor window"
sleep 1
drag_white_tile "$main" 6
for _ in $(seq 150); do
    copy=$(copy_of "$editor")
    [ -n "$copy" ] && break
    sleep 0.1
done
[ -n "$copy" ] || fail "no copy of the changed program"
copy_part image >"$work/on-screen" || fail "the copy is damaged"
[ "$(copy_part name)" = "$work/files/light.dat" ] || fail "the copy names another file"
cmp -s "$work/on-screen" "$image" && fail "the dragged colour is not in the copy"
kill -9 "$editor"
wait "$editor" 2>/dev/null || true
editor=
cmp -s "$work/files/light.dat" "$image" || fail "the crash touched the program file"
# Save As will propose the file's name; with it gone, nothing asks about replacing it.
rm "$work/files/light.dat"
cp "$copy" "$work/planted"

# The next start.
"$lumora" --port "/dev/lumora-no-adapter-$$" &
editor=$!

question=$(window '^保存していなかったプログラム$')
[ -n "$question" ] || fail "no question at start-up"
cmp -s "$copy" "$work/planted" || fail "the copy changed before the answer"
press "$question" Return

# Restored and still unsaved: the copy, now this editor's own, stays as it was through several
# checks.
sleep 4
[ ! -e "$copy" ] || fail "the restored copy kept the crashed editor's name"
copy=$(copy_of "$editor")
[ -n "$copy" ] || fail "the restored copy is not the new editor's own"
cmp -s "$copy" "$work/planted" || fail "the restored program's copy did not stay as it was"

main=$(window ' — Lumora$')
press "$main" ctrl+s
# Qt's own file dialog, in the folder of the file the program came from, proposing its name.
sleep 2
dialog=$(xdotool getactivewindow 2>/dev/null || xdotool getwindowfocus)
press "$dialog" Return
for _ in $(seq 100); do
    [ -f "$work/files/light.dat" ] && [ ! -e "$copy" ] && break
    sleep 0.1
done
[ -f "$work/files/light.dat" ] || fail "Save As did not write the proposed file"
cmp -s "$work/files/light.dat" "$work/on-screen" || fail "the saved program is not the one on screen at the crash"
[ ! -e "$copy" ] || fail "saving did not remove the copy"

# Unchanged now: File > Exit ends the editor without a question.
press "$main" alt+f
sleep 0.5
xdotool key x
for _ in $(seq 300); do
    kill -0 "$editor" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$editor" 2>/dev/null; then fail "the editor did not end"; fi
status=0
wait "$editor" || status=$?
editor=
[ "$status" = 0 ] || fail "the editor ended with $status"
[ ! -e "$copy" ] || fail "a clean exit left a copy"
[ -z "$(ls -A "$folder")" ] || fail "files left in the recovery folder: $(ls -A "$folder")"

# No folder for copies can be had (the data folder is a file): the pupil is told so, in a box
# over the window, and the editor runs on.
echo "not a folder" >"$work/not-a-folder"
XDG_DATA_HOME="$work/not-a-folder" "$lumora" --port "/dev/lumora-no-adapter-$$" &
editor=$!
told=$(window '^保存していないプログラムを守れません$')
[ -n "$told" ] || fail "no word that unsaved work is not protected"
press "$told" Return
sleep 1
kill -0 "$editor" 2>/dev/null || fail "the editor ended after telling"
[ -n "$(window ' — Lumora$')" ] || fail "no editor window after telling"
kill -9 "$editor"
wait "$editor" 2>/dev/null || true
editor=
echo "restored, saved as proposed, ended cleanly; told when no copy can be kept"
