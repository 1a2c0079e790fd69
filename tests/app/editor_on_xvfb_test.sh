#!/usr/bin/env bash
# Starts the real editor on a virtual X server and checks the device area it opens with:
# with a virtual light plugged in (--simulate) the transfer button and no warning sign; with
# no adapter at all the warning sign. Under a locale other than C.UTF-8, also that the window
# looks the same as under C.UTF-8.
set -euo pipefail

lumora=${1:?path of the lumora program}
# The checks run inside the virtual X server: the script calls itself there.
source "$(dirname "$0")/on_xvfb.sh"
run_inside_xvfb 1280x800 "$@"

work=$(mktemp -d)
trap 'kill "${editor:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# The colour at x,y of a screenshot, as "r g b".
pixel() {
    convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# Runs the editor with the given options and leaves a screenshot of its window in $work/$1.png.
shoot() {
    local name=$1
    shift
    "$lumora" "$@" &
    editor=$!
    local id
    id=$(timeout 60 xdotool search --sync --onlyvisible --name ' — Lumora$' | head -n 1)
    sleep 1
    import -window "$id" "$work/$name.png"
    kill "$editor"
    wait "$editor" 2>/dev/null || true
    editor=
}

# The top of the client area: the first row at x 5 in the window's background colour, below
# the menu bar.
client_top() {
    local y
    for y in $(seq 0 80); do
        if [ "$(pixel "$1" 5 "$y")" = "17 62 140" ]; then
            echo "$y"
            return
        fi
    done
    echo "no client area found in $1" >&2
    exit 1
}

check() {
    local shot=$work/$1.png expect=$2
    local top
    top=$(client_top "$shot")
    # Device area at (3, 380); the warning sign at (147, 21) in it, the transfer button at (173, 11).
    read -r wr wg wb <<<"$(pixel "$shot" $((3 + 147 + 12)) $((top + 380 + 21 + 18)))"
    read -r br bg bb <<<"$(pixel "$shot" $((3 + 173 + 20)) $((top + 380 + 11 + 8)))"
    local warning=no button=no
    [ "$wr" -gt 200 ] && [ "$wg" -gt 150 ] && [ "$wb" -lt 100 ] && warning=yes
    [ "$br" -gt 200 ] && [ "$bg" -gt 200 ] && [ "$bb" -gt 200 ] && button=yes
    echo "$1: warning sign $warning ($wr $wg $wb), transfer button $button ($br $bg $bb)"
    if [ "$expect" = connected ]; then
        [ "$warning" = no ] && [ "$button" = yes ]
    else
        # The warning's words lie where the button would be, so only the sign is telling.
        [ "$warning" = yes ]
    fi
}

shoot simulated --simulate
shoot unplugged --port "/dev/lumora-no-adapter-$$"
check simulated connected
check unplugged no-device

# Under any other locale the window looks exactly as under C.UTF-8: a Japanese system's font
# rules must not give its captions another face, which would cut or crowd them.
if [ "${LANG:-}" != C.UTF-8 ]; then
    LANG=C.UTF-8 LC_ALL=C.UTF-8 shoot simulated_in_c --simulate
    differing=$(compare -metric AE "$work/simulated.png" "$work/simulated_in_c.png" null: 2>&1) || true
    echo "under ${LANG:-no locale}: $differing pixels differ from the window under C.UTF-8"
    [ "$differing" = 0 ]
fi
