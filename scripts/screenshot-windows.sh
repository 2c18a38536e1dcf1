#!/usr/bin/env bash
# Makes docs/monitor-windows.png, the README's picture of pemvora-meter.exe under wine, the way
# scripts/screenshot.sh makes the Linux one: a fresh wine prefix on a private Xvfb with the
# window's faces mapped (scripts/wine-prefix.sh, scripts/wine-display.sh), a virtual meter
# (`pemvora sim`) whose pseudo-terminal the prefix maps as COM17 (never COM1-COM4 under wine,
# which are this machine's own lines), the window with port 17 picked in its list and opened by
# a click on 打开串口, a few seconds of readings, then `pemvora screenshot` of the window's
# rectangle. Needs the default build (build/pemvora) and the Windows one
# (build-windows/pemvora-meter.exe).
# Usage: scripts/screenshot-windows.sh [OUTPUT.png] [SECONDS]
#        (defaults: docs/monitor-windows.png, 8)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} != --in-prefix ]]; then
    exec scripts/wine-prefix.sh scripts/wine-display.sh "$0" --in-prefix "$@"
fi
shift
source scripts/wine-lib.sh
output=${1:-docs/monitor-windows.png}
seconds=${2:-8}
readonly port=17
for program in build/pemvora build-windows/pemvora-meter.exe; do
    [[ -f $program ]] || {
        echo "no $program: cmake --build --preset default, cmake --build --preset windows" >&2
        exit 1
    }
done
fail() {
    echo "$1" >&2
    exit 1
}
# stop PID: ends a process of this script's, if it still runs.
stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

work=$(mktemp -d)
at_exit rm -rf "$work"
# Copies, so that the meter's link and the window's files go into the scratch folder.
cp build/pemvora "$work/pemvora"
mkdir "$work/windows"
cp build-windows/pemvora-meter.exe "$work/windows/"

"$work/pemvora" sim --port "$port" >"$work/sim.log" 2>&1 &
sim=$!
# The virtual meter is ended last, once the prefix's wine server has gone: a server that still
# held the line would be hung up on, and list all its objects.
end_meter() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    stop "$1"
}
at_exit end_meter "$sim"
for _ in $(seq 100); do [[ -L $work/COM$port ]] && break; sleep 0.05; done
[[ -L $work/COM$port ]] || fail "pemvora sim made no COM$port: $(cat "$work/sim.log")"
ln -sfn "$(readlink -f "$work/COM$port")" "$WINEPREFIX/dosdevices/com$port"

live=$work/live.txt
wine "$work/windows/pemvora-meter.exe" --dump-layout-live "$(winepath -w "$live")" \
    2>"$work/meter.log" &
meter=$!
at_exit stop "$meter"
window=$(timeout 120 xdotool search --sync --name Pemvora) ||
    fail "the window did not appear within 120 s: $(cat "$work/meter.log")"
window=${window%%$'\n'*}
eval "$(xdotool getwindowgeometry --shell "$window")" # sets X, Y, WIDTH, HEIGHT

# text_of CONTROL: its text as the window holds it now (--dump-layout-live): that of the
# topmost shown row whose rectangle holds the control's click point.
text_of() {
    local x y
    read -r x y < <("$work/pemvora" click-point "$1")
    awk -F'\t' -v x="$x" -v y="$y" '$4 == "shown" {
        split($3, r, " ");
        if (x >= r[1] && x < r[1] + r[3] && y >= r[2] && y < r[2] + r[4]) { print $11; exit }
    }' "$live" 2>/dev/null || true
}
port_shown() { text_of 串口号; }
shows() { [[ $(text_of 电压显示框) == 12.345 ]]; }
# wait_until COMMAND...: true once the command succeeds, within 10 s.
wait_until() {
    for _ in $(seq 50); do "$@" && return 0; sleep 0.2; done
    return 1
}
click() {
    read -r x y < <("$work/pemvora" click-point "$1")
    xdotool mousemove --window "$window" "$x" "$y" click 1
}
wait_until test -s "$live" || fail "no layout from the window: $(cat "$work/meter.log")"

# The list drops at the click; the arrow keys walk it from the port it shows to ours, Enter takes
# it. Nothing is opened until 打开串口, which is pressed only once the list shows our port.
for _ in 1 2 3; do
    shown=$(port_shown)
    click 串口号
    sleep 0.5
    # Without a window manager xdotool finds no focus of its own to name, and says so.
    for ((n = shown; n < port; n++)); do xdotool key Down 2>/dev/null; done
    xdotool key Return 2>/dev/null
    wait_until [ "$(port_shown)" = "$port" ] && break
done
[[ $(port_shown) == "$port" ]] || fail "the port list shows $(port_shown), not $port"
# 打开串口 is 按钮1.
for _ in 1 2 3; do
    click 按钮1
    wait_until shows && break
done
shows || fail "no reading after 打开串口: $(cat "$work/meter.log")"
xdotool mousemove $((X + WIDTH + 20)) $((Y + HEIGHT + 20)) # no hover highlight in the picture
sleep "$seconds"

mkdir -p "$(dirname "$output")"
build/pemvora screenshot "$output" --rect "$X,$Y,$WIDTH,$HEIGHT"
# Esc closes the window; one that is still there after 10 s is ended at exit.
xdotool key --window "$window" Escape 2>/dev/null
for _ in $(seq 50); do kill -0 "$meter" 2>/dev/null || break; sleep 0.2; done
echo "$output: the window at $X,$Y, $WIDTH x $HEIGHT, after $seconds s of readings on COM$port"
