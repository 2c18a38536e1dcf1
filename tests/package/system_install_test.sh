#!/usr/bin/env bash
# A copy installed into a system location (cmake --install into /opt/pemvora, on a scratch
# tmpfs mounted over /opt in a mount namespace of the test's own) run as root, who may write into
# its bin folder: `pemvora sim` puts its COM1 link into the runtime folder and `pemvora log
# --record` its daily log into the documents folder, and nothing lands in bin. The same program
# copied into a folder of its own keeps its log beside itself. Without root, the namespace is a
# user namespace in which the test is root.
# usage: system_install_test.sh BUILD_DIR
set -euo pipefail
build=$1

if [ -z "${PEMVORA_IN_NAMESPACE:-}" ]; then
    namespace=(unshare --mount --propagation private)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --mount)
    if ! "${namespace[@]}" true 2>/dev/null; then
        echo "SKIP: no mount namespace to be had (${namespace[*]})"
        exit 77
    fi
    exec "${namespace[@]}" env PEMVORA_IN_NAMESPACE=1 "$0" "$@"
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
mount -t tmpfs -o mode=755 pemvora-test /opt || fail "mount a tmpfs over /opt"
scratch=$(mktemp -d)
chmod 755 "$scratch"
cleanup() {
    [ -z "${sim_pid:-}" ] || kill "$sim_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

prefix=/opt/pemvora
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install"; }
installed=$(ls -A "$prefix/bin")
home="$scratch/home"
runtime="$scratch/runtime"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
user_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
run() { "${user_env[@]}" "$@"; }
[ "$(id -u)" -eq 0 ] || fail "not root in the namespace"
[ -w "$prefix/bin" ] || fail "root cannot write into $prefix/bin"

# Waits for the COM1 link of the sim started as $sim_pid in folder $1.
await_link() {
    for _ in $(seq 200); do
        [ -e "$1/COM1" ] && return 0
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.05
    done
    cat "$scratch/sim.err" >&2
    fail "no COM1 link in $1"
}

run "$prefix/bin/pemvora" sim --port 1 --for 30 >"$scratch/sim.out" 2>"$scratch/sim.err" &
sim_pid=$!
await_link "$runtime/pemvora"
run "$prefix/bin/pemvora" log --port 1 --record --for 3 2>"$scratch/log.err" ||
    { cat "$scratch/log.err" >&2; fail "pemvora log"; }
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=
documents="$home/Documents/Pemvora"
grep -qF "pemvora log: recording into $documents/QUMA" "$scratch/log.err" ||
    { cat "$scratch/log.err" >&2; fail "the recording line does not name $documents"; }
logs=("$documents"/QUMA*.csv)
[ -f "${logs[0]}" ] || fail "no daily log in $documents"
[ "$(cat "${logs[@]}" | grep -c "12.345,V,1.234,A")" -ge 1 ] || fail "no reading in ${logs[*]}"
[ "$(ls -A "$prefix/bin")" = "$installed" ] ||
    fail "written into $prefix/bin: $(ls -A "$prefix/bin" | tr '\n' ' ')"

# The same program unpacked into a folder of its own, still run as root: its link and its log
# beside it, as ever.
unpacked="$scratch/unpacked"
mkdir "$unpacked"
cp "$prefix/bin/pemvora" "$unpacked/"
run "$unpacked/pemvora" sim --port 1 --for 30 >"$scratch/sim.out" 2>"$scratch/sim.err" &
sim_pid=$!
await_link "$unpacked"
run "$unpacked/pemvora" log --port 1 --record --for 3 2>"$scratch/unpacked.err" ||
    { cat "$scratch/unpacked.err" >&2; fail "the unpacked pemvora log"; }
grep -qF "pemvora log: recording into $unpacked/QUMA" "$scratch/unpacked.err" ||
    { cat "$scratch/unpacked.err" >&2; fail "the unpacked copy does not record beside itself"; }
echo "installed under /opt, run as root: link in $runtime/pemvora, log in $documents," \
    "nothing in bin; an unpacked copy keeps both beside itself"
