#!/usr/bin/env bash
# pemvora-meter.exe under wine without an X display, in a wine prefix of its own (a prefix whose
# wine server runs already keeps the display it started with): one clear line on standard
# error and exit status 1, never a hang. Usage: without_display_test.sh PEMVORA-METER.EXE
set -euo pipefail
program=$1
source "$(dirname "$0")/../../../scripts/wine-lib.sh"
unset DISPLAY WAYLAND_DISPLAY
fresh_wine_prefix pemvora-nodisplay

status=0
errors=$(timeout 120 wine "$program" --dump-layout 2>&1 >/dev/null) || status=$?
if ((status != 1)); then
    echo "expected exit status 1, got $status; it said: $errors" >&2
    exit 1
fi
expected="pemvora-meter: cannot show the window, there is no display to show it on"
if [[ $errors != "$expected"* ]]; then
    echo "expected \"$expected ...\", got: $errors" >&2
    exit 1
fi
echo "ok: $errors"
