#!/usr/bin/env bash
# What the monitor costs against the cheapest program that could do the same job, every figure
# measured side by side in one run, so that the load of a shared machine weighs on both alike:
#   1. CPU of `pemvora log --record --stopwatch` while `pemvora sim` streams steady frames at 2400
#      baud, against bench/floor_reader (a C loop doing one blocking read() per byte on its own
#      virtual meter), both over the same SECONDS;
#   2. CPU of the window (pemvora-meter, port opened with a click on 打开串口) while streaming,
#      against the same floor in the same interval;
#   3. CPU of the window with the port open and silent (`pemvora sim --scenario silence`: frames
#      for 10 s, then a live line that sends nothing): from 15 s on, while the last readings
#      still scroll through the chart, and from 80 s on, once the chart holds only zeros;
#   4. start to first paint of the window against bench/bare_window, a bare Qt window of the same
#      size (bench/first_paint_probe, runs interleaved);
#   5. proportional memory (Pss of /proc/<pid>/smaps_rollup) 5 s after the start, and private
#      memory, of the window against the bare window, both up at once;
#   4 and 5 also for bench/captions_window, the bare window with the monitor's texts on it in
#      their faces (plain labels, nothing else): what drawing that text costs by itself;
#   6. CPU time (user + system) of the whole process `pemvora decode` of a 14 MB capture
#      (bench/make_capture) against bench/floor_decoder, which prints the same lines (checked);
#   7. the delay from a frame's last byte on the line to the readout in 电阻显示框, p50 and p99 of
#      LATENCY_FRAMES frames (10000 unless set) 6 ms apart, through the monitor's own runtime and
#      serial device (bench/latency_probe): idle (the runtime alone) and ticking (the whole window,
#      its clocks and chart running), against a blocking read() of the same bytes.
# CPU time is the sum over the process's threads of the time they ran (/proc/<pid>/task/*/schedstat,
# in ns). Rows 1 to 6 are measured RUNS times; the figures are medians, and so is the ratio (of each
# run's pair). Rows 6 and 7 run pinned (taskset) to the CPU that was idlest just before, the
# program and its floor alike, so that neither is moved between CPUs while timed. The windows run
# on a private Xvfb server (1024 x 768, no window manager); every program runs as a copy in a
# scratch folder, so the daily log and the COM links land there.
# Usage: bench/floor_cost.sh [BUILD_DIR] [SECONDS] [RUNS]   (defaults: build, 30, 3)
# Needs Xvfb, xdotool and /usr/bin/time (scripts/ensure-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/processes.sh
build=${1:-build}
seconds=${2:-30}
runs=${3:-3}
frames=${LATENCY_FRAMES:-10000}
for program in pemvora pemvora-meter bench/bare_window bench/captions_window bench/first_paint_probe \
    bench/floor_reader bench/floor_decoder bench/make_capture bench/latency_probe; do
    [ -x "$build/$program" ] || { echo "build first: $build/$program" >&2; exit 2; }
done
for tool in Xvfb xdotool /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/ensure-deps.sh" >&2; exit 2; }
done

tmp=$(mktemp -d)
bin="$tmp/bin"
mkdir "$bin"
cp "$build/pemvora" "$build/pemvora-meter" "$build"/bench/{bare_window,captions_window,first_paint_probe} \
    "$build"/bench/{floor_reader,floor_decoder,make_capture,latency_probe} "$bin/"
export XDG_RUNTIME_DIR="$tmp/run"  # Qt wants one; a private folder, so nothing else is touched
mkdir -m 700 "$XDG_RUNTIME_DIR"
end_at_exit "$tmp"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", (b > 0 ? a / b : 0) }'; }
# Nanoseconds the process's threads have run so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
share() { awk -v d="$1" -v s="$seconds" 'BEGIN { printf "%.3f\n", 100 * d / 1e9 / s }'; }
# The CPU that spent the largest part of the next half second idle.
idlest_cpu() {
    local before after
    before=$(grep '^cpu[0-9]' /proc/stat)
    sleep 0.5
    after=$(grep '^cpu[0-9]' /proc/stat)
    paste <(echo "$before") <(echo "$after") |
        awk '{ n = NF / 2; print $1, $(n + 5) - $5 }' | sort -k2 -g | tail -n1 | sed 's/^cpu//; s/ .*//'
}

# Starts a virtual meter linked as COM$1 beside the copies, scenario $2; sets $sim and $device.
start_sim() {
    rm -f "$bin/COM$1"
    "$bin/pemvora" sim --port "$1" --scenario "$2" >"$tmp/sim$1.log" 2>&1 &
    sim=$!
    pids+=("$sim")
    for _ in $(seq 200); do [ -L "$bin/COM$1" ] && break; sleep 0.05; done
    device=$(readlink -f "$bin/COM$1")
}

# The floor reader on a meter of its own: sets $floor.
start_floor() {
    start_sim 18 steady
    "$bin/floor_reader" "$device" 100000 >"$tmp/floor.out" &
    floor=$!
    pids+=("$floor")
}

# Measures processes $@ over $seconds s; prints each one's share of one core (%).
measure() {
    local before=() after=() pid
    for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
    sleep "$seconds"
    for pid in "$@"; do after+=("$(cpu_ns "$pid")"); done
    local i
    for i in "${!before[@]}"; do printf '%s ' "$(share $((after[i] - before[i])))"; done
    echo
}

stop() { kill "$@" 2>/dev/null || true; wait "$@" 2>/dev/null || true; }

echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
    "load $(cut -d' ' -f1-3 /proc/loadavg); $runs runs of $seconds s"

# ---- 1. the headless logger against the floor
for run in $(seq "$runs"); do
    start_sim 17 steady
    log_sim=$sim
    start_floor
    (cd "$bin" && exec ./pemvora log --port 17 --record --stopwatch) 2>"$tmp/log.err" &
    logger=$!
    pids+=("$logger")
    sleep 2
    grep -q "opened" "$tmp/log.err" || { cat "$tmp/log.err" >&2; echo "the logger did not open its port" >&2; exit 1; }
    read -r log_cpu floor_cpu < <(measure "$logger" "$floor")
    stop "$logger" "$floor" "$log_sim" "$sim"
    echo "$log_cpu $floor_cpu $(ratio "$log_cpu" "$floor_cpu")" >>"$tmp/row1"
    echo "  1. run $run: log $log_cpu %, floor $floor_cpu %"
done

# ---- the window's rows run on a private X server with a black root (-br)
start_xvfb "$tmp" -br

# Starts the window and clicks 打开串口 (port 1 is selected at start); sets $monitor.
start_window() {
    "$bin/pemvora-meter" 2>"$tmp/meter.log" &
    monitor=$!
    pids+=("$monitor")
    local window X Y WIDTH HEIGHT SCREEN open_x open_y
    window=$(xdotool search --sync --onlyvisible --pid "$monitor" | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    read -r open_x open_y < <("$bin/pemvora" click-point 按钮1)  # 打开串口
    sleep 1
    xdotool mousemove $((X + open_x)) $((Y + open_y)) click 1
}
port_is_open() { ls -l "/proc/$1/fd" | grep -q " -> $(readlink -f "$bin/COM1")\$"; }

# ---- 2. the window streaming, against the floor; 3. the window on a silent port
for run in $(seq "$runs"); do
    start_sim 1 steady
    window_sim=$sim
    start_floor
    start_window
    sleep 2
    port_is_open "$monitor" || { cat "$tmp/meter.log" >&2; echo "the window did not open port 1" >&2; exit 1; }
    read -r window_cpu floor_cpu < <(measure "$monitor" "$floor")
    stop "$monitor" "$floor" "$window_sim" "$sim"
    echo "$window_cpu $floor_cpu $(ratio "$window_cpu" "$floor_cpu")" >>"$tmp/row2"
    echo "  2. run $run: window streaming $window_cpu %, floor $floor_cpu %"

    start_sim 1 silence
    start_window
    started=$SECONDS
    sleep 15
    port_is_open "$monitor" || { cat "$tmp/meter.log" >&2; echo "the window did not open port 1" >&2; exit 1; }
    read -r silent_cpu < <(measure "$monitor")
    sleep $((80 - (SECONDS - started) > 0 ? 80 - (SECONDS - started) : 0))
    read -r flat_cpu < <(measure "$monitor")
    stop "$monitor" "$sim"
    echo "$silent_cpu" >>"$tmp/row3"
    echo "$flat_cpu" >>"$tmp/row3b"
    echo "  3. run $run: window silent $silent_cpu % from 15 s, $flat_cpu % from 80 s"
done

# ---- 4. start to first paint, bare window and monitor interleaved
area=$((677 * 597))
for _ in $(seq $((3 * runs))); do
    bare_ms=$("$bin/first_paint_probe" "$area" "$bin/bare_window")
    sleep 0.3
    meter_ms=$("$bin/first_paint_probe" "$area" "$bin/pemvora-meter")
    sleep 0.3
    captions_ms=$("$bin/first_paint_probe" "$area" "$bin/captions_window")
    sleep 0.3
    echo "$meter_ms $bare_ms $(ratio "$meter_ms" "$bare_ms")" >>"$tmp/row4"
    echo "$captions_ms $bare_ms $(ratio "$captions_ms" "$bare_ms")" >>"$tmp/row4c"
done
echo "  4. first paint (monitor, bare, ratio): $(tr '\n' ';' <"$tmp/row4")"
echo "     first paint (captions, bare, ratio): $(tr '\n' ';' <"$tmp/row4c")"

# ---- 5. memory 5 s after the start, both windows up at once
kib() { awk -v k="$1" '/^(Pss|Private_Clean|Private_Dirty):/ { s[$1] = $2 } END {
    print k == "pss" ? s["Pss:"] : s["Private_Clean:"] + s["Private_Dirty:"] }' "/proc/$2/smaps_rollup"; }
for run in $(seq "$runs"); do
    "$bin/bare_window" & bare=$!
    pids+=("$bare")
    "$bin/pemvora-meter" 2>/dev/null & monitor=$!
    pids+=("$monitor")
    sleep 5
    echo "$(kib pss "$monitor") $(kib pss "$bare") $(kib private "$monitor") $(kib private "$bare")" >>"$tmp/row5"
    stop "$monitor" "$bare"
    # The captions window beside a bare window of its own, as the monitor was.
    "$bin/bare_window" & bare=$!
    pids+=("$bare")
    "$bin/captions_window" & captions=$!
    pids+=("$captions")
    sleep 5
    echo "$(kib pss "$captions") $(kib pss "$bare") $(kib private "$captions") $(kib private "$bare")" >>"$tmp/row5c"
    stop "$captions" "$bare"
done

# ---- 6. decoding a capture, whole process
"$bin/make_capture" 1000000 >"$tmp/capture.bin"
capture_mb=$(awk -v b="$(stat -c %s "$tmp/capture.bin")" 'BEGIN { printf "%.1f", b / 1e6 }')
"$bin/pemvora" decode "$tmp/capture.bin" >"$tmp/decoded.pemvora"
"$bin/floor_decoder" "$tmp/capture.bin" >"$tmp/decoded.floor"
cmp -s "$tmp/decoded.pemvora" "$tmp/decoded.floor" ||
    { echo "the floor decoder does not print what pemvora decode prints" >&2; exit 1; }
cpu=$(idlest_cpu)
cpu_s() { /usr/bin/time -f '%U %S' -o "$tmp/time" taskset -c "$cpu" "$@" >/dev/null && awk '{ print $1 + $2 }' "$tmp/time"; }
for _ in $(seq "$runs"); do
    decode_s=$(cpu_s "$bin/pemvora" decode "$tmp/capture.bin")
    floor_s=$(cpu_s "$bin/floor_decoder" "$tmp/capture.bin")
    echo "$decode_s $floor_s $(ratio "$decode_s" "$floor_s")" >>"$tmp/row6"
done
echo "  6. decode (pemvora, floor, ratio) on CPU $cpu: $(tr '\n' ';' <"$tmp/row6")"

# ---- 7. byte to box: p50 and p99 in microseconds
cpu=$(idlest_cpu)
for mode in floor idle ticking; do
    (cd "$bin" && taskset -c "$cpu" ./latency_probe "$frames" 6 "$mode") | tee -a "$tmp/row7"
done
latency() { awk -v m="$1" -v q="$2" '$1 == m { for (i = 1; i < NF; ++i) if ($i == q) { v = $(i + 1); sub(/,/, "", v); print v } }' "$tmp/row7"; }

# ---- the table: medians of the runs
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
met() { awk -v r="$1" -v g="$2" 'BEGIN { print r <= g ? "yes" : "no" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo
printf '%-58s %9s %9s %7s %9s %s\n' "figure (median of $runs; latency: $frames frames)" "pemvora" "floor" "ratio" "goal" "met"
row() { printf '%-58s %9s %9s %7s %9s %s\n' "$@"; }
r1=$(col "$tmp/row1" 3)
row "1. log --record --stopwatch, streaming (% of a core)" "$(col "$tmp/row1" 1)" "$(col "$tmp/row1" 2)" "$r1" "1.5 x" "$(met "$r1" 1.5)"
r2=$(col "$tmp/row2" 3)
row "2. window, streaming (% of a core)" "$(col "$tmp/row2" 1)" "$(col "$tmp/row2" 2)" "$r2" "3 x" "$(met "$r2" 3)"
s3=$(col "$tmp/row3" 1)
row "3. window, port silent, from 15 s (% of a core)" "$s3" "-" "-" "0.05 %" "$(met "$s3" 0.05)"
s3b=$(col "$tmp/row3b" 1)
row "   the same from 80 s, the chart all zeros (% of a core)" "$s3b" "-" "-" "0.05 %" "$(met "$s3b" 0.05)"
r4=$(col "$tmp/row4" 3)
row "4. start to first paint (ms; floor: bare window)" "$(col "$tmp/row4" 1)" "$(col "$tmp/row4" 2)" "$r4" "1.5 x" "$(met "$r4" 1.5)"
# 4c and 5c: the captions window in the pemvora column, the text alone.
r4c=$(col "$tmp/row4c" 3)
row "4c. the captions window's first paint (ms)" "$(col "$tmp/row4c" 1)" "$(col "$tmp/row4c" 2)" "$r4c" "" ""
awk '{ print $1 / $2, $3 / $4 }' "$tmp/row5" >"$tmp/row5.ratio"
r5=$(printf '%.2f' "$(col "$tmp/row5.ratio" 1)")
row "5. Pss after 5 s (MiB; floor: bare window)" "$(mib "$(col "$tmp/row5" 1)")" "$(mib "$(col "$tmp/row5" 2)")" "$r5" "1.5 x" "$(met "$r5" 1.5)"
row "   private memory after 5 s (MiB)" "$(mib "$(col "$tmp/row5" 3)")" "$(mib "$(col "$tmp/row5" 4)")" \
    "$(printf '%.2f' "$(col "$tmp/row5.ratio" 2)")" "" ""
awk '{ print $1 / $2, $3 / $4 }' "$tmp/row5c" >"$tmp/row5c.ratio"
row "5c. the captions window's Pss after 5 s (MiB)" "$(mib "$(col "$tmp/row5c" 1)")" "$(mib "$(col "$tmp/row5c" 2)")" \
    "$(printf '%.2f' "$(col "$tmp/row5c.ratio" 1)")" "" ""
row "    its private memory (MiB)" "$(mib "$(col "$tmp/row5c" 3)")" "$(mib "$(col "$tmp/row5c" 4)")" \
    "$(printf '%.2f' "$(col "$tmp/row5c.ratio" 2)")" "" ""
r6=$(col "$tmp/row6" 3)
row "6. decode of a $capture_mb MB capture (CPU s, whole process)" "$(col "$tmp/row6" 1)" "$(col "$tmp/row6" 2)" "$r6" "3 x" "$(met "$r6" 3)"
for mode in idle ticking; do
    for q in p50 p99; do
        goal=""
        ok=""
        if [ "$q" = p99 ]; then
            goal="1000 us"
            ok=$(met "$(latency "$mode" "$q")" 1000)
        fi
        row "7. byte to 电阻显示框, $mode, $q (us)" "$(latency "$mode" "$q")" "$(latency floor "$q")" \
            "$(ratio "$(latency "$mode" "$q")" "$(latency floor "$q")")" "$goal" "$ok"
    done
done
