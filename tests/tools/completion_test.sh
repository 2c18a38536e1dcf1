#!/usr/bin/env bash
# The bash completion of pemvora: it parses, and completes commands, options, port numbers (from
# `pemvora ports`, with a virtual meter's COM link made here) and daily logs.
# usage: completion_test.sh PEMVORA COMPLETION_SCRIPT
set -euo pipefail
export LC_ALL=C
pemvora=$1
script=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

bash -n "$script" || fail "bash -n $script"

# A copy of the program in a folder of its own, so that the COM link of its virtual meter lands
# there and nowhere another test looks.
scratch=$(mktemp -d)
sim=
cleanup() {
    [ -z "$sim" ] || kill "$sim" 2>/dev/null || true
    [ -z "$sim" ] || wait "$sim" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
cp "$pemvora" "$scratch/pemvora"
touch "$scratch/QUMA20261222.csv" "$scratch/QUMA20261223.CSV" "$scratch/notes.txt"
mkdir "$scratch/QUMA-old"

# What the completion offers for the words given, the last being the one completed.
complete_words() {
    bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _pemvora
        printf "%s\n" "${COMPREPLY[@]}" | sort' completion "$script" "$@"
}
expect() {
    local want=$1
    shift
    local got
    got=$(complete_words "$@" | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "completing '$*': '$got', not '$want'"
}

expect "plot ports " "$scratch/pemvora" p
expect "--reconnect --record --resume " "$scratch/pemvora" log --re
expect "--json " "$scratch/pemvora" ports --j
expect "ramp " "$scratch/pemvora" sim --scenario r
expect "ramp " "$scratch/pemvora" sim --scenario = r
expect "$scratch/QUMA-old $scratch/QUMA20261222.csv $scratch/QUMA20261223.CSV " \
    "$scratch/pemvora" plot -o x.png "$scratch/Q"
expect "export " "$scratch/pemvora" help e
expect "$scratch/notes.txt " "$scratch/pemvora" log --settings "$scratch/n"

# Port 17 is the virtual meter's link; the machine's own serial ports come with their numbers.
"$scratch/pemvora" sim --port 17 --for 120 >"$scratch/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do
    [ -L "$scratch/COM17" ] && break
    sleep 0.1
done
[ -L "$scratch/COM17" ] || fail "the virtual meter made no link: $(cat "$scratch/sim.log")"
for form in "--port" "-p"; do
    numbers=$(complete_words "$scratch/pemvora" log "$form" "")
    grep -qx 17 <<<"$numbers" || fail "log $form offers no 17: $numbers"
    # Only numbers, as many as the table lists.
    [ "$(grep -cvx '[0-9]*' <<<"$numbers")" = 0 ] || fail "log $form offers more than numbers: $numbers"
    [ "$(wc -l <<<"$numbers")" = "$("$scratch/pemvora" ports | tail -n +2 | grep -c '^[0-9]')" ] ||
        fail "log $form offers $numbers, not the ports listed"
done
expect "17 " "$scratch/pemvora" log --port = 17
echo "completion: parses; commands, options, values, logs and port 17 completed"
