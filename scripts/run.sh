#!/usr/bin/env bash
# Builds what is missing and opens the monitor window.
#
#   scripts/run.sh           the monitor, for a meter on a serial port
#   scripts/run.sh --demo    the monitor with a virtual meter on port 1: press "打开串口"
#
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the monitor runs on a virtual X server and
# a screenshot of its window is saved every few seconds, until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
for arg in "$@"; do
    case "$arg" in
        --demo) demo=1 ;;
        -h | --help)
            sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *)
            echo "run.sh: unknown option '$arg' (try --help)" >&2
            exit 2
            ;;
    esac
done

have_display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    have_display=1
else
    # Xvfb and xdotool, only for a machine without a display.
    scripts/ensure-deps.sh display || exit 1
fi
echo "Building what is missing (the first time installs packages and takes a few minutes)..."
# ninja's own progress: on a terminal one status line written over in place ([41/312] and the
# file), otherwise a line a step; a failure shows the compiler's messages as they come.
started=$SECONDS
scripts/build.sh || exit 1
echo "Built in $((SECONDS - started)) s."

children=()
stop_children() {
    for pid in "${children[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap stop_children EXIT
trap 'exit 130' INT TERM

if [ "$demo" = 1 ]; then
    build/pemvora sim --port 1 --scenario steady &
    sim=$!
    children+=("$sim")
    for _ in $(seq 50); do
        [ -e build/COM1 ] && break
        kill -0 "$sim" 2>/dev/null || break
        sleep 0.1
    done
    if ! kill -0 "$sim" 2>/dev/null || [ ! -e build/COM1 ]; then
        echo "run.sh: the demo meter did not start (see its message above)" >&2
        exit 1
    fi
    echo "Demo meter on port 1: press 打开串口 in the window to see its readings."
fi

if [ "$have_display" = 1 ]; then
    build/pemvora-meter
    exit $?
fi

# No display: a virtual X server, which picks a free display number and writes it to fd 3
# once it accepts clients.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
children+=("$!")
for _ in $(seq 100); do
    grep -q . "$display_file" 2>/dev/null && break
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
if [ "$DISPLAY" = ":" ]; then
    echo "run.sh: no display, and the virtual X server (Xvfb) did not start" >&2
    exit 1
fi

shot="$PWD/build/monitor-screenshot.png"
echo "No display found: the monitor runs on the virtual X server $DISPLAY."
echo "A screenshot of its window is saved every 5 seconds to $shot (Ctrl-C to stop)."
build/pemvora-meter &
meter=$!
children+=("$meter")
window=$(timeout 30 xdotool search --sync --onlyvisible --name Pemvora | head -n1 || true)
if [ -z "$window" ]; then
    echo "run.sh: the monitor's window did not show on $DISPLAY within 30 s" >&2
    exit 1
fi
# The window's place and size on the virtual screen, which has no window manager to move it.
eval "$(xdotool getwindowgeometry --shell "$window")" # sets X, Y, WIDTH and HEIGHT
if [ "$demo" = 1 ]; then
    # Nobody can press 打开串口 on a virtual screen: do it for the demo, at the button's place,
    # then take the pointer off the window so that no button is drawn hovered.
    read -r open_x open_y < <(build/pemvora click-point 按钮1) # 打开串口
    xdotool mousemove $((X + open_x)) $((Y + open_y)) click 1
    xdotool mousemove $((X + WIDTH + 20)) $((Y + HEIGHT + 20))
    echo "Pressed 打开串口 for you."
fi
build/pemvora screenshot "$shot" --rect "$X,$Y,$WIDTH,$HEIGHT" --every 5 &
children+=("$!")
wait "$meter"
