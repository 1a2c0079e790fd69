#!/usr/bin/env bash
# The real editor on a virtual X server of a classroom projector's size (1024×768), closed as a
# pupil closes it. Started with the virtual light, both windows lie wholly on the screen; File >
# Exit must end the whole program (the light's window with it) and give up the single-instance
# lock, so that every later start shows an editor of its own: a plain start, one with the
# virtual light, and one with a file, whose name the new window's title shows.
set -euo pipefail

lumora=${1:?path of the lumora program}
image=${2:?a program file to open}
source "$(dirname "$0")/on_xvfb.sh"
run_inside_xvfb 1024x768 "$@"

work=$(mktemp -d)
trap 'kill -9 "${editor:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/home" "$work/config" "$work/data"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data"
mkdir -p "$work/files"
cp "$image" "$work/files/hikari.dat"

# The visible windows of process $1 whose title matches $2.
windows_of() {
    xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null || true
}

# Waits until process $1 shows a window whose title matches $2, and prints its id.
wait_for_window() {
    local i id
    for i in $(seq 1 300); do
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

# How many windows process $1 shows, its menus' pop-ups (which have no title) included.
count_windows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l
}

# Chooses File > Exit of process $1's window $2 with the keyboard, after a real click has given
# the window the focus; Exit is chosen once the File menu is seen open, however loaded the
# machine is.
choose_exit() {
    eval "$(xdotool getwindowgeometry --shell "$2")"
    local before i
    before=$(count_windows "$1")
    for i in $(seq 1 20); do
        xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 8)) click 1
        sleep 0.5
        xdotool key alt+f
        sleep 0.5
        [ "$(count_windows "$1")" -gt "$before" ] && break
        # The menu bar may have taken Alt alone; Escape leaves it before the next try.
        xdotool key Escape
    done
    xdotool key x
}

# Waits until process $1 shows a window other than $2, and prints its id.
wait_for_other_window() {
    local i id
    for i in $(seq 1 300); do
        id=$(windows_of "$1" . | grep -vx "$2" | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.2
    done
    fail "process $1 showed no window besides its editor"
}

# Fails unless window $1 lies wholly on the 1024×768 screen.
check_on_screen() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local name
    name=$(xdotool getwindowname "$1")
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt 1024 ] || [ $((Y + HEIGHT)) -gt 768 ]; then
        fail "window '$name' at ${X},${Y} size ${WIDTH}x${HEIGHT} runs off the 1024x768 screen"
    fi
    echo "window '$name' at ${X},${Y} size ${WIDTH}x${HEIGHT}: on the screen"
}

# Waits up to 30 s for process $1 to end.
wait_for_end() {
    local i
    for i in $(seq 1 150); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}

# Starts the editor with the given options, closes it through File > Exit, and checks it ended.
start_and_exit() {
    "$lumora" "$@" &
    editor=$!
    local main
    main=$(wait_for_window "$editor" 'Lumora$')
    sleep 1
    check_on_screen "$main"
    if [ "${1:-}" = --simulate ]; then
        # The virtual light's window: the process's other one (xdotool's name patterns do not
        # reliably match Japanese titles).
        check_on_screen "$(wait_for_other_window "$editor" "$main")"
    fi
    choose_exit "$editor" "$main"
    wait_for_end "$editor" \
        || fail "after File > Exit, lumora $* still runs, showing: $(for w in $(windows_of "$editor" .); do xdotool getwindowname "$w"; done | tr '\n' ' ')"
    wait "$editor" || fail "lumora $* ended with status $?"
    editor=
    echo "lumora $*: File > Exit ended it"
}

start_and_exit --simulate
# Each later start must be an editor of its own, not a hand-over to one that lives on unseen.
start_and_exit
start_and_exit --simulate

"$lumora" "$work/files/hikari.dat" &
editor=$!
wait_for_window "$editor" 'hikari\.dat' >/dev/null
echo "lumora FILE after an exit: its own window shows the file"
kill "$editor"
wait "$editor" 2>/dev/null || true
editor=
