#!/usr/bin/env bash
# The Windows zip and its symbols' zip, read here (nothing runs): the zip holds the two
# programs, the guide and the licence, in a folder of its version; the programs carry no debug
# information and are within the goals (3 MiB each, 5 MiB for the zip); the symbols' zip holds,
# in the same folder, the debug files the programs' debuglinks name, checksum and all.
# Usage: zip_test.sh ZIP SYMBOLS_ZIP GUIDE_SOURCE OBJDUMP OBJCOPY
set -euo pipefail
zip=$1
symbols_zip=$2
guide_source=$3
objdump=$4
objcopy=$5
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$here/guide_check.sh"
source "$here/../../tests/package/debug_symbols.sh"

folder=$(basename "$zip" .zip)
mkdir "$scratch/zip" "$scratch/symbols"
(cd "$scratch/zip" && cmake -E tar xf "$zip")
(cd "$scratch/symbols" && cmake -E tar xf "$symbols_zip")
listing() { (cd "$1" && find . -mindepth 1 | sort | tr '\n' ' '); }
[ "$(listing "$scratch/zip")" = "./$folder ./$folder/GUIDE.txt ./$folder/LICENSE.txt ./$folder/pemvora-meter.exe ./$folder/pemvora.exe " ] ||
    fail "the zip holds: $(listing "$scratch/zip")"
[ "$(listing "$scratch/symbols")" = "./$folder ./$folder/pemvora-meter.debug ./$folder/pemvora.debug " ] ||
    fail "the symbols' zip holds: $(listing "$scratch/symbols")"

check_guide "$scratch/zip/$folder/GUIDE.txt" "$guide_source" "the zip's GUIDE.txt"
for program in pemvora-meter pemvora; do
    exe="$scratch/zip/$folder/$program.exe"
    no_debug_sections "$objdump" "$exe"
    debuglink_names "$objdump" "$objcopy" "$exe" "$scratch/symbols/$folder/$program.debug"
    at_most "$exe" $((3 * 1024 * 1024))
done
at_most "$zip" $((5 * 1024 * 1024))
echo "sizes:"
print_sizes "$scratch/zip/$folder/pemvora-meter.exe" "$scratch/zip/$folder/pemvora.exe" "$zip" \
    "$scratch/symbols/$folder/pemvora-meter.debug" "$scratch/symbols/$folder/pemvora.debug" \
    "$symbols_zip"
echo ok
