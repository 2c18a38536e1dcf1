#!/usr/bin/env bash
# Delay from the arrival of a frame's last byte to the readout in 电阻显示框, through the monitor's
# real serial device (bench/latency_probe): idle (the runtime alone) and ticking (the whole window
# on a private Xvfb server, its clocks and chart running). FRAMES frames PERIOD_MS apart each.
# Usage: bench/latency.sh [BUILD_DIR] [FRAMES] [PERIOD_MS]   (defaults: build, 10000, 6)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/processes.sh
build=${1:-build}
frames=${2:-10000}
period=${3:-6}
probe="$build/bench/latency_probe"
[ -x "$probe" ] || { echo "build first: $probe" >&2; exit 2; }

tmp=$(mktemp -d)
export XDG_RUNTIME_DIR="$tmp/run"  # the probe links its port there; nothing else is touched
mkdir -m 700 "$XDG_RUNTIME_DIR"
end_at_exit "$tmp"

start_xvfb "$tmp"

echo "machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$probe" "$frames" "$period" floor
"$probe" "$frames" "$period" idle
"$probe" "$frames" "$period" ticking
