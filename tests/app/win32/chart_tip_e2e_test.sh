#!/usr/bin/env bash
# The chart's point tip of pemvora-meter.exe under wine, met by a real pointer (xdotool): resting
# on a marker shows the point's value 20 px below the pointer, not sooner than 0.3 s after the
# move; a move of one pixel hides it (and, still on the marker, brings it back after the delay);
# a key hides it. What the window did is read from its own trace (--trace-chart-tip FILE), and
# the tooltip's window from the X display (xwininfo).
# Needs the wine prefix of scripts/wine-prefix.sh. Usage: chart_tip_e2e_test.sh PEMVORA-METER.EXE
set -euo pipefail
program=$1
source "$(dirname "$0")/../../../scripts/wine-lib.sh"
window_test_start

# The chart's rectangle in the window's client area, from the layout dump.
# Wine can take minutes to start a program on a machine busy with builds: the time limits are
# there only so that a window that never comes cannot hang the run.
read -r chart_left chart_top < <(timeout 280 wine "$program" --dump-layout |
    awk -F'\t' '$2 == "PemvoraLineChart" { split($3, r, " "); print r[1], r[2] }')
[[ -n ${chart_top:-} ]] || { echo "no chart in the layout dump" >&2; exit 1; }

trace=$work/trace.txt
: >"$trace"
timeout 840 wine "$program" --trace-chart-tip "$(winepath -w "$trace")" &
meter=$!
window=$(timeout 280 xdotool search --sync --name 'Pemvora')
window=${window%%$'\n'*}

# wait_for N: waits (up to 100 s) for the N-th line about the tip (shown or hidden) in the trace
# and prints it; wait_for 0 waits for the first drawing of the scale and prints the last one.
wait_for() {
    local lines
    for _ in $(seq 1000); do
        if (($1 == 0)); then
            lines=$(grep '^plot' "$trace" || true)
        else
            lines=$(grep -v '^plot' "$trace" || true)
        fi
        if (($(grep -c . <<<"$lines") >= ($1 == 0 ? 1 : $1))); then
            sed -n "$(($1 == 0 ? $(grep -c . <<<"$lines") : $1))p" <<<"$lines"
            return 0
        fi
        sleep 0.1
    done
    echo "the trace holds no line $1 about the tip:" >&2
    cat "$trace" >&2
    return 1
}
# map_state X Y: the map state (IsViewable, IsUnMapped) of the program's X window whose top
# left is within a pixel of (X, Y), the tooltip's (wine puts it a pixel up and left of the place
# asked), or "none" when there is none.
map_state() {
    local id
    id=$(xwininfo -root -children | awk -v x="$1" -v y="$2" '$1 ~ /^0x/ {
        split($NF, at, "+");
        if (at[2] - x <= 1 && x - at[2] <= 1 && at[3] - y <= 1 && y - at[3] <= 1) { print $1; exit }
    }')
    if [[ -z $id ]]; then
        echo none
    else
        xwininfo -id "$id" | sed -n 's/^ *Map State: //p'
    fi
}
failed=0
# on_display N X Y: the tip of the trace's N-th line about it is on the X display at (X, Y), as
# long as the trace says it still is (8 s after showing it goes by itself: a check that came
# later on a very busy machine proves nothing either way).
on_display() {
    local state
    state=$(map_state "$2" "$3")
    if [[ $state != IsViewable ]] && (($(grep -vc '^plot' "$trace") == $1)); then
        echo "the tip of line $1 is not on the X display at $2 $3: $state" >&2
        failed=1
    fi
}
expect() {
    if [[ $2 != "$3" ]]; then
        echo "$1: expected \"$3\", got \"$2\"" >&2
        failed=1
    fi
}

# Line 1: the plot area as drawn. The port is closed, so every point is 0, on the plot's bottom
# edge; the pointer goes to the middle point's marker.
IFS=$'\t' read -r _ plot points < <(wait_for 0)
read -r left _ right bottom <<<"$plot"
point=$((points / 2))
x=$((chart_left + left + ((2 * point + 1) * (right - left)) / (2 * points)))
y=$((chart_top + bottom))
read -r window_x window_y < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }')

start=$(date +%s%N)
xdotool mousemove --window "$window" "$x" "$y"
IFS=$'\t' read -r kind text place < <(wait_for 1)
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
expect "resting on a marker" "$kind" shown
expect "the tip's text, the point's value with the chart's 3 decimals" "$text" 0.000
expect "the tip's place, 20 px below the pointer" "$place" "$((window_x + x)) $((window_y + y + 20))"
((elapsed_ms >= 300)) || { echo "the tip came $elapsed_ms ms after the move" >&2; failed=1; }
read -r tip_x tip_y <<<"$place"
on_display 1 "$tip_x" "$tip_y"

xdotool mousemove --window "$window" "$((x + 1))" "$y"
expect "a move of one pixel" "$(wait_for 2)" hidden
IFS=$'\t' read -r kind text place < <(wait_for 3)
expect "still on the marker after the delay" "$kind $text" "shown 0.000"
expect "the tip's place after the move" "$place" "$((window_x + x + 1)) $((window_y + y + 20))"
read -r tip_x tip_y <<<"$place"
on_display 3 "$tip_x" "$tip_y"

xdotool key a
expect "a key" "$(wait_for 4)" hidden
# Unmapped, or (under wine) gone from its place.
if [[ $(map_state "$tip_x" "$tip_y") == IsViewable ]]; then
    echo "the tooltip's window is still on the X display after the key" >&2
    failed=1
fi

xdotool key Escape
status=0
wait "$meter" || status=$?
meter=""
expect "exit status after Esc" "$status" 0
((failed == 0)) && echo "ok"
exit "$failed"
