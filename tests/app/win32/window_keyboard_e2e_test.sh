#!/usr/bin/env bash
# pemvora-meter.exe under wine worked as a user works it: real clicks (xdotool) at the click
# points of the layout table's rule (the middle of a control; of a radio button's circle, 7 px
# in), Tab, then Esc, which closes the window with exit status 0. What the window held as it
# closed (--dump-layout-at-close) shows each step took effect. Needs the X display and wine
# prefix of scripts/wine-display.sh. Usage: window_keyboard_e2e_test.sh PEMVORA-METER.EXE
set -euo pipefail
program=$1
source "$(dirname "$0")/../../../scripts/wine-lib.sh"
window_test_start

# Rows by id: 1000 plus the row's index in the table, as the dump names them.
readonly radio_100v=1002 radio_10v=1003 stopwatch_button=1046 power_box=1043
# Wine can take minutes to start a program on a machine busy with builds: the time limits are
# there only so that a window that never comes cannot hang the run, and each says which step
# it ended.
fail() {
    echo "$1" >&2
    exit 1
}
layout=$(timeout 280 wine "$program" --dump-layout) || fail "--dump-layout did not finish within 280 s"
# click_point ID: the table's click point of the control with that id, from its rectangle.
click_point() {
    awk -F'\t' -v id="$1" '$1 == id {
        split($3, r, " ");
        if ($9 != "-") { x = r[1] + 7 } else { x = r[1] + int(r[3] / 2) }
        print x, r[2] + int(r[4] / 2)
    }' <<<"$layout"
}

closing=$(winepath -w "$work/closing.txt")
timeout 560 wine "$program" --dump-layout-at-close "$closing" &
meter=$!
window=$(timeout 280 xdotool search --sync --name 'Pemvora') ||
    fail "the window did not appear within 280 s"
window=${window%%$'\n'*}
# No window manager: wine places the client area at the window's position.
click() {
    read -r x y < <(click_point "$1")
    xdotool mousemove --window "$window" "$x" "$y" click 1
    sleep 0.5
}
# A radio button stays checked when clicked again, so the first click is given three times: a
# click that comes while wine is still setting the window up can be dropped (seen once under
# heavy load), and the later ones must then check the button.
for _ in 1 2 3; do click "$radio_100v"; done
click "$stopwatch_button"
xdotool key Tab
sleep 0.5
xdotool key Escape
status=0
wait "$meter" || status=$?
meter=""
if ((status != 0)); then
    echo "the window exited with status $status after Esc" >&2
    exit 1
fi
[[ -s $work/closing.txt ]] || fail "no dump at close"
field() { awk -F'\t' -v id="$1" -v n="$2" '$1 == id { print $n }' "$work/closing.txt"; }
failed=0
expect() {
    if [[ $2 != "$3" ]]; then
        echo "$1: expected \"$3\", got \"$2\"" >&2
        failed=1
    fi
}
expect "0-100 V button after its click" "$(field $radio_100v 9)" checked
expect "0-10 V button after the other's click" "$(field $radio_10v 9)" unchecked
expect "stopwatch button after its click" "$(field $stopwatch_button 11)" 停止计时
expect "focus after Tab from the stopwatch button" "$(field $power_box 10)" focus
((failed == 0)) && echo "ok"
exit "$failed"
