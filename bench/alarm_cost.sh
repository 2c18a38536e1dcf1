#!/usr/bin/env bash
# What twenty alarm rules cost against the logger's own CPU, in one run:
#   1. the CPU time of `pemvora log` (no rule) reading a virtual meter at 2400 baud for SECONDS
#      seconds, as a share of one core: what the logger costs a second;
#   2. the same logger with twenty rules (reading, hold, clear band and silent ones);
#   3. build/bench/alarm_rules_bench's time for twenty rules on one tick of 时钟2, which comes
#      once a second: what the rules cost a second, measured alone, free of the noise of 1 and 2.
# It prints the three and the ratio of 3 to 1; 2 against 1 shows the same from outside, within
# the noise of two whole processes.
# Usage: bench/alarm_cost.sh [BUILD_DIR] [SECONDS]   (defaults: build, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
pemvora="$build/pemvora"
rules_bench="$build/bench/alarm_rules_bench"
port=18
link="$build/COM$port"
if [ ! -x "$pemvora" ] || [ ! -x "$rules_bench" ]; then
    echo "build first: $pemvora and $rules_bench" >&2
    exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true' EXIT

rules=()
for limit in 11 12 13 14 15; do
    rules+=(--alarm "v$limit=V>$limit for 2s clear V<$((limit - 1))")
    rules+=(--alarm "a$limit=A>$limit")
    rules+=(--alarm "w$limit=W>=$((limit * 10)) for 5s")
done
for hold in 5 10 20 30 60; do
    rules+=(--alarm "silent$hold=silent for ${hold}s")
done

# logger_share ARGS...: runs the logger with ARGS against a fresh virtual meter for SECONDS
# seconds; prints its CPU time a second, user and system, in seconds.
logger_share() {
    "$pemvora" sim --port "$port" --for $((seconds + 5)) >"$tmp/sim.out" &
    sim=$!
    for _ in $(seq 200); do [ -L "$link" ] && break; sleep 0.02; done
    # The child's user and system time from getrusage, in microseconds (time(1) rounds to 10 ms).
    if ! python3 -c 'import resource, subprocess, sys
code = subprocess.call(sys.argv[2:], stderr=open(sys.argv[1], "w"))
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(usage.ru_utime, usage.ru_stime)
sys.exit(code)' "$tmp/log.err" "$pemvora" log --port "$port" --for "$seconds" --log-dir "$tmp" "$@" \
        >"$tmp/time"; then
        echo "the logger failed:" >&2
        cat "$tmp/log.err" >&2
        exit 1
    fi
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    sim=
    awk -v t="$seconds" '{ printf "%.6f\n", ($1 + $2) / t }' "$tmp/time"
}

bare=$(logger_share)
with_rules=$(logger_share "${rules[@]}")
tick_ns=$("$rules_bench" --benchmark_format=json --benchmark_min_time=1 2>/dev/null |
    python3 -c 'import json, sys
print(next(b["cpu_time"] for b in json.load(sys.stdin)["benchmarks"]
           if b["name"] == "twentyRulesPerTick" and b["time_unit"] == "ns"))')

awk -v bare="$bare" -v rules="$with_rules" -v ns="$tick_ns" -v t="$seconds" 'BEGIN {
    printf "logger, no rule, %d s:          %7.3f %% of one core (%.1f ms a second)\n",
           t, 100 * bare, 1000 * bare
    printf "logger, twenty rules, %d s:     %7.3f %% of one core (%.1f ms a second)\n",
           t, 100 * rules, 1000 * rules
    printf "twenty rules, one tick a second: %7.0f ns a second\n", ns
    printf "twenty rules against the logger: %7.4f %% of its CPU (1 %% is the bound)\n",
           100 * ns * 1e-9 / bare
}'
