#!/usr/bin/env bash
# A second start (`lumora FILE`, as a file manager runs it) against the real editor on a virtual
# X server, where reaching it is hard: eight idle connections that the test holds open on the
# editor's socket, in a runtime folder whose path is LENGTH characters long (133 is too deep for
# a socket's address).
# The file is handed over all the same. Then, with the editor stopped (SIGSTOP), the second
# start gives up after its patience and says so in a box, and never becomes a second editor.
set -euo pipefail

lumora=${1:?path of the lumora program}
image=${2:?a program file}
length=${3:?length of the runtime folder path}
source "$(dirname "$0")/on_xvfb.sh"
run_inside_xvfb 1280x800 "$@"

work=$(mktemp -d /tmp/lumora-patience-XXXXXX)
trap 'kill -CONT "${editor:-}" 2>/dev/null || true; kill -9 "${editor:-}" "${second:-}" "${holder:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
runtime=$work/r
while [ ${#runtime} -lt "$length" ]; do
    room=$((length - ${#runtime} - 1))
    runtime=$runtime/$(printf 'd%.0s' $(seq 1 $((room < 60 ? room : 60))))
done
mkdir -p -m 700 "$runtime"
[ ${#runtime} = "$length" ] || { echo "FAIL: runtime folder of ${#runtime} characters" >&2; exit 1; }
mkdir -m 700 "$work/home" "$work/config" "$work/data"
mkdir -p "$work/files"
export XDG_RUNTIME_DIR="$runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data"
for name in light other third; do cp "$image" "$work/files/$name.dat"; done

"$lumora" --port "/dev/lumora-no-adapter-$$" "$work/files/light.dat" &
editor=$!
main=$(window '^light\.dat — Lumora$')
[ -n "$main" ] || fail "no editor window"

# Eight connections that say nothing, to wherever the editor listens, held open meanwhile.
python3 - "$runtime" "$work/held" <<'EOF' &
import os, socket, sys, time
runtime, ready = sys.argv[1], sys.argv[2]
usual = os.path.join(runtime, 'Oruvo.socket')
record = os.path.join(runtime, 'Oruvo.socket-folder')
path = os.path.join(open(record).read(), 'Oruvo.socket') if os.path.exists(record) else usual
held = []
for _ in range(8):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(path)
    except OSError:
        break
    held.append(s)
    time.sleep(0.05)
open(ready, 'w').write('%d %s\n' % (len(held), path))
time.sleep(120)
EOF
holder=$!
for _ in $(seq 100); do
    [ -s "$work/held" ] && break
    sleep 0.1
done
[ -s "$work/held" ] || fail "the connections were not tried"

status=0
"$lumora" --verbose "$work/files/other.dat" >"$work/second.out" 2>"$work/second.err" || status=$?
[ "$status" = 0 ] || fail "the second start ended with $status: $(cat "$work/second.err")"
[ "$(cat "$work/second.out")" = "$(printf 'received\nopened')" ] \
    || fail "the second start was answered '$(cat "$work/second.out")'"
title=$(xdotool getwindowname "$main")
[ "$title" = "other.dat — Lumora" ] || fail "after the hand-over the window shows '$title'"
read -r held socket <"$work/held"
[ "$held" = 8 ] || fail "only $held idle connections to $socket"
echo "handed over past eight idle connections to $socket"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=

# The editor stopped: a pupil double-clicks a file.
kill -STOP "$editor"
"$lumora" "$work/files/third.dat" >"$work/third.out" 2>"$work/third.err" &
second=$!
box=$(window '^ファイルを開けません$')
[ -n "$box" ] || fail "no box from the second start"
[ "$(xdotool getwindowpid "$box")" = "$second" ] || fail "the box is not the second start's"
if xdotool search --all --onlyvisible --pid "$second" --name ' — Lumora$' >/dev/null 2>&1; then
    fail "the second start opened an editor window"
fi
grep -q '返事がありませんでした' "$work/third.err" || fail "nothing on the error output"
xdotool windowfocus "$box"
sleep 0.3
xdotool key --clearmodifiers Return
status=0
wait "$second" || status=$?
second=
[ "$status" = 1 ] || fail "the second start ended with $status"
kill -CONT "$editor"
[ "$(head -n 1 "$runtime/Oruvo.lock")" = "$editor" ] || fail "the lock changed hands"
kill -0 "$editor" 2>/dev/null || fail "the editor ended"
echo "handed over past idle connections in a runtime folder of $length characters; a stopped editor is explained in a box"
