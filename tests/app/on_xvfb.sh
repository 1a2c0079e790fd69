# What the tests of the real editor on a virtual X server share; sourced by them, not run.

# Runs the calling script again, with the same arguments, inside a virtual X server whose screen
# is WIDTHxHEIGHT, unless it runs in the one it started already.
run_inside_xvfb() {
    local size=$1
    shift
    if [ "${LUMORA_TEST_INSIDE_XVFB:-}" != 1 ]; then
        LUMORA_TEST_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$@"
    fi
    unset LUMORA_TEST_INSIDE_XVFB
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
