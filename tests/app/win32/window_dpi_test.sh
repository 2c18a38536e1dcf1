#!/usr/bin/env bash
# The window's layout test once more at 150 %: in a wine prefix of its own whose screen has 144 dpi
# (HKCU\Control Panel\Desktop\LogPixels, which wine reads at each program's start), never the
# prefix the other tests share, and on a screen large enough for the window at that DPI.
# The window built in a test's own process (the lamp's pixels, the label COM) is checked there too.
# Usage: window_dpi_test.sh METER_WINDOW_LAYOUT_TEST.EXE WIN32_MAIN_WINDOW_TEST.EXE
set -euo pipefail
layout_test=$1
window_test=$2
scripts="$(dirname "$0")/../../../scripts"
source "$scripts/wine-lib.sh"
fresh_wine_prefix pemvora-dpi
# The layout test checks that the screen has this DPI, so that a prefix that kept 96 fails.
export PEMVORA_SCREEN_DPI=144 PEMVORA_XVFB_SCREEN=2048x1536x24
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$PEMVORA_SCREEN_DPI" /f \
    >/dev/null 2>&1
wineserver -w
# Both on one display: the programs' paths are the inner shell's arguments.
# shellcheck disable=SC2016
"$scripts/wine-display.sh" bash -c '
    set -e
    timeout 240 wine "$1" \
        --gtest_filter="MeterWindowLayout.EveryControlAsTheTableDrawsIt:MeterWindowLayout.LaidOut*"
    timeout 240 wine "$2"' window-dpi "$layout_test" "$window_test"
