#!/usr/bin/env bash
# The package sets of scripts/ensure-deps.sh, read from the script itself (--list): the set
# that building and running the window needs (run, and display for a machine without one)
# holds none of the heavy tools that only the tests want, the test set holds both, and every
# package of them is one of Debian 12's, which alone brings none of the heavy tools either.
# The look-ups in Debian's package lists are skipped, with a message, where the lists are
# missing or the machine is no Debian 12.
# usage: dependency_sets_test.sh SOURCE_DIR
set -euo pipefail
ensure_deps="$1/scripts/ensure-deps.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for set in run display test; do
    "$ensure_deps" --list "$set" >"$scratch/$set" || fail "--list $set exits $?"
    [ -s "$scratch/$set" ] || fail "the $set set is empty"
    duplicates=$(sort "$scratch/$set" | uniq -d)
    [ -z "$duplicates" ] || fail "the $set set names twice: $duplicates"
done
cat "$scratch/run" "$scratch/display" >"$scratch/window"
# No set of that name: an error, not an empty list.
if "$ensure_deps" --list tests >/dev/null 2>&1; then fail "--list accepts an unknown set"; fi

# The test set is a superset of the others, and the default set of the script.
for set in run display; do
    extra=$(grep -vxF -f "$scratch/test" "$scratch/$set" || true)
    [ -z "$extra" ] || fail "the $set set has packages the test set lacks: $extra"
done
"$ensure_deps" --list | cmp -s - "$scratch/test" || fail "--list without a set is not the test set"

# What the window needs, and what it must not bring: pattern | why it is only for the tests.
heavy=(
    'wine*|wine, for the Windows build'"'"'s tests'
    '*mingw-w64*|mingw-w64, the Windows cross compiler'
    'nsis|the Windows installer'"'"'s builder'
    'clang-tidy|a source gate'
    'linux-perf|the benchmarks'"'"' counters'
    'lintian|the Debian package'"'"'s check'
    'libgtest-dev|the tests'"'"' library'
    'libbenchmark-dev|the benchmarks'"'"' library'
)
# matching PATTERN FILE: the lines of FILE that the glob PATTERN matches.
matching() {
    local line
    while read -r line; do
        # shellcheck disable=SC2053 # a glob on purpose
        if [[ $line == $1 ]]; then echo "$line"; fi
    done <"$2"
}
for row in "${heavy[@]}"; do
    pattern=${row%%|*}
    found=$(matching "$pattern" "$scratch/window")
    [ -z "$found" ] || fail "the run or display set names $found (${row#*|})"
    [ -n "$(matching "$pattern" "$scratch/test")" ] ||
        fail "the test set names nothing like $pattern (${row#*|})"
done
for p in g++ cmake ninja-build qt6-base-dev qt6-serialport-dev qt6-svg-dev libmosquitto-dev \
    fonts-noto-cjk; do
    grep -qxF "$p" "$scratch/run" || fail "the run set lacks $p"
done
grep -qxF xvfb "$scratch/display" || fail "the display set lacks xvfb"

finish() {
    if ((failures > 0)); then
        echo "$failures failures" >&2
        exit 1
    fi
    echo "the package sets: ok${1:+ ($1)}"
    exit 0
}

# apt's look-ups build their cache in memory: they write nothing of the machine's, and cannot
# meet another apt rewriting its cache files.
no_cache=(-o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)

# Debian 12's package lists, as apt-get update leaves them.
os_release=/etc/os-release
if [ ! -r "$os_release" ] || ! grep -qx 'VERSION_ID="12"' "$os_release" ||
    ! grep -qx 'ID=debian' "$os_release"; then
    finish "skipped the look-ups in Debian's lists: this machine is no Debian 12"
fi
# shellcheck disable=SC2016 # apt's own $(FILENAME), not the shell's
lists=$(apt-get "${no_cache[@]}" indextargets --format '$(FILENAME)' 'Created-By: Packages' 2>/dev/null |
    while read -r f; do [ -e "$f" ] && echo "$f"; done || true)
if [ -z "$lists" ]; then
    finish "skipped the look-ups in Debian's lists: there are none (apt-get update makes them)"
fi

# Each package is in Debian 12's archive (madison reads the lists only, not what is installed).
# The whole answer first: grep -q would stop reading at its first match and, under pipefail,
# apt-cache's broken pipe would count as a miss.
while read -r p; do
    versions=$(apt-cache "${no_cache[@]}" madison "$p" 2>/dev/null || true)
    grep -qE '\| .*bookworm[^ ]*/main .* Packages$' <<<"$versions" ||
        fail "$p is no package of Debian 12 (bookworm)"
done <"$scratch/test"

# Everything the run and display sets bring, dependencies included, as ensure-deps.sh installs
# them (no recommended packages), onto a machine with nothing installed: an empty dpkg status.
: >"$scratch/status"
mapfile -t window <"$scratch/window"
if ! apt-get "${no_cache[@]}" install --simulate --no-install-recommends \
    -o Dir::State::status="$scratch/status" \
    -o Debug::NoLocking=1 "${window[@]}" >"$scratch/simulation" 2>&1; then
    fail "apt-get cannot install the run and display sets: $(grep '^E:' "$scratch/simulation")"
fi
awk '$1 == "Inst" { print $2 }' "$scratch/simulation" >"$scratch/brought"
grep -qxF qt6-base-dev "$scratch/brought" || fail "the simulation installs no qt6-base-dev"
for row in "${heavy[@]}"; do
    found=$(matching "${row%%|*}" "$scratch/brought")
    [ -z "$found" ] || fail "the run and display sets bring $found (${row#*|})"
done
finish "$(wc -l <"$scratch/brought") packages for the window, from nothing"
