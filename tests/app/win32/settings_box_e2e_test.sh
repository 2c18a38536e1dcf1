#!/usr/bin/env bash
# pemvora-meter.exe under wine with a settings file that holds what it cannot use, in a wine
# prefix of its own (so that no other window test meets the file) on an X display of its own.
# A windowed program has no console: the window says the problems in a warning box as it
# appears, naming the file and each problem with its line. The box's text is read through
# PEMVORA_MESSAGE_BOX_FILE, which has it written to a file instead of shown; a run that only
# dumps the layout says the lines on standard error and never waits for a click.
# Usage: settings_box_e2e_test.sh PEMVORA-METER.EXE
set -euo pipefail
program=$1
source "$(dirname "$0")/../../../scripts/wine-lib.sh"
fresh_wine_prefix pemvora-settings-box
keep_wine_server
private_x_display -noreset
work=$(mktemp -d)
meter=""
at_exit _end_test
_end_test() {
    if [[ -n $meter ]]; then kill "$meter" 2>/dev/null || true; fi
    rm -rf "$work"
}
fail() {
    echo "$1" >&2
    exit 1
}

appdata=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
[[ -n $appdata ]] || fail "wine gave no APPDATA"
folder=$(winepath -u "$appdata\\pemvora")
mkdir -p "$folder"
printf '; mine\n[port]\nreconect=true\nreconnect=maybe\n\n[serial]\nbaud=9600\n' \
    >"$folder/pemvora.conf"
file="$appdata\\pemvora\\pemvora.conf"
problems=(
    "3: unknown key 'reconect' in [port]"
    "4: [port] reconnect must be true or false, not 'maybe'; a lost port stays closed"
    "6: unknown section [serial]"
)
failed=0
# expect_each WHAT TEXT PREFIX: each problem once in TEXT, as a line of its own after PREFIX.
expect_each() {
    local line count
    for line in "${problems[@]}"; do
        count=$(grep -cxF -- "$3$line" <<<"$2" || true)
        if ((count != 1)); then
            echo "$1: expected \"$3$line\" once, found it $count times in:" >&2
            echo "$2" >&2
            failed=1
        fi
    done
}

# A dump run: the lines on standard error, and no box to wait for.
errors=$(timeout 280 wine "$program" --dump-layout 2>&1 >/dev/null | tr -d '\r') ||
    fail "--dump-layout did not finish within 280 s: $errors"
expect_each "the dump run's standard error" "$errors" "pemvora-meter: $file:"

# The window: the box as it appears, and the same lines on standard error.
box=$(winepath -w "$work/box.txt")
PEMVORA_MESSAGE_BOX_FILE=$box timeout 560 wine "$program" 2>"$work/errors.txt" &
meter=$!
for _ in $(seq 2800); do
    [[ -s $work/box.txt ]] && break
    kill -0 "$meter" 2>/dev/null || fail "the window ended before its box: $(cat "$work/errors.txt")"
    sleep 0.1
done
[[ -s $work/box.txt ]] || fail "no box within 280 s"
timeout 280 xdotool search --sync --name 'Pemvora' >/dev/null ||
    fail "the window did not appear within 280 s"
# Esc closes the window; a key that comes while wine still sets the window up can be dropped,
# so it is given again until the window has gone.
for _ in $(seq 240); do
    kill -0 "$meter" 2>/dev/null || break
    xdotool key Escape
    sleep 1
done
status=0
wait "$meter" || status=$?
meter=""
((status == 0)) || fail "the window exited with status $status after Esc: $(cat "$work/errors.txt")"

shown=$(tr -d '\r' <"$work/box.txt")
title=${shown%%$'\n'*}
[[ $title == pemvora-meter ]] || {
    echo "the box's title: expected pemvora-meter, got \"$title\"" >&2
    failed=1
}
heading="The settings file $file holds what the window cannot use; it starts without that:"
grep -qxF -- "$heading" <<<"$shown" || {
    echo "the box does not name the file: expected \"$heading\" in:" >&2
    echo "$shown" >&2
    failed=1
}
# The box names the file once, and each problem by its line.
expect_each "the box" "$shown" "line "
expect_each "the window's standard error" "$(tr -d '\r' <"$work/errors.txt")" "pemvora-meter: $file:"
((failed == 0)) && echo "ok: $shown"
exit "$failed"
