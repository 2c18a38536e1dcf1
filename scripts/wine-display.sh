#!/usr/bin/env bash
# Runs a command with a private X display (Xvfb, 1024x768) for wine's windows, in the wine prefix
# $WINEPREFIX (scripts/wine-prefix.sh makes one): `scripts/wine-prefix.sh scripts/wine-display.sh
# ctest --preset windows`. Wine hangs without a display; this gives it one. The prefix maps the
# window's faces 微软雅黑 and 新宋体 to the Noto CJK faces, so that the captions draw: on Windows
# the real faces are used.
set -euo pipefail
: "${WINEPREFIX:?scripts/wine-display.sh needs WINEPREFIX (see scripts/wine-prefix.sh)}"
source "$(dirname "$0")/wine-lib.sh"

private_x_display

replacements='HKCU\Software\Wine\Fonts\Replacements'
quietly wine reg add "$replacements" /v 微软雅黑 /t REG_SZ /d "Noto Sans CJK SC" /f
quietly wine reg add "$replacements" /v 新宋体 /t REG_SZ /d "Noto Serif CJK SC" /f
# The GUI font (Tahoma behind MS Shell Dlg) falls back to Noto Sans CJK for Chinese text.
link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2"; do
    quietly wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "NotoSansCJK-Regular.ttc,Noto Sans CJK SC" /f
done
"$@"
