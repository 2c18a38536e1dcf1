#!/usr/bin/env bash
# The icon that a Windows program file carries, read with icoutils without running it: its first
# icon group (the one Explorer and shortcuts show), named NAME when one is given, holds 32-bit
# pictures of 16, 24, 32, 48, 64 and 256 px, each the size its entry says.
# Usage: icon_resource_test.sh FILE.EXE [NAME]
set -euo pipefail
program=$1
wanted=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$(wrestool --list --type=group_icon "$program" | head -n 1)
# --type=14 --name='DEFAULT_ICON' --language=1033 [...], or --name=103 for a numbered one
name=$(sed -n "s/.*--name='\{0,1\}\([^' ]*\)'\{0,1\} .*/\1/p" <<<"$first")
if [[ -z $name || (-n $wanted && $name != "$wanted") ]]; then
    echo "the first icon group is not ${wanted:-any}: ${first:-none}" >&2
    exit 1
fi
wrestool --extract --type=group_icon --name="$name" --output="$work/icon.ico" "$program"
# One line per picture: --icon --index=N --width=W --height=H --bit-depth=D --palette-size=P
listed=$(icotool --list "$work/icon.ico")
sizes=$(sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32 .*/\1x\2/p' \
    <<<"$listed" | sort -n | tr '\n' ' ')
if [[ $sizes != "16x16 24x24 32x32 48x48 64x64 256x256 " ]]; then
    echo "the icon's 32-bit pictures are ${sizes:-none}; listed:" >&2
    echo "$listed" >&2
    exit 1
fi
# Each picture is the size its entry says: icotool names the file by the entry, file(1) reads
# the picture.
mkdir "$work/pictures"
icotool --extract --output="$work/pictures" "$work/icon.ico"
failed=0
for picture in "$work/pictures"/*.png; do
    size=$(file -b "$picture" | sed -n 's/.*, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
    [[ $(basename "$picture") == *_"${size}x32.png" ]] || {
        echo "$(basename "$picture") is ${size:-not a picture}" >&2
        failed=1
    }
done
((failed == 0)) && echo ok
exit "$failed"
