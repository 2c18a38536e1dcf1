# shellcheck shell=bash
# Checks that a shipped program carries no debug information and that the debug information
# kept beside it is its own. Sourced by the package tests, which define fail().

# The file names and sizes of the arguments, one a line, for the test's log.
print_sizes() {
    local file
    for file in "$@"; do
        printf '  %-44s %9d bytes (%s)\n' "$(basename "$file")" "$(stat -c %s "$file")" \
            "$(numfmt --to=iec-i --suffix=B "$(stat -c %s "$file")")"
    done
}

# fail unless FILE is at most LIMIT bytes (a goal of the packages, not a timing).
at_most() {
    local file=$1 limit=$2
    (($(stat -c %s "$file") <= limit)) ||
        fail "$(basename "$file") is $(stat -c %s "$file") bytes, above the goal of $limit"
}

# The section names OBJDUMP (objdump or a cross objdump) lists in FILE, one a line.
section_names() {
    "$1" -h "$2" | awk '$1 ~ /^[0-9]+$/ {print $2}'
}

# fail when FILE has a .debug_* section.
no_debug_sections() {
    local objdump=$1 file=$2 found
    found=$(section_names "$objdump" "$file" | grep '^\.debug' | tr '\n' ' ') || true
    [ -z "$found" ] || fail "$(basename "$file") carries debug sections: $found"
}

# fail unless DEBUG holds debug information (.debug_info) and is the file the GNU debuglink
# of PROGRAM names: its name and its CRC-32.
debuglink_names() {
    local objdump=$1 objcopy=$2 program=$3 debug=$4 scratch link name stored actual
    section_names "$objdump" "$debug" | grep -qx '\.debug_info' ||
        fail "$(basename "$debug") holds no .debug_info"
    scratch=$(mktemp -d)
    "$objcopy" --dump-section ".gnu_debuglink=$scratch/link" "$program" "$scratch/copy" 2>"$scratch/err" ||
        { cat "$scratch/err" >&2; rm -rf "$scratch"; fail "$(basename "$program") has no debuglink"; }
    link="$scratch/link"
    # The name up to its NUL, padded to 4 bytes, then the CRC-32, little-endian.
    name=$(head -c "$(($(stat -c %s "$link") - 4))" "$link" | tr -d '\0')
    stored=$(tail -c 4 "$link" | od -An -tx4 -v --endian=little | tr -d ' ')
    # gzip's trailer holds the CRC-32 of what it compressed, the very checksum of a debuglink.
    actual=$(gzip -c -n "$debug" | tail -c 8 | head -c 4 | od -An -tx4 -v --endian=little | tr -d ' ')
    rm -rf "$scratch"
    [ "$name" = "$(basename "$debug")" ] ||
        fail "$(basename "$program")'s debuglink names $name, not $(basename "$debug")"
    [ "$stored" = "$actual" ] ||
        fail "$(basename "$program")'s debuglink checksum $stored is not $(basename "$debug")'s $actual"
}

# ELF: PROGRAM is stripped, and DEBUG_ROOT/.build-id/<xx>/<rest>.debug has its build ID, its
# debug information and the checksum its debuglink names. Prints the debug file.
elf_debug_beside() {
    local program=$1 root=$2 id debug
    no_debug_sections objdump "$program"
    id=$(readelf -n "$program" | sed -n 's/^ *Build ID: //p')
    [ -n "$id" ] || fail "$(basename "$program") has no build ID"
    debug="$root/.build-id/${id:0:2}/${id:2}.debug"
    [ -f "$debug" ] || fail "no debug information for $(basename "$program") at $debug"
    [ "$(readelf -n "$debug" 2>/dev/null | sed -n 's/^ *Build ID: //p')" = "$id" ] ||
        fail "$debug has another build ID than $(basename "$program")"
    debuglink_names objdump objcopy "$program" "$debug"
}
