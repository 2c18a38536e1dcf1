#!/usr/bin/env bash
# CPU time of a process that holds the meter's serial port open:
#   1. while `pemvora sim` sends steady frames at 2400 baud 8N1 (the normal case);
#   2. after the far end of the pseudo-terminal has closed (device lost), with the monitor's
#      QtSerialDevice, which closes the port at the first error;
#   3. the same dead line held by a bare QSerialPort that ignores its errors, for comparison.
# Usage: bench/serial_cpu.sh [BUILD_DIR] [SECONDS]   (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-10}
pemvora="$build/pemvora"
hold="$build/bench/serial_hold_bench"
port=19
link="$build/COM$port"
[ -x "$pemvora" ] && [ -x "$hold" ] || { echo "build first: $pemvora and $hold" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true' EXIT

# Starts the virtual meter for $1 seconds, waits for its link and sets $device.
start_sim() {
    "$pemvora" sim --port "$port" --for "$1" >"$tmp/sim.out" &
    sim=$!
    for _ in $(seq 100); do [ -L "$link" ] && break; sleep 0.02; done
    device=$(readlink -f "$link")
}

# Runs the holder under /usr/bin/time -v; prints its own line and the CPU time.
measure() {
    local name=$1; shift
    /usr/bin/time -v "$@" >"$tmp/out" 2>"$tmp/time"
    local user sys
    user=$(awk -F': ' '/User time/ {print $2}' "$tmp/time")
    sys=$(awk -F': ' '/System time/ {print $2}' "$tmp/time")
    awk -v n="$name" -v u="$user" -v s="$sys" -v t="$seconds" 'BEGIN {
        printf "%-34s user %6.2f s  sys %6.2f s  = %5.1f %% of one core over %s s\n",
               n, u, s, 100 * (u + s) / t, t }'
    sed 's/^/    /' "$tmp/out"
}

echo "== receiving at 2400 baud"
start_sim $((seconds + 2))
measure "monitor, receiving" "$hold" "$device" "$seconds"
wait "$sim"; sim=

echo "== far end closed after 1 s"
start_sim 1
measure "monitor, device lost" "$hold" "$device" "$seconds"
wait "$sim"; sim=
start_sim 1
measure "bare QSerialPort, device lost" "$hold" "$device" "$seconds" --naive
wait "$sim"; sim=
