#!/usr/bin/env bash
# The installer under wine, in a fresh wine prefix of its own: a silent install (/S) puts the
# program, the README, the licence, the uninstaller and the Start-menu shortcut (with the
# program's icon) where it says; a silent uninstall removes them and leaves a log the user's
# window wrote. Usage: installer_test.sh SETUP.EXE. Needs an X display even when silent
# (scripts/wine-display.sh).
set -euo pipefail
setup=$1
: "${DISPLAY:?needs an X display: run through scripts/wine-display.sh}"
source "$(dirname "$0")/../../scripts/wine-lib.sh"
fresh_wine_prefix pemvora-installer

dir="$WINEPREFIX/drive_c/Program Files/Pemvora"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pemvora meter monitor.lnk"
timeout 120 wine "$setup" /S
wineserver -w
failed=0
for file in pemvora-meter.exe pemvora.exe README.txt LICENSE.txt uninstall.exe; do
    [[ -f $dir/$file ]] || { echo "not installed: $dir/$file" >&2; failed=1; }
done
[[ -f $shortcut ]] || { echo "no Start-menu shortcut: $shortcut" >&2; failed=1; }
# The shortcut shows the program's own icon, the first of pemvora-meter.exe (liblnk's lnkinfo
# reads the link file).
if [[ -f $shortcut ]]; then
    link=$(lnkinfo "$shortcut")
    link_field() { sed -n "s/^[[:space:]]*$1[[:space:]]*: //p" <<<"$link"; }
    icon="$(link_field "Icon location"),$(link_field "Icon index")"
    [[ $icon == 'C:\Program Files\Pemvora\pemvora-meter.exe,0' ]] || {
        echo "the shortcut's icon is \"$icon\", not pemvora-meter.exe's first" >&2
        failed=1
    }
fi
# The uninstaller the installer wrote shows the program's icon too.
if [[ -f $dir/uninstall.exe ]]; then
    "$(dirname "$0")/../../tests/app/win32/icon_resource_test.sh" "$dir/uninstall.exe" >/dev/null ||
        { echo "the uninstaller lacks the program's icon" >&2; failed=1; }
fi
cmp -s "$dir/README.txt" "$(dirname "$0")/../../README.md" || { echo "README.txt differs" >&2; failed=1; }

echo "a line" >"$dir/QUMA20261225.csv"
# The uninstaller copies itself away and runs from there: wait for its copy too.
timeout 120 wine "$dir/uninstall.exe" /S
wineserver -w
for file in pemvora-meter.exe pemvora.exe README.txt LICENSE.txt uninstall.exe; do
    [[ ! -e $dir/$file ]] || { echo "left behind: $dir/$file" >&2; failed=1; }
done
[[ ! -e $shortcut ]] || { echo "shortcut left behind" >&2; failed=1; }
[[ -f $dir/QUMA20261225.csv ]] || { echo "the user's log was removed" >&2; failed=1; }
((failed == 0)) && echo ok
exit "$failed"
