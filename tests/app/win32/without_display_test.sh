#!/usr/bin/env bash
# pemvora-meter.exe under wine without an X display, in a wine prefix of its own (a prefix whose
# wine server runs already keeps the display it started with): one clear line on standard
# error and exit status 1, never a hang. Usage: without_display_test.sh PEMVORA-METER.EXE
set -euo pipefail
program=$1
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/pemvora-nodisplay.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
finish() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap finish EXIT
wineboot -i >/dev/null 2>&1 || true
wineserver -w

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
