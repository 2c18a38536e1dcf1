#!/usr/bin/env bash
# What the monitor costs against the cheapest programs that could do the same job, every figure
# measured side by side in one run, so that the load of a shared machine weighs on all alike.
# Each row is set against its strongest yardstick (ratio and goal); the older, weaker floors run
# in the same run and stand in the last column:
#   1. CPU of `pemvora log --record --stopwatch` while `pemvora sim` streams steady frames at 2400
#      baud, against bench/frame_reader (C: woken once a frame by VMIN, writes the four texts to a
#      file once a second) and bench/floor_reader (C: one blocking read() per byte), each on a
#      virtual meter of its own, over the same SECONDS;
#   2. CPU of the window (pemvora-meter, port opened with a click on 打开串口) while streaming,
#      against bench/minimal_window (Qt: the four boxes and a QPainter chart, woken once a frame)
#      on a meter of its own, in the same interval;
#   3. CPU of the window and the minimal window with their ports open and silent (`pemvora sim
#      --scenario silence`: frames for 10 s, then a live line that sends nothing): from 15 s on,
#      while the last readings still scroll through the chart, and from 80 s on, once the chart
#      holds only zeros;
#   4. start to first paint of the window against the minimal window (bench/first_paint_probe,
#      runs interleaved), and of bench/bare_window (nothing inside) and bench/captions_window (the
#      bare window with the monitor's texts in their faces: what that text costs by itself);
#   5. proportional memory (Pss of /proc/<pid>/smaps_rollup) 5 s after the start, and private
#      memory, of the window, and of the captions window, each beside a minimal window up at once;
#   6. CPU time (user + system) of the whole process `pemvora decode` of a 42 MB capture
#      (bench/make_capture) against bench/minimal_decoder (C, the least work) and
#      bench/floor_decoder (C, snprintf), which print the same lines (checked with cmp);
#   7. the delay from a frame's last byte on the line to the readout in 电阻显示框, p50 and p99 of
#      LATENCY_FRAMES frames (10000 unless set) 6 ms apart, through the monitor's own runtime and
#      serial device (bench/latency_probe): idle (the runtime alone) and ticking (the whole window,
#      its clocks and chart running), against a blocking read() of the same bytes.
# CPU time is the sum over the process's threads of the time they ran (/proc/<pid>/task/*/schedstat,
# in ns). Rows 1 to 6 are measured RUNS times; the figures are medians, and so is the ratio (of each
# run's pair), with the lowest and highest ratio beside it. Rows 6 and 7 run pinned (taskset) to
# the CPU that was idlest just before, the program and its yardsticks alike. PIN_CPUS (a taskset
# list, such as 12-14) pins every process of rows 1 to 5 to those CPUs, for a shared machine. The
# windows run on a private Xvfb server (1024 x 768, no window manager); every program runs as a
# copy in a scratch folder, so the daily log and the COM links land there.
# Usage: bench/floor_cost.sh [BUILD_DIR] [SECONDS] [RUNS]   (defaults: build, 30, 3)
# ROWS (such as "3 4 5") runs only those rows and prints only theirs (default: all).
# Needs Xvfb, xdotool and /usr/bin/time (scripts/ensure-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/processes.sh
build=${1:-build}
seconds=${2:-30}
runs=${3:-3}
frames=${LATENCY_FRAMES:-10000}
rows=" ${ROWS:-1 2 3 4 5 6 7} "
wanted() { [[ "$rows" == *" $1 "* ]]; }
for program in pemvora pemvora-meter bench/bare_window bench/captions_window bench/minimal_window \
    bench/first_paint_probe bench/floor_reader bench/frame_reader bench/floor_decoder \
    bench/minimal_decoder bench/make_capture bench/latency_probe; do
    [ -x "$build/$program" ] || { echo "build first: $build/$program" >&2; exit 2; }
done
for tool in Xvfb xdotool /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/ensure-deps.sh" >&2; exit 2; }
done

tmp=$(mktemp -d)
bin="$tmp/bin"
mkdir "$bin"
cp "$build/pemvora" "$build/pemvora-meter" \
    "$build"/bench/{bare_window,captions_window,minimal_window,first_paint_probe} \
    "$build"/bench/{floor_reader,frame_reader,floor_decoder,minimal_decoder,make_capture} \
    "$build"/bench/latency_probe "$bin/"
# The window's own faces, where it looks for them beside itself.
cp -r "$build/fonts" "$bin/"
export XDG_RUNTIME_DIR="$tmp/run"  # Qt wants one; a private folder, so nothing else is touched
mkdir -m 700 "$XDG_RUNTIME_DIR"
end_at_exit "$tmp"
# Rows 1 to 5 on PIN_CPUS when set: `"${pin[@]}" COMMAND...` runs COMMAND there.
pin=()
[ -z "${PIN_CPUS:-}" ] || pin=(taskset -c "$PIN_CPUS")

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", (b > 0 ? a / b : 0) }'; }
# "lowest-highest" of column $2 of file $1.
spread() { awk -v c="$2" 'NR == 1 || $c < lo { lo = $c } NR == 1 || $c > hi { hi = $c }
    END { printf "%.2f-%.2f\n", lo, hi }' "$1"; }
# Nanoseconds the process's threads have run so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
share() { awk -v d="$1" -v s="$seconds" 'BEGIN { printf "%.4f\n", 100 * d / 1e9 / s }'; }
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
    "${pin[@]}" "$bin/pemvora" sim --port "$1" --scenario "$2" >"$tmp/sim$1.log" 2>&1 &
    sim=$!
    pids+=("$sim")
    for _ in $(seq 200); do [ -L "$bin/COM$1" ] && break; sleep 0.05; done
    device=$(readlink -f "$bin/COM$1")
}

# The readers on meters of their own: the per-byte floor ($floor) and the per-frame reader
# ($reader), which writes its texts into the scratch folder once a second.
start_floor() {
    start_sim 18 steady
    "${pin[@]}" "$bin/floor_reader" "$device" 100000 >"$tmp/floor.out" &
    floor=$!
    pids+=("$floor")
}
start_reader() {
    start_sim 19 steady
    "${pin[@]}" "$bin/frame_reader" "$device" "$tmp/reader.txt" >"$tmp/reader.out" &
    reader=$!
    pids+=("$reader")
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

# ---- 1. the headless logger against the per-frame reader and the per-byte floor
wanted 1 && for run in $(seq "$runs"); do
    start_sim 17 steady
    log_sim=$sim
    start_floor
    floor_sim=$sim
    start_reader
    (cd "$bin" && exec "${pin[@]}" ./pemvora log --port 17 --record --stopwatch) 2>"$tmp/log.err" &
    logger=$!
    pids+=("$logger")
    sleep 2
    grep -q "opened" "$tmp/log.err" || { cat "$tmp/log.err" >&2; echo "the logger did not open its port" >&2; exit 1; }
    read -r log_cpu reader_cpu floor_cpu < <(measure "$logger" "$reader" "$floor")
    stop "$logger" "$reader" "$floor" "$log_sim" "$floor_sim" "$sim"
    echo "$log_cpu $reader_cpu $(ratio "$log_cpu" "$reader_cpu") $floor_cpu $(ratio "$log_cpu" "$floor_cpu")" >>"$tmp/row1"
    echo "  1. run $run: log $log_cpu %, frame reader $reader_cpu %, byte reader $floor_cpu %"
done

# ---- the window's rows run on a private X server with a black root (-br); the minimal window
# streams on a second one, so that neither covers the other, nor the button the script clicks.
mkdir "$tmp/x2"
start_xvfb "$tmp/x2" -br
minimal_display=$DISPLAY
start_xvfb "$tmp" -br

# Starts the window and clicks 打开串口 (port 1 is selected at start); sets $monitor.
start_window() {
    "${pin[@]}" "$bin/pemvora-meter" 2>"$tmp/meter.log" &
    monitor=$!
    pids+=("$monitor")
    local window X Y WIDTH HEIGHT SCREEN open_x open_y
    window=$(xdotool search --sync --onlyvisible --pid "$monitor" | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    read -r open_x open_y < <("$bin/pemvora" click-point 按钮1)  # 打开串口
    sleep 1
    xdotool mousemove $((X + open_x)) $((Y + open_y)) click 1
}
# Starts the minimal window on a meter of its own on port 20, scenario $1; sets $minimal.
start_minimal() {
    start_sim 20 "$1"
    minimal_sim=$sim
    DISPLAY=$minimal_display "${pin[@]}" "$bin/minimal_window" "$device" 2>"$tmp/minimal.log" &
    minimal=$!
    pids+=("$minimal")
}
port_is_open() { ls -l "/proc/$1/fd" | grep -q " -> $(readlink -f "$bin/COM1")\$"; }

# ---- 2. the window streaming, against the minimal window; 3. both on a silent port
for run in $(seq "$runs"); do
    wanted 2 || wanted 3 || break
    if wanted 2; then
        start_sim 1 steady
        window_sim=$sim
        start_minimal steady
        start_floor
        start_window
        sleep 2
        port_is_open "$monitor" || { cat "$tmp/meter.log" >&2; echo "the window did not open port 1" >&2; exit 1; }
        read -r window_cpu minimal_cpu floor_cpu < <(measure "$monitor" "$minimal" "$floor")
        stop "$monitor" "$minimal" "$floor" "$window_sim" "$minimal_sim" "$sim"
        echo "$window_cpu $minimal_cpu $(ratio "$window_cpu" "$minimal_cpu") $floor_cpu $(ratio "$window_cpu" "$floor_cpu")" >>"$tmp/row2"
        echo "  2. run $run: window streaming $window_cpu %, minimal window $minimal_cpu %, byte reader $floor_cpu %"
    fi

    wanted 3 || continue
    start_sim 1 silence
    window_sim=$sim
    start_minimal silence
    start_window
    started=$SECONDS
    sleep 15
    port_is_open "$monitor" || { cat "$tmp/meter.log" >&2; echo "the window did not open port 1" >&2; exit 1; }
    read -r silent_cpu minimal_silent_cpu < <(measure "$monitor" "$minimal")
    sleep $((80 - (SECONDS - started) > 0 ? 80 - (SECONDS - started) : 0))
    read -r flat_cpu minimal_flat_cpu < <(measure "$monitor" "$minimal")
    stop "$monitor" "$minimal" "$window_sim" "$minimal_sim"
    echo "$silent_cpu $minimal_silent_cpu $(ratio "$silent_cpu" "$minimal_silent_cpu")" >>"$tmp/row3"
    echo "$flat_cpu $minimal_flat_cpu $(ratio "$flat_cpu" "$minimal_flat_cpu")" >>"$tmp/row3b"
    echo "  3. run $run: window silent $silent_cpu % from 15 s, $flat_cpu % from 80 s;" \
        "minimal window $minimal_silent_cpu %, $minimal_flat_cpu %"
done

# ---- 4. start to first paint, the four windows interleaved
area=$((677 * 597))
paint_ms() { "${pin[@]}" "$bin/first_paint_probe" "$area" "$bin/$1"; }
wanted 4 && for _ in $(seq $((3 * runs))); do
    minimal_ms=$(paint_ms minimal_window)
    sleep 0.3
    meter_ms=$(paint_ms pemvora-meter)
    sleep 0.3
    captions_ms=$(paint_ms captions_window)
    sleep 0.3
    bare_ms=$(paint_ms bare_window)
    sleep 0.3
    echo "$meter_ms $minimal_ms $(ratio "$meter_ms" "$minimal_ms") $bare_ms $(ratio "$meter_ms" "$bare_ms")" >>"$tmp/row4"
    echo "$captions_ms $minimal_ms $(ratio "$captions_ms" "$minimal_ms") $bare_ms $(ratio "$captions_ms" "$bare_ms")" >>"$tmp/row4c"
done
if wanted 4; then
    echo "  4. first paint (monitor, minimal, ratio, bare, ratio): $(tr '\n' ';' <"$tmp/row4")"
    echo "     first paint (captions, minimal, ratio, bare, ratio): $(tr '\n' ';' <"$tmp/row4c")"
fi

# ---- 5. memory 5 s after the start, each window beside a minimal window up at once
kib() { awk -v k="$1" '/^(Pss|Private_Clean|Private_Dirty):/ { s[$1] = $2 } END {
    print k == "pss" ? s["Pss:"] : s["Private_Clean:"] + s["Private_Dirty:"] }' "/proc/$2/smaps_rollup"; }
# Prints Pss and private memory (KiB) of $1 and of a minimal window started beside it.
memory_beside_minimal() {
    "${pin[@]}" "$bin/minimal_window" 2>/dev/null & minimal=$!
    pids+=("$minimal")
    "${pin[@]}" "$bin/$1" 2>/dev/null & window=$!
    pids+=("$window")
    sleep 5
    echo "$(kib pss "$window") $(kib pss "$minimal") $(kib private "$window") $(kib private "$minimal")"
    stop "$window" "$minimal"
}
wanted 5 && for run in $(seq "$runs"); do
    memory_beside_minimal pemvora-meter >>"$tmp/row5"
    memory_beside_minimal captions_window >>"$tmp/row5c"
    memory_beside_minimal bare_window >>"$tmp/row5b"
done

# ---- 6. decoding a capture, whole process
if wanted 6; then
# 3 million frames (42 MB): /usr/bin/time counts in 10 ms, a few per cent of the shortest run.
"$bin/make_capture" 3000000 >"$tmp/capture.bin"
capture_mb=$(awk -v b="$(stat -c %s "$tmp/capture.bin")" 'BEGIN { printf "%.1f", b / 1e6 }')
"$bin/pemvora" decode "$tmp/capture.bin" >"$tmp/decoded.pemvora"
for decoder in minimal_decoder floor_decoder; do
    "$bin/$decoder" "$tmp/capture.bin" >"$tmp/decoded.$decoder"
    cmp -s "$tmp/decoded.pemvora" "$tmp/decoded.$decoder" ||
        { echo "bench/$decoder does not print what pemvora decode prints" >&2; exit 1; }
done
cpu=$(idlest_cpu)
cpu_s() { /usr/bin/time -f '%U %S' -o "$tmp/time" taskset -c "$cpu" "$@" >/dev/null && awk '{ print $1 + $2 }' "$tmp/time"; }
for _ in $(seq "$runs"); do
    decode_s=$(cpu_s "$bin/pemvora" decode "$tmp/capture.bin")
    minimal_s=$(cpu_s "$bin/minimal_decoder" "$tmp/capture.bin")
    floor_s=$(cpu_s "$bin/floor_decoder" "$tmp/capture.bin")
    echo "$decode_s $minimal_s $(ratio "$decode_s" "$minimal_s") $floor_s $(ratio "$decode_s" "$floor_s")" >>"$tmp/row6"
done
echo "  6. decode (pemvora, minimal, ratio, floor, ratio) on CPU $cpu: $(tr '\n' ';' <"$tmp/row6")"
fi

# ---- 7. byte to box: p50 and p99 in microseconds
if wanted 7; then
    cpu=$(idlest_cpu)
    for mode in floor idle ticking; do
        (cd "$bin" && taskset -c "$cpu" ./latency_probe "$frames" 6 "$mode") | tee -a "$tmp/row7"
    done
fi
latency() { awk -v m="$1" -v q="$2" '$1 == m { for (i = 1; i < NF; ++i) if ($i == q) { v = $(i + 1); sub(/,/, "", v); print v } }' "$tmp/row7"; }

# ---- the table: medians of the runs
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
met() { awk -v r="$1" -v g="$2" 'BEGIN { print r <= g ? "yes" : "no" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo
echo "yardsticks: 1 frame_reader, 2-5 minimal_window, 6 minimal_decoder, 7 a blocking read();" \
    "older floor: 1-2 floor_reader, 4-5 bare_window, 6 floor_decoder"
printf '%-56s %9s %9s %6s %10s %5s %4s  %s\n' "figure (median of $runs; latency: $frames frames)" \
    "pemvora" "yardstick" "ratio" "spread" "goal" "met" "older floor (ratio)"
row() { printf '%-56s %9s %9s %6s %10s %5s %4s  %s\n' "$@"; }
# row_of FILE TITLE GOAL [SCALE]: a row from FILE's columns (pemvora, yardstick, ratio[, floor, ratio]).
row_of() {
    [ -s "$1" ] || return 0  # a row not run
    local r older=""
    r=$(col "$1" 3)
    if [ "$(awk 'NR == 1 { print NF }' "$1")" -ge 5 ]; then
        older="$(col "$1" 4) ($(col "$1" 5))"
    fi
    row "$2" "$(col "$1" 1)" "$(col "$1" 2)" "$r" "$(spread "$1" 3)" "${3:+$3 x}" "${3:+$(met "$r" "$3")}" \
        "$older"
}
row_of "$tmp/row1" "1. log --record --stopwatch, streaming (% of a core)" 1.2
row_of "$tmp/row2" "2. window, streaming (% of a core)" 1.2
row_of "$tmp/row3" "3. window, port silent, from 15 s (% of a core)" 1.5
row_of "$tmp/row3b" "   the same from 80 s, the chart all zeros" 1.5
row_of "$tmp/row4" "4. start to first paint (ms)" 1.2
row_of "$tmp/row4c" "4c. the captions window's first paint (ms)" ""
# Memory: MiB, the ratio of each run's pair.
memory_row() {
    [ -s "$1" ] || return 0
    awk '{ print $1 / $2, $3 / $4 }' "$1" >"$1.ratio"
    local r
    r=$(printf '%.2f' "$(col "$1.ratio" 1)")
    row "$2" "$(mib "$(col "$1" 1)")" "$(mib "$(col "$1" 2)")" "$r" "$(spread "$1.ratio" 1)" \
        "${3:+$3 x}" "${3:+$(met "$r" "$3")}" ""
    row "   private memory (MiB)" "$(mib "$(col "$1" 3)")" "$(mib "$(col "$1" 4)")" \
        "$(printf '%.2f' "$(col "$1.ratio" 2)")" "$(spread "$1.ratio" 2)" "" "" ""
}
memory_row "$tmp/row5" "5. Pss after 5 s (MiB)" 1.3
memory_row "$tmp/row5c" "5c. the captions window's Pss after 5 s (MiB)" ""
memory_row "$tmp/row5b" "5b. the bare window's Pss after 5 s (MiB)" ""
row_of "$tmp/row6" "6. decode of a ${capture_mb:-} MB capture (CPU s, whole process)" 3
for mode in idle ticking; do
    wanted 7 || break
    for q in p50 p99; do
        goal=""
        ok=""
        if [ "$q" = p99 ]; then
            goal="1000 us"
            ok=$(met "$(latency "$mode" "$q")" 1000)
        fi
        row "7. byte to 电阻显示框, $mode, $q (us)" "$(latency "$mode" "$q")" "$(latency floor "$q")" \
            "$(ratio "$(latency "$mode" "$q")" "$(latency floor "$q")")" "" "$goal" "$ok" ""
    done
done
