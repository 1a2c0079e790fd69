#!/usr/bin/env bash
# Two real editors on one data folder but each with a runtime folder of its own, as one account
# logged in on two computers with a network home. Each changes its program by a real drag and
# keeps a copy of its own; undoing the first back to its saved program removes only its copy and
# leaves the second's byte for byte. Both are killed (SIGKILL). The next editor asks about the
# newest copy first; "はい" (Return) brings back exactly that program, takes that copy over as
# its own and leaves the other, which waits for a later start.
set -euo pipefail

lumora=${1:?path of the lumora program}
image=${2:?a program file to open first}
source "$(dirname "$0")/on_xvfb.sh"
run_inside_xvfb 1280x800 "$@"

work=$(mktemp -d)
trap 'kill -9 ${first:-} ${second:-} ${third:-} 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime-a" "$work/runtime-b" "$work/home"
mkdir -p "$work/data" "$work/files"
export HOME="$work/home" XDG_DATA_HOME="$work/data"
folder="$work/data/Lumora/recovery"
cp "$image" "$work/files/light.dat"

fail() {
    echo "FAIL: $*" >&2
    ls -la "$folder" >&2 || true
    exit 1
}

# The editor window of process $1.
editor_window() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --all --onlyvisible --pid "$1" --name ' — Lumora$' 2>/dev/null | tail -n 1) || true
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

press() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.3
    shift
    xdotool key --clearmodifiers "$@"
}

# The copy process $1 keeps (host_boot-PID-started).
copy_of() {
    ls "$folder"/unsaved-program_*_*-"$1"-*.lrc 2>/dev/null | head -n 1 || true
}

# The program image a copy holds, checked as a reader that is not ours reads it.
image_of() {
    python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'LUMRCOPY', 'magic'
version, changed, length = struct.unpack('>HqH', data[8:20])
assert version == 1, 'version'
assert len(data) == 20 + length + 76 + 4, 'length'
assert struct.unpack('>I', data[-4:])[0] == zlib.crc32(data[:-4]), 'checksum'
sys.stdout.buffer.write(data[20 + length:-4])
PY
}

# The white palette tile dragged onto step $2's picture in window $1, which is made active first.
drag_white() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    drag_white_tile "$1" "$2"
}

wait_for() {
    for _ in $(seq 150); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# Two editors, each with its own runtime folder, so neither hands over to the other.
XDG_RUNTIME_DIR="$work/runtime-a" "$lumora" --port "/dev/lumora-no-adapter-$$" "$work/files/light.dat" &
first=$!
XDG_RUNTIME_DIR="$work/runtime-b" "$lumora" --port "/dev/lumora-no-adapter-$$" &
second=$!
window_a=$(editor_window "$first")
window_b=$(editor_window "$second")
[ -n "$window_a" ] && [ -n "$window_b" ] || fail "two editors did not start"
# Side by side, so that each drag lands on its own window.
xdotool windowmove "$window_a" 0 0
xdotool windowmove "$window_b" 640 0
sleep 1

drag_white "$window_a" 6
wait_for '[ -n "$(copy_of "$first")" ]' || fail "the first editor wrote no copy"
drag_white "$window_b" 3
wait_for '[ -n "$(copy_of "$second")" ]' || fail "the second editor wrote no copy"
copy_a=$(copy_of "$first")
copy_b=$(copy_of "$second")
[ "$copy_a" != "$copy_b" ] || fail "both editors write one copy"
image_of "$copy_b" >"$work/second-on-screen" || fail "the second copy is damaged"
image_of "$copy_a" >/dev/null || fail "the first copy is damaged"
cmp -s "$work/second-on-screen" "$image" \
    && fail "the second copy holds the first editor's file"
cp "$copy_b" "$work/second-copy"

# The first undoes back to its saved program: its copy goes, the second's stays as it was.
press "$window_a" ctrl+z
wait_for '[ ! -e "$copy_a" ]' || fail "undoing to the saved program kept the first copy"
sleep 3
cmp -s "$copy_b" "$work/second-copy" || fail "the first editor touched the second's copy"

# Changed again, later than the second: the first's copy is now the newest.
sleep 1.2
drag_white "$window_a" 5
wait_for '[ -n "$(copy_of "$first")" ]' || fail "the first editor's second change wrote no copy"
copy_a=$(copy_of "$first")
image_of "$copy_a" >"$work/first-on-screen" || fail "the first copy is damaged"
cmp -s "$work/first-on-screen" "$work/second-on-screen" && fail "the two copies hold one program"
cp "$copy_a" "$work/first-copy"

kill -9 "$first" "$second"
wait "$first" "$second" 2>/dev/null || true
first= second=
cmp -s "$copy_a" "$work/first-copy" || fail "the crash changed the first copy"
cmp -s "$copy_b" "$work/second-copy" || fail "the crash changed the second copy"

# The next start asks about the newest copy first; Return says はい.
XDG_RUNTIME_DIR="$work/runtime-a" "$lumora" --port "/dev/lumora-no-adapter-$$" &
third=$!
question=$(timeout 60 xdotool search --all --sync --onlyvisible --pid "$third" --name '^保存していなかったプログラム$' | tail -n 1)
[ -n "$question" ] || fail "no question at start-up"
cmp -s "$copy_a" "$work/first-copy" || fail "the first copy changed before the answer"
press "$question" Return
wait_for '[ -n "$(copy_of "$third")" ]' || fail "the restored copy was not taken over"
own=$(copy_of "$third")
cmp -s "$own" "$work/first-copy" || fail "the editor did not bring back the newest copy as it was"
[ ! -e "$copy_a" ] || fail "the restored copy is still under its old keeper's name"
# One program on screen, so one question: the other copy waits, untouched, for a later start.
sleep 3
[ -z "$(xdotool search --all --onlyvisible --pid "$third" --name '^保存していなかったプログラム$' 2>/dev/null)" ] \
    || fail "a second question while a program is already restored"
cmp -s "$copy_b" "$work/second-copy" || fail "the other editor's copy was touched"
cmp -s "$own" "$work/first-copy" || fail "the restored copy did not stay as it was"
kill -9 "$third"
wait "$third" 2>/dev/null || true
third=
echo "each editor kept its own copy; the newest came back; the other waits"
