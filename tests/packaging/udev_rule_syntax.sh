#!/usr/bin/env bash
# Checks udev rule files the way udev's own parser reads them, for systems whose udevadm has no
# `verify` (it came with systemd 253; Debian 12 has 252). A rule that udev cannot parse is
# skipped with a line in the journal nobody reads, so the light's adapter would simply stay
# closed to the pupil: every fault that makes udev drop a rule, or makes it never match, is one
# here.
#
#   udev_rule_syntax.sh FILE...   prints FILE:LINE: what is wrong, and fails, for each fault
#
# A rule is one line (a backslash at the end continues it), made of KEY{attribute}OP"value"
# pairs separated by commas. Each key takes only some operators and either needs, allows or
# refuses an attribute.
set -uo pipefail

[ $# -ge 1 ] || {
    echo "usage: udev_rule_syntax.sh FILE..." >&2
    exit 2
}

# key: operators it takes, and its attribute (needed, optional, none).
match_only='== !='
declare -A operators=(
    [ACTION]=$match_only [DEVPATH]=$match_only [KERNEL]=$match_only [KERNELS]=$match_only
    [SUBSYSTEM]=$match_only [SUBSYSTEMS]=$match_only [DRIVER]=$match_only
    [DRIVERS]=$match_only [TAGS]=$match_only [PROGRAM]=$match_only [RESULT]=$match_only
    [ATTRS]=$match_only [CONST]=$match_only [TEST]=$match_only
    [NAME]='== != = :=' [SYMLINK]='== != = += -= :=' [TAG]='== != = += -= :='
    [ENV]='== != = += :=' [ATTR]='== != = :=' [SYSCTL]='== != = :='
    [OWNER]='= :=' [GROUP]='= :=' [MODE]='= :=' [SECLABEL]='= += :='
    [RUN]='= += :=' [IMPORT]='== != =' [OPTIONS]='= += :='
    [LABEL]='=' [GOTO]='='
)
declare -A attribute=(
    [ATTRS]=needed [CONST]=needed [ENV]=needed [ATTR]=needed [SYSCTL]=needed
    [SECLABEL]=needed [IMPORT]=needed [TEST]=optional [RUN]=optional
)

faults=0
fault() {
    echo "$1:$2: $3"
    faults=$((faults + 1))
}

# One KEY{attribute}OP"value" pair at the start of the text, and what follows it. A value may
# hold a quote behind a backslash; e"…" takes C escapes, which need no other care here.
pair_re='^([A-Za-z_]+)(\{([^}]*)\})?[[:space:]]*([=!+:-]*=|=)[[:space:]]*(e?)"((\\.|[^"\\])*)"(.*)$'

check_rule() {
    local file=$1 number=$2 rest=$3
    local -A matched=()
    local effects=0
    while :; do
        rest=${rest#"${rest%%[![:space:]]*}"}
        if ! [[ $rest =~ $pair_re ]]; then
            if [[ $rest =~ ^[A-Za-z_]+(\{[^}]*\})?[[:space:]]*([=!+:~\<\>-]+) ]] &&
                [[ " == != = += -= := " != *" ${BASH_REMATCH[2]} "* ]]; then
                fault "$file" "$number" "udev has no operator ${BASH_REMATCH[2]}: $rest"
            elif [[ $rest =~ ^[A-Za-z_]+(\{[^}]*\})?[[:space:]]*[=!+:-]+[[:space:]]*[^\"[:space:]e] ]]; then
                fault "$file" "$number" "a value not in double quotes: $rest"
            else
                fault "$file" "$number" "not a KEY==\"value\" pair: $rest"
            fi
            return
        fi
        local key=${BASH_REMATCH[1]} braces=${BASH_REMATCH[2]} name=${BASH_REMATCH[3]}
        local op=${BASH_REMATCH[4]} value=${BASH_REMATCH[6]}
        rest=${BASH_REMATCH[8]}
        case $op,$key in
        ==,PROGRAM | !=,PROGRAM | ==,IMPORT | !=,IMPORT | [+:-]=,* | =,*) effects=$((effects + 1)) ;;
        esac

        if [ -z "${operators[$key]+known}" ]; then
            fault "$file" "$number" "udev has no key $key"
        else
            case " ${operators[$key]} " in
            *" $op "*) ;;
            *) fault "$file" "$number" "$key takes ${operators[$key]// / or }, not $op" ;;
            esac
            case ${attribute[$key]:-none},$braces in
            needed,) fault "$file" "$number" "$key needs an attribute: $key{…}" ;;
            needed,\{\}) fault "$file" "$number" "$key has an empty attribute" ;;
            none,?*) fault "$file" "$number" "$key takes no attribute: $key$braces" ;;
            esac
        fi
        # Two different values the same key must equal: the rule can never match.
        if [ "$op" = "==" ] && [[ $value != *[*?[\|]* ]]; then
            local slot="$key{$name}"
            if [ -n "${matched[$slot]+seen}" ] && [ "${matched[$slot]}" != "$value" ]; then
                fault "$file" "$number" "$key$braces must be both \"${matched[$slot]}\" and \"$value\": it never matches"
            fi
            matched[$slot]=$value
        fi
        [ "$key" = GOTO ] && gotos+=("$number:$value")
        [ "$key" = LABEL ] && labels+=("$value")

        rest=${rest#"${rest%%[![:space:]]*}"}
        if [ -z "$rest" ]; then
            [ "$effects" -gt 0 ] || fault "$file" "$number" "only matches: the rule does nothing"
            break
        fi
        if [[ $rest != ,* ]]; then
            fault "$file" "$number" "no comma before: $rest"
            return
        fi
        rest=${rest#,}
        if [[ -z ${rest//[[:space:]]/} ]]; then
            fault "$file" "$number" "a comma with nothing after it"
            return
        fi
    done
}

for file in "$@"; do
    if [ ! -f "$file" ]; then
        fault "$file" 0 "no such file"
        continue
    fi
    [[ $file == *.rules ]] || fault "$file" 0 "udev reads only files named *.rules"
    [ ! -s "$file" ] || [ -z "$(tail -c 1 "$file")" ] ||
        fault "$file" 0 "the last line has no newline"
    gotos=()
    labels=()
    number=0
    rule=
    start=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        if [ -z "$rule" ]; then
            start=$number
            trimmed=${line#"${line%%[![:space:]]*}"}
            [[ -z $trimmed || $trimmed == \#* ]] && continue
        fi
        if [[ $line == *\\ ]]; then
            rule+="${line%\\} "
            continue
        fi
        rule+=$line
        check_rule "$file" "$start" "$rule"
        rule=
    done <"$file"
    [ -z "$rule" ] || fault "$file" "$start" "the file ends inside a continued line"
    for goto in "${gotos[@]}"; do
        found=
        for label in "${labels[@]}"; do
            [ "$label" = "${goto#*:}" ] && found=yes
        done
        [ -n "$found" ] || fault "$file" "${goto%%:*}" "GOTO=\"${goto#*:}\" has no LABEL in the file"
    done
done

[ "$faults" -eq 0 ]
