#!/usr/bin/env bash
# The logger's service keeps its port lock where other programs look for it. systemd is not
# asked: its sandbox is emulated as far as the lock goes, from the unit's own lines, in a mount
# namespace of the test's own: a private /tmp (PrivateTmp=yes) and, under ProtectSystem=strict,
# a read-only /run/lock unless ReadWritePaths gives it back. The logger runs there on a virtual
# meter; `pemvora decode` of the same line, from outside, must be refused. Needs root.
# usage: service_lock_test.sh BUILD_DIR UNIT_FILE     (exit 77: skipped)
set -euo pipefail
build=$1
unit=$2
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIPPED: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "needs root, to make a mount namespace"
unshare --mount --propagation private true 2>"$scratch/unshare.err" ||
    skip "no mount namespace here: $(cat "$scratch/unshare.err")"
[ -d /run/lock ] || skip "no /run/lock on this system"

read_only_lock=0
if grep -qx 'ProtectSystem=strict' "$unit"; then
    read_only_lock=1
    for path in $(sed -n 's/^ReadWritePaths=//p' "$unit"); do
        [ "${path#-}" != /run/lock ] || read_only_lock=0
    done
fi

# The virtual meter runs from a copy of the program, so that its COM link is this test's own.
cp "$build/pemvora" "$scratch/pemvora"
"$scratch/pemvora" sim --port 1 --for 60 >"$scratch/sim.out" 2>"$scratch/sim.err" &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^pemvora sim: meter on ' "$scratch/sim.out" && break
    sleep 0.05
done
line=$(sed -n 's/^pemvora sim: meter on //p' "$scratch/sim.out")
[ -n "$line" ] || { cat "$scratch/sim.err" >&2; fail "the virtual meter did not start"; }

# The logger runs from a copy of its own, in a folder that stays in sight under the private /tmp
# wherever the checkout and the scratch folder lie (both may be under /tmp): the working folder,
# taken before the mount, still reaches the folder that the mount hides, and is bound back at its
# own path there, the only thing of the real /tmp that the logger sees, as a service sees its
# program.
program_dir="$scratch/logger"
mkdir "$program_dir"
cp "$build/pemvora" "$program_dir/pemvora"
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private -- sh -c '
    cd "$2"
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    if [ ! -e "$2/pemvora" ]; then
        # Not canonicalized: mount would make "." the new, empty folder of that name.
        mkdir -p "$2" && mount --no-canonicalize --bind . "$2"
    fi
    if [ "$1" = 1 ]; then
        mount --bind /run/lock /run/lock && mount -o remount,bind,ro /run/lock
    fi
    shift 2
    exec "$@"' sh "$read_only_lock" "$program_dir" "$program_dir/pemvora" log --device "$line" \
    --for 30 2>"$scratch/log.err" &
pids+=($!)
for _ in $(seq 200); do
    grep -q ' opened: ' "$scratch/log.err" && break
    sleep 0.05
done
grep -q ' opened: ' "$scratch/log.err" || { cat "$scratch/log.err" >&2; fail "the logger did not open $line"; }

status=0
timeout 5 "$build/pemvora" decode "$line" >"$scratch/decode.out" 2>"$scratch/decode.err" || status=$?
if [ "$status" -ne 2 ] || ! grep -q 'in use by another program' "$scratch/decode.err"; then
    fail "a second reader of the service's line was not refused (exit $status):" \
        "$(cat "$scratch/decode.err")" "; the logger said: $(cat "$scratch/log.err")"
fi
! grep -q 'not where other programs look' "$scratch/log.err" ||
    fail "the logger's lock is out of place: $(cat "$scratch/log.err")"
echo "service lock: the logger's line, under the unit's sandbox, refuses a second reader"
