# What the tests of the real editor on a virtual X server share; sourced by them, not run.

# Runs the calling script again, with the same arguments, inside a virtual X server whose screen
# is WIDTHxHEIGHT, unless it runs in the one it started already.
#
# The display is one of our choosing, tried until a server takes it. Letting the server pick
# (-displayfd) races with a server starting at the same moment: a server that picks makes its
# socket before it takes the display's lock, and the loser of the lock then removes the
# winner's socket as it ends, so the winner runs on with a display nobody can connect to. A
# server given its display takes the lock first and, when it loses, leaves the socket alone.
run_inside_xvfb() {
    local size=$1
    shift
    if [ "${LUMORA_TEST_INSIDE_XVFB:-}" = 1 ]; then
        unset LUMORA_TEST_INSIDE_XVFB
        return
    fi
    local server number="" status said candidate
    said=$(mktemp)
    for _ in $(seq 30); do
        candidate=$((100 + RANDOM % 800))
        [ -e "/tmp/.X$candidate-lock" ] && continue
        Xvfb ":$candidate" -screen 0 "${size}x24" -nolisten tcp 2>"$said" &
        server=$!
        # Ready once the display's lock is ours and a client is answered (a socket file alone
        # may be one a dead server left).
        for _ in $(seq 200); do
            kill -0 "$server" 2>/dev/null || break
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$candidate-lock")" = "$server" ] &&
                DISPLAY=":$candidate" xdotool getdisplaygeometry >/dev/null 2>&1; then
                number=$candidate
                break 2
            fi
            sleep 0.05
        done
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    done
    if [ -z "$number" ]; then
        echo "FAIL: the virtual X server did not start: $(tail -n 5 "$said")" >&2
        rm -f "$said"
        exit 1
    fi
    status=0
    LUMORA_TEST_INSIDE_XVFB=1 DISPLAY=":$number" "$0" "$@" || status=$?
    # A failed test says whether its display was still there, and what the server said.
    if [ "$status" != 0 ]; then
        if kill -0 "$server" 2>/dev/null; then
            echo "the virtual X server :$number was still running" >&2
        else
            echo "the virtual X server :$number had ended" >&2
        fi
        tail -n 20 "$said" >&2
    fi
    rm -f "$said"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    exit "$status"
}

# Qt and the font libraries keep caches for the life of the process; leaks are not the point.
# libxkbcommon-x11 hands strndup() a name that is not NUL-terminated within its buffer, which
# strict string checking reports although strndup never reads past the length it is given.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The newest visible window whose title matches.
window() {
    timeout 60 xdotool search --sync --onlyvisible --name "$1" | tail -n 1
}

# The white palette tile picked up in the editor window $1 and carried over step $2's picture in
# small moves, as a hand makes them, and held there: the button stays down. The menu bar is
# above the 614 × 542 client area; the tile is at (31, 31, 46 × 46), step N's picture at
# x 148+1+34+(N-1)*53.33, y 116+1+40.
carry_white_tile() {
    local main=$1 step=$2 height top target
    height=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^HEIGHT=//p')
    top=$((height - 542))
    target=$((148 + 1 + 34 + (step - 1) * 5333 / 100 + 22))
    xdotool mousemove --window "$main" 54 $((top + 54))
    xdotool mousedown 1
    for x in $(seq 60 20 "$target"); do
        xdotool mousemove --window "$main" "$x" $((top + 54 + (x - 54) * 125 / (target - 54)))
        sleep 0.05
    done
    xdotool mousemove --window "$main" "$target" $((top + 179))
}

# The white palette tile dropped on step $2's picture in the editor window $1.
drag_white_tile() {
    carry_white_tile "$1" "$2"
    sleep 0.3
    xdotool mouseup 1
}
