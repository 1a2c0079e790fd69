#!/usr/bin/env bash
# Measures Lumora against its baselines, each in the same run, and prints one table (also
# written to build/bench/results.md): start-up time and memory against a bare Qt window, the
# serial link against the wire's own time, page layout against QTextDocument, and the longest
# stall of the user interface during a transfer against the bare window's own.
#
#   scripts/bench.sh BUILD_DIR      (make bench builds the Release programs first)
#
# RUNS sets how many times each whole-process figure is taken (default 9); the median counts.
set -euo pipefail

build=${1:?usage: bench.sh BUILD_DIR}
bin=$build/bin
runs=${RUNS:-9}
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

# A display of our own, so the figures do not depend on a desktop's compositor.
display=70
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.05; done
export DISPLAY=:$display

median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print ""; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
field() { grep -o "$1=[0-9.]*" | cut -d= -f2; }

# Every run in a fresh private runtime folder: no lock, no registered light, no settings left
# over from the run before.
fresh_runtime() {
    local dir
    dir=$(mktemp -d "$work/run.XXXXXX")
    chmod 700 "$dir"
    export XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data
}

# A paced virtual light (9600 baud, byte by byte) with `$@` as its faults; sets light_port.
start_light() {
    "$bin/lumora-light-sim" --paced --unregistered "$@" >"$XDG_RUNTIME_DIR/light.out" 2>&1 &
    light_pid=$!
    light_port=""
    for _ in $(seq 100); do
        light_port=$(sed -n 's/^port: //p' "$XDG_RUNTIME_DIR/light.out")
        [ -n "$light_port" ] && break
        sleep 0.02
    done
}
stop_light() { kill "$light_pid" 2>/dev/null || true; wait "$light_pid" 2>/dev/null || true; }

# launch → window mapped, in ms, for one start of `$@`.
map_time() {
    fresh_runtime
    "$bin/map-timer" -- "$@" | field map_ms
}

startup_row() { # kind (bare|light|silent|none)
    local kind=$1 i
    for i in $(seq "$runs"); do
        case $kind in
        bare) map_time "$bin/bare-window" ;;
        none) map_time "$bin/lumora" ;;
        light | silent)
            fresh_runtime
            if [ "$kind" = silent ]; then start_light --silent; else start_light; fi
            "$bin/map-timer" -- "$bin/lumora" --port "$light_port" | field map_ms
            stop_light
            ;;
        esac
    done | median
}

memory_row() { # program args...: resident KiB 5 s after the window shows
    local i
    for i in $(seq 3); do
        fresh_runtime
        "$bin/map-timer" --settle 5 -- "$@" | field rss_kib
    done | median
}

stall_row() { # kind (bare|ack|silent): the longest unanswered ping, ms
    local kind=$1 i app
    for i in $(seq 3); do
        fresh_runtime
        if [ "$kind" = bare ]; then
            "$bin/bare-window" &
            app=$!
            "$bin/stall-probe" --duration 3000 | field max_ms
        else
            # A silent light still answers the start-up check, so the transfer can begin.
            if [ "$kind" = silent ]; then start_light --silent-after 5; else start_light; fi
            "$bin/lumora" --port "$light_port" &
            app=$!
            sleep 2
            xdotool mousemove 520 300 click 1
            (sleep 0.5 && xdotool key F8) &
            "$bin/stall-probe" --duration 3000 | field max_ms
            stop_light
        fi
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    done | median
}

# Google Benchmark rows: the median of `column` for benchmark `name` in a CSV report.
gbench_value() { # csv name column
    awk -F, -v name="\"$2_median\"" -v column="$3" '
        NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); if (h == column) c = i }; next }
        $1 == name && c { print $c }' "$1"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "—"; else printf "%.2f", a / b }'; }
meets() { # ratio op target
    awk -v r="$1" -v op="$2" -v t="$3" 'BEGIN {
        if (r == "—") { print "—"; exit }
        ok = (op == "<=") ? (r <= t) : (r >= t)
        print ok ? "✓" : "✗" }'
}
fmt() { awk -v v="$1" -v d="${2:-0}" 'BEGIN { if (v == "") print "—"; else printf "%.*f", d, v }'; }

rows=()
add_row() { # figure now unit baseline-text baseline ratio-op target
    local figure=$1 now=$2 unit=$3 baseline_text=$4 baseline=$5 op=$6 target=$7 r
    r=$(ratio "$now" "$baseline")
    rows+=("| $figure | $(fmt "$now" 1) $unit | $baseline_text $(fmt "$baseline" 1) $unit | $r× | $op $target× | $(meets "$r" "$op" "$target") |")
}

echo "start-up (median of $runs starts each) …" >&2
bare=$(startup_row bare)
add_row "launch → main window mapped, answering light" "$(startup_row light)" ms "bare Qt window" "$bare" "<=" 1.5
add_row "same, silent light" "$(startup_row silent)" ms "bare Qt window" "$bare" "<=" 1.5
add_row "same, no light" "$(startup_row none)" ms "bare Qt window" "$bare" "<=" 1.5

echo "memory …" >&2
bare_rss=$(memory_row "$bin/bare-window")
lumora_rss=$(memory_row "$bin/lumora")
add_row "resident memory 5 s after the window shows" "$(awk -v k="$lumora_rss" 'BEGIN{print k/1024}')" MiB \
    "bare window" "$(awk -v k="$bare_rss" 'BEGIN{print k/1024}')" "<=" 1.3

if [ -x "$bin/link_bench" ]; then
    echo "serial link …" >&2
    fresh_runtime
    "$bin/link_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
        --benchmark_format=csv >"$work/link.csv" 2>/dev/null || true
    for row in check transfer; do
        now=$(gbench_value "$work/link.csv" "link/$row/paced9600" real_time)
        floor=$(gbench_value "$work/link.csv" "link/$row/paced9600" floor_ms)
        if [ "$row" = check ]; then
            add_row "device check, light paced at 9600 baud" "$now" ms "wire floor" "$floor" "<=" 1.5
        else
            add_row "stop + program transfer, paced light" "$now" ms "wire floor" "$floor" "<=" 1.2
        fi
    done
fi

if [ -x "$bin/page_layout_bench" ]; then
    echo "page layout …" >&2
    QT_QPA_PLATFORM=offscreen "$bin/page_layout_bench" --benchmark_repetitions=7 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv >"$work/layout.csv" 2>/dev/null || true
    for align in justified left; do
        now=$(gbench_value "$work/layout.csv" "layout/component/$align" pages_per_second)
        base=$(gbench_value "$work/layout.csv" "layout/qtextdocument/$align" pages_per_second)
        add_row "page layout, $align (pages/s)" "$now" "p/s" "QTextDocument" "$base" ">=" 1
    done
fi

echo "user-interface stalls during a transfer …" >&2
bare_stall=$(stall_row bare)
for kind in ack silent; do
    now=$(stall_row "$kind")
    light=$([ "$kind" = ack ] && echo "acking" || echo "silent")
    rows+=("| longest user-interface stall during a transfer, $light light | $(fmt "$now" 1) ms | bare window's own $(fmt "$bare_stall" 1) ms | — | ≤ 16 ms | $(awk -v v="$now" 'BEGIN { if (v == "") print "—"; else print (v <= 16) ? "✓" : "✗" }') |")
done

{
    echo "| figure | now | baseline (same run) | ratio | target | met |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    echo
    echo "Medians; $(nproc) cores, $(date -u +%Y-%m-%d)."
} | tee "$results"
