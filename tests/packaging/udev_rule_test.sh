#!/usr/bin/env bash
# The udev rule the package installs, and the check that judges it on systems without
# `udevadm verify`, against rules with the faults a hand-written rule has.
#
#   udev_rule_test.sh check  RULE   our own syntax check (udev_rule_syntax.sh): the rule passes,
#                                   every faulty row below fails for its reason, the good rows pass
#   udev_rule_test.sh verify RULE   the same rule and rows through `udevadm verify`; exits 77
#                                   (skipped) where udevadm has no verify
set -uo pipefail

mode=${1:?check or verify}
rule=${2:?the rule file}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rows: who refuses it (udev: udev itself drops the rule; ours: udev takes it, but it cannot do
# what it says or is written against the house style), what our check must say, the rule.
faulty_rows=(
    'udev|SUBSYSTEM takes == or !=|SUBSYSTEM="tty", ATTRS{idVendor}=="067b", TAG+="uaccess"'
    'udev|ATTRS takes == or !=|SUBSYSTEM=="tty", ATTRS{idVendor}="067b", TAG+="uaccess"'
    'udev|udev has no key SUBSYTEM|SUBSYTEM=="tty", TAG+="uaccess"'
    'udev|not in double quotes|SUBSYSTEM==tty, TAG+="uaccess"'
    "udev|not in double quotes|SUBSYSTEM=='tty', TAG+=\"uaccess\""
    'udev|no comma before: uaccess"|SUBSYSTEM=="tty, TAG+="uaccess"'
    'udev|udev has no operator =~|SUBSYSTEM=~"tty", TAG+="uaccess"'
    'udev|ATTRS needs an attribute|SUBSYSTEM=="tty", ATTRS=="067b", TAG+="uaccess"'
    'udev|ENV needs an attribute|SUBSYSTEM=="tty", ENV="1"'
    'udev|SUBSYSTEM takes no attribute|SUBSYSTEM{tty}=="tty", TAG+="uaccess"'
    'udev|LABEL takes =|LABEL=="end"'
    'udev|MODE takes = or :=, not -=|KERNEL=="ttyUSB*", MODE-="0660"'
    'udev|udev has no operator =+|SUBSYSTEM=="tty", TAG=+"uaccess"'
    'udev|not a KEY=="value" pair|SUBSYSTEM=="tty", "uaccess"'
    'ours|no comma before|SUBSYSTEM=="tty" TAG+="uaccess"'
    'ours|a comma with nothing after it|SUBSYSTEM=="tty", TAG+="uaccess",'
    'ours|must be both "tty" and "usb"|SUBSYSTEM=="tty", SUBSYSTEM=="usb", TAG+="uaccess"'
    'udev|has no LABEL in the file|SUBSYSTEM!="tty", GOTO="lumora_end"'
    'udev|only matches: the rule does nothing|SUBSYSTEM=="tty", ATTRS{idVendor}=="067b"'
    'ours|ends inside a continued line|SUBSYSTEM=="tty", \'
)
good_rows=(
    'KERNEL=="ttyUSB[0-9]*", SUBSYSTEM=="tty", MODE="0660", GROUP="dialout"'
    'SUBSYSTEM!="tty", GOTO="lumora_end"\nTAG+="uaccess"\nLABEL="lumora_end"'
    'SUBSYSTEM=="tty", \\\n  ATTRS{idVendor}=="067b", ENV{ID_MM_DEVICE_IGNORE}="1"'
    'SUBSYSTEM=="usb", IMPORT{builtin}="usb_id", RUN+="/bin/true", OPTIONS+="log_level=debug"'
    'SUBSYSTEM=="tty", ENV{LUMORA_NOTE}=e"say \\"hello\\"\\n"'
    '# a comment, and an empty line after it\n\nSUBSYSTEM=="tty", TAG+="uaccess"'
)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

write_row() { # FILE TEXT: the text with \n as line ends, ending with a newline
    printf '%b\n' "$2" >"$1"
}

case $mode in
check)
    if ! output=$("$here/udev_rule_syntax.sh" "$rule"); then
        fail "the rule the package installs is refused: $output"
    fi
    index=0
    for row in "${faulty_rows[@]}"; do
        index=$((index + 1))
        IFS='|' read -r _ reason text <<<"$row"
        file=$work/faulty$index.rules
        printf '%s\n' "$text" >"$file"
        if output=$("$here/udev_rule_syntax.sh" "$file"); then
            fail "passed, though it should not ($reason): $text"
        elif [[ $output != *"$reason"* ]]; then
            fail "refused for another reason than '$reason': $text -> $output"
        fi
    done
    index=0
    for row in "${good_rows[@]}"; do
        index=$((index + 1))
        file=$work/good$index.rules
        write_row "$file" "$row"
        output=$("$here/udev_rule_syntax.sh" "$file") || fail "a good rule is refused: $row -> $output"
    done
    # A file udev would not even read.
    cp "$rule" "$work/70-lumora-prolific.conf"
    "$here/udev_rule_syntax.sh" "$work/70-lumora-prolific.conf" >/dev/null &&
        fail "a file not named *.rules passed"
    printf '%s' 'SUBSYSTEM=="tty", TAG+="uaccess"' >"$work/no-newline.rules"
    "$here/udev_rule_syntax.sh" "$work/no-newline.rules" >/dev/null &&
        fail "a file whose last line has no newline passed"
    ;;
verify)
    if ! command -v udevadm >/dev/null 2>&1; then
        echo "SKIP: udevadm is not installed here (Debian package udev)"
        exit 77
    fi
    if ! udevadm verify --help >/dev/null 2>&1; then
        echo "SKIP: this udevadm ($(udevadm --version)) has no verify; it came with systemd 253"
        exit 77
    fi
    # Names of users and groups are checked against this machine only with resolving on.
    verify() { udevadm verify --resolve-names=never "$@"; }
    verify "$rule" || fail "udevadm verify refused the rule the package installs"
    index=0
    for row in "${faulty_rows[@]}"; do
        index=$((index + 1))
        IFS='|' read -r who _ text <<<"$row"
        [ "$who" = udev ] || continue
        file=$work/faulty$index.rules
        printf '%s\n' "$text" >"$file"
        verify "$file" >/dev/null 2>&1 &&
            fail "udevadm verify took a rule our check refuses: $text"
    done
    index=0
    for row in "${good_rows[@]}"; do
        index=$((index + 1))
        file=$work/good$index.rules
        write_row "$file" "$row"
        verify "$file" || fail "udevadm verify refused a rule our check takes: $row"
    done
    ;;
*)
    echo "usage: udev_rule_test.sh check|verify RULE" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "udev rule checked ($mode)"
