#!/usr/bin/env bash
# The installer under wine, in a fresh wine prefix of its own: a silent install (/S) puts the
# programs (without debug information; they run), the guide for Windows users (CR LF, no
# Markdown), the licence, the uninstaller and the Start-menu shortcut (with the program's icon)
# where it says, shows no guide and leaves no program running, and writes the Uninstall key
# the list of installed programs reads (icon, publisher, size); a silent uninstall removes them
# and leaves a log the user's window wrote. Installed by hand (Return pressed on each page),
# the finish page's ticked "Show the guide" opens it in Notepad. The installer is within its
# goal of 5 MiB.
# Usage: installer_test.sh SETUP.EXE GUIDE_SOURCE OBJDUMP. Needs an X display even when silent
# (scripts/wine-display.sh).
set -euo pipefail
setup=$1
guide_source=$2
objdump=$3
: "${DISPLAY:?needs an X display: run through scripts/wine-display.sh}"
here=$(dirname "$0")
source "$here/../../scripts/wine-lib.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$here/guide_check.sh"
source "$here/../../tests/package/debug_symbols.sh"
at_most "$setup" $((5 * 1024 * 1024))
fresh_wine_prefix pemvora-installer

dir="$WINEPREFIX/drive_c/Program Files/Pemvora"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pemvora meter monitor.lnk"
# Windows opens a .txt file in Notepad. A fresh wine prefix has no program for .txt files
# (HKCR\.txt is missing, though txtfile's command is there), so a guide the installer asked to
# show would not open, and the silent install's check would prove nothing: the prefix is given
# Windows' association first.
quietly wine reg add 'HKCR\.txt' /ve /d txtfile /f
wineserver -w
timeout 120 wine "$setup" /S
# A guide shown (in Notepad) would keep the wine server up: a silent install shows none.
timeout 60 wineserver -w || fail "a program still runs 60 s after the silent install (the guide shown?)"
failed=0
installed=(pemvora-meter.exe pemvora.exe GUIDE.txt LICENSE.txt uninstall.exe)
for file in "${installed[@]}"; do
    [[ -f $dir/$file ]] || { echo "not installed: $dir/$file" >&2; failed=1; }
done
[[ ! -e $dir/README.txt ]] || { echo "the Linux README is installed as README.txt" >&2; failed=1; }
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
    "$here/../../tests/app/win32/icon_resource_test.sh" "$dir/uninstall.exe" >/dev/null ||
        { echo "the uninstaller lacks the program's icon" >&2; failed=1; }
fi
((failed == 0)) || exit 1
check_guide "$dir/GUIDE.txt" "$guide_source" "the installed GUIDE.txt"
for program in pemvora-meter pemvora; do
    no_debug_sections "$objdump" "$dir/$program.exe"
done
# Each wine program below runs once its server has ended (wineserver -w): one started while
# the last one's server ends may have its connection reset.
version=$(timeout 60 wine "$dir/pemvora.exe" --version | tr -d '\r')
wineserver -w
[[ $version == "pemvora "* ]] || fail "the installed pemvora.exe --version says '$version'"

# The Uninstall key, as the list of installed programs reads it (64-bit view). EstimatedSize
# is the folder's size in KiB: the files' sizes summed, each rounded to a KiB at most.
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pemvora'
read_key() {
    uninstall_key=$({ timeout 60 wine reg query "$key" 2>/dev/null || true; } | tr -d '\r')
    wineserver -w
}
reg_value() {
    sed -n "s/^[[:space:]]*$1[[:space:]]\+\(REG_[A-Z_]*\)[[:space:]]\+/\1 /p" <<<"$uninstall_key"
}
read_key
[ "$(reg_value DisplayIcon)" = 'REG_SZ C:\Program Files\Pemvora\pemvora-meter.exe,0' ] ||
    fail "DisplayIcon is '$(reg_value DisplayIcon)'"
[ "$(reg_value Publisher)" = 'REG_SZ The Pemvora developers' ] ||
    fail "Publisher is '$(reg_value Publisher)'"
[ "$(reg_value DisplayName)" = 'REG_SZ Pemvora meter monitor' ] ||
    fail "DisplayName is '$(reg_value DisplayName)'"
size=$(reg_value EstimatedSize)
[[ $size =~ ^REG_DWORD\ 0x([0-9a-f]+)$ ]] || fail "EstimatedSize is '$size'"
kib=$((16#${BASH_REMATCH[1]}))
bytes=0
for file in "${installed[@]}"; do
    bytes=$((bytes + $(stat -c %s "$dir/$file")))
done
((kib >= bytes / 1024 - ${#installed[@]} && kib <= bytes / 1024 + ${#installed[@]})) ||
    fail "EstimatedSize is $kib KiB for $bytes bytes installed"
echo "sizes:"
print_sizes "$setup" "$dir/pemvora-meter.exe" "$dir/pemvora.exe"
echo "  EstimatedSize $kib KiB"

echo "a line" >"$dir/QUMA20261225.csv"
# The uninstaller copies itself away and runs from there: wait for its copy too.
timeout 120 wine "$dir/uninstall.exe" /S
wineserver -w
for file in "${installed[@]}"; do
    [[ ! -e $dir/$file ]] || { echo "left behind: $dir/$file" >&2; failed=1; }
done
[[ ! -e $shortcut ]] || { echo "shortcut left behind" >&2; failed=1; }
[[ -f $dir/QUMA20261225.csv ]] || { echo "the user's log was removed" >&2; failed=1; }
read_key
[ -z "$(reg_value DisplayName)" ] || { echo "the Uninstall key is left behind" >&2; failed=1; }
((failed == 0)) || exit 1

# By hand: Return takes the default button of each page (Install, then Finish with "Show the
# guide" ticked), pressed again each second until the guide's window is there, or 20 s after
# the installer has ended.
wine "$setup" &
installer=$!
timeout 120 xdotool search --sync --name 'Pemvora .* Setup' >/dev/null ||
    fail "the installer's window did not appear within 120 s"
shown=""
ended=0
for _ in $(seq 120); do
    shown=$(xdotool search --name '^GUIDE\.txt - Notepad$' 2>/dev/null) && break
    if kill -0 "$installer" 2>/dev/null; then
        xdotool key Return
    else
        ((++ended < 20)) || break
    fi
    sleep 1
done
[ -n "$shown" ] || fail "the finish page did not show the guide in Notepad"
wineserver -k
wait "$installer" || true
echo ok
