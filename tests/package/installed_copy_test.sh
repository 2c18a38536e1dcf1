#!/usr/bin/env bash
# An installed copy (cmake --install into a scratch prefix) run by an unprivileged user whose
# home is a scratch folder: its programs answer --help and --version, and `pemvora log` records
# into that home's documents folder, `pemvora sim` puts its link into the user's runtime folder.
# The prefix is the user's own, as ~/.local is: its bin folder may be written, and is no place
# for either all the same, since the program is an installed copy wherever it was installed to.
# As root the programs run as user nobody, who is given the prefix; otherwise as the caller.
# The installed programs carry no debug information: it lies under the prefix's lib/debug.
# usage: installed_copy_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
chmod 755 "$scratch"
cleanup() {
    [ -z "${sim_pid:-}" ] || kill "$sim_pid" 2>/dev/null || true
    chmod -R u+w "$scratch" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$(dirname "$0")/debug_symbols.sh"

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install"; }
# Stripped as in the package, the symbols where the dbgsym package puts them, by build ID.
for program in pemvora pemvora-meter; do
    elf_debug_beside "$prefix/bin/$program" "$prefix/lib/debug"
done
echo "installed sizes:"
print_sizes "$prefix/bin/pemvora" "$prefix/bin/pemvora-meter"
home="$scratch/home"
runtime="$scratch/runtime"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
# A folder the user may not write, for --log-dir.
locked="$scratch/locked"
mkdir "$locked"
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody: "$home" "$runtime" "$prefix"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
    chmod a-w "$locked"
    as_user=()
fi
# Only what a user's session would have: no display, a home and a runtime folder of its own.
user_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
run() { "${as_user[@]}" "${user_env[@]}" "$@"; }

for program in pemvora pemvora-meter; do
    [ "$(run "$prefix/bin/$program" --version)" = "$program $version" ] ||
        fail "$program --version: $(run "$prefix/bin/$program" --version 2>&1)"
    run "$prefix/bin/$program" --help | grep -q "^usage: $program" || fail "$program --help"
done

# A virtual meter: its link goes to the user's runtime folder, not into the installed bin/.
run "$prefix/bin/pemvora" sim --port 1 --for 20 >"$scratch/sim.out" 2>"$scratch/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
    [ -e "$runtime/pemvora/COM1" ] && break
    sleep 0.05
done
[ -e "$runtime/pemvora/COM1" ] || { cat "$scratch/sim.err" >&2; fail "no COM1 link"; }
[ ! -e "$prefix/bin/COM1" ] || fail "a link beside the installed program"

run "$prefix/bin/pemvora" log --port 1 --record --for 3 2>"$scratch/log.err" ||
    { cat "$scratch/log.err" >&2; fail "pemvora log"; }
documents="$home/Documents/Pemvora"
logs=("$documents"/QUMA*.csv)
[ -f "${logs[0]}" ] || { cat "$scratch/log.err" >&2; fail "no daily log in $documents"; }
grep -qF "pemvora log: recording into $documents/QUMA" "$scratch/log.err" ||
    { cat "$scratch/log.err" >&2; fail "the recording line does not name $documents"; }
[ "$(cat "${logs[@]}" | grep -c "12.345,V,1.234,A")" -ge 1 ] || fail "no reading in ${logs[*]}"
[ -z "$(find "$prefix" -name 'QUMA*')" ] || fail "a log beside the installed program"

# A log folder the user cannot write: refused with 2 before the port opens.
status=0
run "$prefix/bin/pemvora" log --port 1 --record --log-dir "$locked" --for 1 \
    2>"$scratch/refused.err" || status=$?
[ "$status" -eq 2 ] || fail "--log-dir of a folder not writable gave $status"
grep -qxF "pemvora log: --log-dir $locked: cannot write into it: Permission denied" \
    "$scratch/refused.err" || { cat "$scratch/refused.err" >&2; fail "--log-dir message"; }
! grep -q 'port 1' "$scratch/refused.err" || fail "the port was opened"
echo "installed copy: --help, --version, the log in $documents, a refused --log-dir: fine"
