#!/usr/bin/env bash
# Builds everything and runs every test: the normal build in build/ with the source gates
# (clang-format, clang-tidy), the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/, a short libFuzzer run of every fuzz target, then
# the whole suite of the normal build, and the Windows build. Both suites also replay each fuzz
# target's seeds. Prints the time of each stage at the end. Uses as many jobs as `nproc` allows:
# `taskset -c 0-3 scripts/test.sh` runs it as on 4 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage_times=""
stage_start=$SECONDS
# stage_done NAME: the wall time since the previous stage ended, under NAME.
stage_done() {
    stage_times+=$(printf '  %-34s %5d s' "$1" $((SECONDS - stage_start)))$'\n'
    stage_start=$SECONDS
}

scripts/ensure-deps.sh
stage_done "dependencies"

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
stage_done "default build"
scripts/lint.sh
stage_done "clang-format and clang-tidy"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
stage_done "sanitize build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset sanitize -j "$jobs" --timeout 300
stage_done "sanitize tests"

# Every fuzz target runs for 20 s, all at once, on inputs grown from its checked-in seeds (a copy:
# libFuzzer adds what it finds). An input that breaks an invariant is kept as
# build-fuzz/NAME-crash-*, to replay with build-fuzz/fuzz/NAME_fuzz FILE.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
stage_done "fuzz build"
corpora=$(mktemp -d)
trap 'rm -rf "$corpora"' EXIT
declare -A fuzzing
for program in build-fuzz/fuzz/*_fuzz; do
    [[ -f $program && -x $program ]] || continue
    name=$(basename "$program" _fuzz)
    mkdir "$corpora/$name"
    cp "fuzz/corpus/$name"/* "$corpora/$name"/
    "$program" -max_total_time=20 -seed=1 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/$name-" "$corpora/$name" 2>"build-fuzz/$name-fuzz.log" &
    fuzzing[$name]=$!
done
fuzz_failed=0
for name in "${!fuzzing[@]}"; do
    if wait "${fuzzing[$name]}"; then
        printf '%s: ' "$name"
        grep -E '^stat::number_of_executed_units' "build-fuzz/$name-fuzz.log"
    else
        tail -n 40 "build-fuzz/$name-fuzz.log" >&2
        echo "fuzz target $name failed (its log: build-fuzz/$name-fuzz.log)" >&2
        fuzz_failed=1
    fi
done
((fuzz_failed == 0))
stage_done "fuzz run"

ctest --preset default -j "$jobs" --timeout 300
stage_done "default tests"

# The Qt-free libraries and their tests for Windows, cross-built by mingw-w64.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
stage_done "windows build"

echo "scripts/test.sh: every stage passed, with $jobs jobs:"
printf '%s' "$stage_times"
printf '  %-34s %5d s\n' "total" "$SECONDS"
