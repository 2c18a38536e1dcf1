#!/usr/bin/env bash
# The monitor's cost, measured on whole processes under a private Xvfb server:
#   a. start to first paint of pemvora-meter and of a bare Qt window of the same size
#      (bench/bare_window), from the spawn until the window shows painted on the screen
#      (bench/first_paint_probe looks at it every 0.5 ms); median of RUNS runs each, and ratio;
#   b. peak memory (maximum resident set, /usr/bin/time -v) of each after 5 s, and ratio;
#   c. the CPU share of one core of pemvora-meter over SECONDS s with its port opened (a click on
#      打开串口): while `pemvora sim` streams steady frames at 2400 baud, and while the port is
#      open and silent (`pemvora sim --scenario silence`: frames for 10 s, then a live line that
#      sends nothing; measured from 15 s on), from utime + stime in /proc/<pid>/stat.
# Usage: bench/window_cost.sh [BUILD_DIR] [SECONDS] [RUNS]   (defaults: build, 60, 7)
# Build a release first: cmake --preset default && cmake --build --preset default
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/processes.sh
build=${1:-build}
seconds=${2:-60}
runs=${3:-7}
meter="$build/pemvora-meter"
bare="$build/bench/bare_window"
probe="$build/bench/first_paint_probe"
pemvora="$build/pemvora"
for program in "$meter" "$bare" "$probe" "$pemvora"; do
    [ -x "$program" ] || { echo "build first: $program" >&2; exit 2; }
done
area=$((677 * 597))
export XDG_RUNTIME_DIR
tick=$(getconf CLK_TCK)

tmp=$(mktemp -d)
XDG_RUNTIME_DIR="$tmp/run"  # Qt wants one; a private folder, so nothing else is touched
mkdir -m 700 "$XDG_RUNTIME_DIR"
end_at_exit "$tmp"

# A private server with a black root (-br), on a display it picks itself.
start_xvfb "$tmp" -br

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "== a. start to first paint, median of $runs runs"
for program in "$bare" "$meter"; do
    for _ in $(seq "$runs"); do
        "$probe" "$area" "$program"
        sleep 0.3
    done >"$tmp/paint.$(basename "$program")"
done
bare_ms=$(median <"$tmp/paint.bare_window")
meter_ms=$(median <"$tmp/paint.pemvora-meter")
printf '%-14s %7.1f ms   (runs: %s)\n' "bare window" "$bare_ms" "$(tr '\n' ' ' <"$tmp/paint.bare_window")"
printf '%-14s %7.1f ms   (runs: %s)\n' "pemvora-meter" "$meter_ms" "$(tr '\n' ' ' <"$tmp/paint.pemvora-meter")"
awk -v m="$meter_ms" -v b="$bare_ms" 'BEGIN { printf "ratio          %7.2f\n", m / b }'

echo "== b. peak memory after 5 s"
peak_kb() {
    /usr/bin/time -v "$1" 2>"$tmp/time" &
    local timer=$!
    sleep 5
    pkill -TERM -P "$timer" 2>/dev/null || true  # the program, the child of time
    wait "$timer" 2>/dev/null || true
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$tmp/time"
}
bare_kb=$(peak_kb "$bare")
meter_kb=$(peak_kb "$meter")
printf '%-14s %7.1f MiB\n' "bare window" "$(awk -v k="$bare_kb" 'BEGIN { print k / 1024 }')"
printf '%-14s %7.1f MiB\n' "pemvora-meter" "$(awk -v k="$meter_kb" 'BEGIN { print k / 1024 }')"
awk -v m="$meter_kb" -v b="$bare_kb" 'BEGIN { printf "ratio          %7.2f\n", m / b }'

# CPU ticks (user + system) of a process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Starts the virtual meter on port 1 with scenario $1 and the monitor, opens the port, waits
# $2 s, then prints the monitor's share of one core over $seconds s.
cpu_share() {
    "$pemvora" sim --port 1 --scenario "$1" >"$tmp/sim.log" 2>&1 &
    local sim=$!
    pids+=("$sim")
    for _ in $(seq 100); do [ -L "$build/COM1" ] && break; sleep 0.05; done
    "$meter" 2>"$tmp/meter.log" &
    local monitor=$!
    pids+=("$monitor")
    local window X Y WIDTH HEIGHT open_x open_y
    window=$(xdotool search --sync --onlyvisible --name Pemvora | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    read -r open_x open_y < <("$pemvora" click-point 按钮1)  # 打开串口
    sleep 1
    xdotool mousemove $((X + open_x)) $((Y + open_y)) click 1
    sleep "$2"
    if ! ls -l "/proc/$monitor/fd" | grep -q " -> $(readlink -f "$build/COM1")\$"; then
        echo "the monitor did not open port 1" >&2
        exit 1
    fi
    local before after
    before=$(cpu_ticks "$monitor")
    sleep "$seconds"
    after=$(cpu_ticks "$monitor")
    kill "$monitor" "$sim" 2>/dev/null || true
    wait "$monitor" "$sim" 2>/dev/null || true
    awk -v d=$((after - before)) -v t="$tick" -v s="$seconds" \
        'BEGIN { printf "%5.2f %% of one core (%d ticks of 1/%d s in %d s)\n", 100 * d / t / s, d, t, s }'
}
echo "== c. CPU of pemvora-meter with the port open, over $seconds s"
printf '%-28s %s\n' "streaming at 2400 baud" "$(cpu_share steady 2)"
printf '%-28s %s\n' "open and silent" "$(cpu_share silence 15)"
