#!/usr/bin/env bash
# Makes docs/monitor.png, the README's picture of the monitor: a private Xvfb server, a virtual
# meter on port 1 (`pemvora sim --port 1`), the monitor window with its port opened by a click
# on 打开串口, a few seconds of readings, then `pemvora screenshot` of the window's rectangle.
# Usage: scripts/screenshot.sh [OUTPUT.png] [SECONDS]   (defaults: docs/monitor.png, 8)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/processes.sh
output=${1:-docs/monitor.png}
seconds=${2:-8}
scripts/build.sh >/dev/null
scripts/ensure-deps.sh display
build=build

tmp=$(mktemp -d)
end_at_exit "$tmp"

start_xvfb "$tmp"

"$build/pemvora" sim --port 1 >"$tmp/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -L "$build/COM1" ] && break; sleep 0.05; done

"$build/pemvora-meter" 2>"$tmp/meter.log" &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name Pemvora | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"  # sets X, Y, WIDTH, HEIGHT
sleep 1  # the first paint

# 打开串口 is 按钮1.
read -r open_x open_y < <("$build/pemvora" click-point 按钮1)
xdotool mousemove $((X + open_x)) $((Y + open_y)) click 1
xdotool mousemove $((X + WIDTH + 20)) $((Y + HEIGHT + 20))  # no hover highlight in the picture
sleep "$seconds"

mkdir -p "$(dirname "$output")"
"$build/pemvora" screenshot "$output" --rect "$X,$Y,$WIDTH,$HEIGHT"
echo "$output: the window at $X,$Y, $WIDTH x $HEIGHT, after $seconds s of readings"
