#!/usr/bin/env bash
# Measures Lumora against its baselines, each in the same run, and prints one table (also
# written to build/bench/results.md): start-up to the first frame and memory against a bare
# Japanese Qt window and an empty one, lumora-cli's file commands against a bare Qt Core
# program, `send --all` to 32 lights against one, the serial link against the wire's own time,
# page layout against QTextDocument, and the longest stall of the user interface during a
# transfer against the bare window's own.
#
#   scripts/bench.sh BUILD_DIR      (make bench builds the Release programs first)
#
# RUNS sets how many times each whole-process figure is taken (default 9). Lumora and its
# baseline take turns (A B A B …, the order swapped every other round), so a machine that slows
# down or speeds up during the run weighs on both alike; a figure's ratio is the median of the
# ratios of the pairs, with their 25th and 75th percentiles beside it.
set -euo pipefail

build=${1:?usage: bench.sh BUILD_DIR}

# Every desktop has a session bus. Without one, each Qt program forks dbus-launch to look for
# it, which costs the editor several times what talking to a running bus does, and the figures
# would be of a machine no pupil uses. One bus for the whole run, as a desktop session has.
if [ -z "${LUMORA_BENCH_SESSION_BUS:-}" ]; then
    LUMORA_BENCH_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

bin=$build/bin
runs=${RUNS:-9}
# lumora-cli's file commands take a few milliseconds, so they are taken more often.
cli_runs=$((runs * 4))
# A plain program of three steps, read by every file command.
sample=${SAMPLE:-fuzz/corpus/program_file/three_steps.dat}
out_dir=build/bench
mkdir -p "$out_dir"
results=$out_dir/results.md
work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, so the figures do not depend on a desktop's compositor; the server picks
# a free display number itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

field() { grep -o "$1=[0-9.]*" | cut -d= -f2; }

# The median, 25th and 75th percentiles (linear between neighbours) of the numbers on standard
# input, on one line; dashes when there are none.
quartiles() {
    sort -g | awk '
        { v[NR] = $1 }
        function q(p,    h, lo) { h = (NR - 1) * p + 1; lo = int(h); return lo < NR ? v[lo] + (h - lo) * (v[lo + 1] - v[lo]) : v[NR] }
        END { if (NR == 0) print "- - -"; else print q(0.5), q(0.25), q(0.75) }'
}
# The ratio of each pair, line by line, of two files of numbers taken in turns.
pair_ratios() { paste "$1" "$2" | awk 'NF == 2 && $1 != "nan" && $2 != "nan" && $2 > 0 { print $1 / $2 }'; }

# Every run in a fresh private runtime folder: no lock, no registered light, no settings left
# over from the run before.
fresh_runtime() {
    local dir
    dir=$(mktemp -d "$work/run.XXXXXX")
    chmod 700 "$dir"
    export XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data
}

# A paced virtual light (9600 baud, byte by byte) with `$@` as its options; sets light_pid and
# light_port.
start_light() {
    local log
    log=$(mktemp "$XDG_RUNTIME_DIR/light.XXXXXX")
    "$bin/lumora-light-sim" --paced "$@" >"$log" 2>&1 &
    light_pid=$!
    light_port=""
    for _ in $(seq 250); do
        light_port=$(sed -n 's/^port: //p' "$log")
        [ -n "$light_port" ] && break
        sleep 0.02
    done
    [ -n "$light_port" ] || echo "bench: a virtual light did not start" >&2
}

# One start of `$@` in a fresh runtime folder: the first frame's time, in ms, to file $1.frame
# and the resident memory 5 s later, in KiB, to $1.rss. A start that fails leaves a gap, which
# the pairing below skips.
take_start() { # name program args...
    local name=$1 line
    shift
    fresh_runtime
    if line=$("$bin/map-timer" --settle 5 -- "$@"); then
        echo "$line" | field frame_ms >>"$work/$name.frame"
        echo "$line" | field rss_kib >>"$work/$name.rss"
    else
        echo nan >>"$work/$name.frame"
        echo nan >>"$work/$name.rss"
    fi
}

take_editor_with_light() {
    fresh_runtime
    start_light --unregistered
    take_start light "$bin/lumora" --port "$light_port"
    kill "$light_pid" 2>/dev/null || true
    wait "$light_pid" 2>/dev/null || true
}

take_start_kind() { # light|none|japanese|empty
    case $1 in
    light) take_editor_with_light ;;
    none) take_start none "$bin/lumora" ;;
    japanese) take_start japanese "$bin/japanese-window" ;;
    empty) take_start empty "$bin/bare-window" ;;
    esac
}

# One command-line run: wall time (ms) to $1.time, peak memory (KiB) to $1.peak.
take_run() { # name program args...
    local name=$1 line
    shift
    line=$("$bin/run-timer" -- "$@")
    if [ "$(echo "$line" | field status)" = 0 ]; then
        echo "$line" | field wall_ms >>"$work/$name.time"
        echo "$line" | field peak_rss_kib >>"$work/$name.peak"
    else
        echo "bench: $* ended with status $(echo "$line" | field status)" >&2
        echo nan >>"$work/$name.time"
        echo nan >>"$work/$name.peak"
    fi
}

# Takes turns between `kinds`, forwards in odd rounds and backwards in even ones.
interleave() { # rounds taker kinds...
    local rounds=$1 taker=$2 round kind
    shift 2
    local forwards=("$@") backwards=()
    for ((i = ${#forwards[@]} - 1; i >= 0; i--)); do backwards+=("${forwards[i]}"); done
    for round in $(seq "$rounds"); do
        if ((round % 2)); then
            for kind in "${forwards[@]}"; do "$taker" "$kind"; done
        else
            for kind in "${backwards[@]}"; do "$taker" "$kind"; done
        fi
    done
}

fmt() { awk -v v="$1" -v d="${2:-1}" 'BEGIN { if (v == "-" || v == "" || v == "nan") print "—"; else printf "%.*f", d, v }'; }
# "median (p25..p75)" of a file of numbers, scaled by $2 (default 1).
spread() { # file [scale] [decimals]
    local median p25 p75
    read -r median p25 p75 < <(awk -v s="${2:-1}" '$1 != "nan" { print $1 * s }' "$1" | quartiles)
    echo "$(fmt "$median" "${3:-1}") ($(fmt "$p25" "${3:-1}")..$(fmt "$p75" "${3:-1}"))"
}
meets() { # ratio op target
    awk -v r="$1" -v op="$2" -v t="$3" 'BEGIN {
        if (r == "-" || t == "") { print "—"; exit }
        ok = (op == "<=") ? (r <= t) : (r >= t)
        print ok ? "✓" : "✗" }'
}

rows=()
# A row from two files of numbers taken in turns: each one's median and quartiles, and the
# median of the pairs' ratios with theirs. Without op and target the row is for reading only.
add_row() { # figure now-file unit baseline-text baseline-file [op target] [scale] [decimals]
    local figure=$1 now=$2 unit=$3 baseline_text=$4 baseline=$5 op=${6:-} target=${7:-}
    local scale=${8:-1} decimals=${9:-1} median p25 p75 target_text="—"
    read -r median p25 p75 < <(pair_ratios "$now" "$baseline" | quartiles)
    [ -n "$op" ] && target_text="$(echo "$op" | sed 's/<=/≤/; s/>=/≥/') $target×"
    rows+=("| $figure | $(spread "$now" "$scale" "$decimals") $unit | $baseline_text $(spread "$baseline" "$scale" "$decimals") $unit | $(fmt "$median" 2)× ($(fmt "$p25" 2)..$(fmt "$p75" 2)) | $target_text | $(meets "$median" "$op" "$target") |")
}

# --- start-up -------------------------------------------------------------------------------

echo "start-up: first frame and memory 5 s later ($runs rounds) …" >&2
# One start of each first, not counted: the first program on a fresh session bus pays for
# starting the services it asks for, which a desktop has running long before.
for kind in light none japanese empty; do take_start_kind "$kind"; done
rm -f "$work"/*.frame "$work"/*.rss
interleave "$runs" take_start_kind light japanese none empty

japanese_text="Japanese Qt window"
empty_text="empty Qt window"
add_row "launch → first frame, answering light" "$work/light.frame" ms "$japanese_text" \
    "$work/japanese.frame" "<=" 1.2
add_row "launch → first frame, no light" "$work/none.frame" ms "$japanese_text" \
    "$work/japanese.frame" "<=" 1.2
add_row "launch → first frame, answering light" "$work/light.frame" ms "$empty_text" \
    "$work/empty.frame"
add_row "launch → first frame, no light" "$work/none.frame" ms "$empty_text" "$work/empty.frame"
add_row "launch → first frame, Japanese Qt window" "$work/japanese.frame" ms "$empty_text" \
    "$work/empty.frame"
mib=$(awk 'BEGIN { print 1 / 1024 }')
add_row "resident memory 5 s after the first frame, answering light" "$work/light.rss" MiB \
    "$japanese_text" "$work/japanese.rss" "<=" 1.15 "$mib"
add_row "resident memory 5 s after the first frame, no light" "$work/none.rss" MiB \
    "$japanese_text" "$work/japanese.rss" "<=" 1.15 "$mib"
add_row "resident memory 5 s after the first frame, no light" "$work/none.rss" MiB \
    "$empty_text" "$work/empty.rss" "" "" "$mib"
add_row "resident memory 5 s after the first frame, Japanese Qt window" "$work/japanese.rss" \
    MiB "$empty_text" "$work/empty.rss" "" "" "$mib"

# --- lumora-cli's file commands -------------------------------------------------------------

echo "lumora-cli file commands ($cli_runs rounds) …" >&2
fresh_runtime
# Each command takes turns with baseline runs of its own.
take_cli() { # frame|image|show|baseline
    if [ "$1" = baseline ]; then
        take_run "baseline_$cli_command" "$bin/qt-core-baseline" "$sample"
    else
        take_run "$1" "$bin/lumora-cli" "$1" "$sample"
    fi
}
cli_command=frame
for kind in frame baseline; do take_cli "$kind"; done
rm -f "$work"/*.time "$work"/*.peak
for cli_command in frame image show; do
    interleave "$cli_runs" take_cli "$cli_command" baseline
    add_row "lumora-cli $cli_command, wall time" "$work/$cli_command.time" ms "Qt Core program" \
        "$work/baseline_$cli_command.time" "<=" 1.15 1 2
    add_row "lumora-cli $cli_command, peak memory" "$work/$cli_command.peak" MiB "Qt Core program" \
        "$work/baseline_$cli_command.peak" "<=" 1.15 "$mib"
done

# --- send --all -----------------------------------------------------------------------------

echo "lumora-cli send --all: 32 lights against one ($runs rounds) …" >&2
# Two private runtime folders, one with 32 paced lights listed among the serial devices and
# one with a single light, so `send --all` finds them; both stay up while the turns are taken.
light_pids=()
declare -A lights_folder
for count in 32 1; do
    fresh_runtime
    lights_folder[$count]=$XDG_RUNTIME_DIR
    for _ in $(seq "$count"); do
        start_light
        light_pids+=("$light_pid")
        pids+=("$light_pid")
    done
done
take_send() { # 32|1
    local folder=${lights_folder[$1]}
    XDG_RUNTIME_DIR=$folder XDG_CONFIG_HOME=$folder/config XDG_DATA_HOME=$folder/data \
        take_run "send$1" "$bin/lumora-cli" send --all "$sample"
}
take_send 32
take_send 1
rm -f "$work"/send*.time "$work"/send*.peak
interleave "$runs" take_send 32 1
add_row "lumora-cli send --all, 32 paced lights" "$work/send32.time" ms "one light" \
    "$work/send1.time" "<=" 1.2
for pid in "${light_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
for pid in "${light_pids[@]}"; do wait "$pid" 2>/dev/null || true; done

# --- Google Benchmark rows ------------------------------------------------------------------

# One file of numbers for benchmark `name`: `column` of each repetition in a CSV report.
gbench_values() { # csv name column
    awk -F, -v name="\"$2\"" -v column="$3" '
        NR == 1 || $1 == "name" { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); if (h == column) c = i }; next }
        $1 == name && c { print $c }' "$1"
}
# Repetitions of the benchmarks compared are interleaved in a random order, as the whole
# programs above take turns.
gbench_flags=(--benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
    --benchmark_format=csv)

if [ -x "$bin/link_bench" ]; then
    echo "serial link …" >&2
    fresh_runtime
    "$bin/link_bench" "${gbench_flags[@]}" >"$work/link.csv" 2>/dev/null || true
    for row in check transfer; do
        gbench_values "$work/link.csv" "link/$row/paced9600" real_time >"$work/link_$row.now"
        gbench_values "$work/link.csv" "link/$row/paced9600" floor_ms >"$work/link_$row.floor"
    done
    add_row "device check, light paced at 9600 baud" "$work/link_check.now" ms "wire floor" \
        "$work/link_check.floor" "<=" 1.5
    add_row "stop + program transfer, paced light" "$work/link_transfer.now" ms "wire floor" \
        "$work/link_transfer.floor" "<=" 1.2
fi

if [ -x "$bin/page_layout_bench" ]; then
    echo "page layout …" >&2
    QT_QPA_PLATFORM=offscreen "$bin/page_layout_bench" "${gbench_flags[@]}" \
        --benchmark_filter='^layout/(component|qtextdocument)/(justified|left)$' \
        >"$work/layout.csv" 2>/dev/null || true
    for align in justified left; do
        for side in component qtextdocument; do
            gbench_values "$work/layout.csv" "layout/$side/$align" pages_per_second \
                >"$work/layout_${side}_$align"
        done
        add_row "page layout, $align (pages/s)" "$work/layout_component_$align" "p/s" \
            "QTextDocument" "$work/layout_qtextdocument_$align" ">=" 1
    done
fi

# --- stalls ---------------------------------------------------------------------------------

stall_take() { # kind (bare|ack|silent): the longest unanswered ping, ms, to stall_$kind
    local kind=$1 app
    fresh_runtime
    if [ "$kind" = bare ]; then
        "$bin/bare-window" &
        app=$!
        "$bin/stall-probe" --duration 3000 | field max_ms >>"$work/stall_$kind" || true
    else
        # A silent light still answers the start-up check, so the transfer can begin.
        if [ "$kind" = silent ]; then
            start_light --unregistered --silent-after 5
        else
            start_light --unregistered
        fi
        "$bin/lumora" --port "$light_port" &
        app=$!
        sleep 2
        xdotool mousemove 520 300 click 1
        (sleep 0.5 && xdotool key F8) &
        "$bin/stall-probe" --duration 3000 | field max_ms >>"$work/stall_$kind" || true
        kill "$light_pid" 2>/dev/null || true
        wait "$light_pid" 2>/dev/null || true
    fi
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
}

echo "user-interface stalls during a transfer …" >&2
interleave 3 stall_take bare ack silent
for kind in ack silent; do
    light=$([ "$kind" = ack ] && echo "acking" || echo "silent")
    median=$(quartiles <"$work/stall_$kind" | cut -d' ' -f1)
    rows+=("| longest user-interface stall during a transfer, $light light | $(spread "$work/stall_$kind") ms | bare window's own $(spread "$work/stall_bare") ms | — | ≤ 16 ms | $(awk -v v="$median" 'BEGIN { if (v == "-") print "—"; else print (v <= 16) ? "✓" : "✗" }') |")
done

# Every run's own figure, in the order taken, for a second look at a spread.
rm -rf "$out_dir/samples"
mkdir -p "$out_dir/samples"
find "$work" -maxdepth 1 -type f \( -name '*.frame' -o -name '*.rss' -o -name '*.time' \
    -o -name '*.peak' -o -name '*.csv' -o -name 'stall_*' \) -exec cp {} "$out_dir/samples" \;

{
    echo "| figure | now | baseline (same run) | ratio | target | met |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    echo
    echo "Each figure: median (25th..75th percentile). Ratio: median of the ratios of runs taken"
    echo "in turns with the baseline, (25th..75th percentile); met is judged on the median."
    echo "Start-up: $runs rounds, launch to the window's first drawing (X DAMAGE), memory 5 s"
    echo "later, on Xvfb inside a D-Bus session of the run's own; lumora-cli: $cli_runs rounds;"
    echo "$(nproc) cores, $(date -u +%Y-%m-%d)."
} | tee "$results"
