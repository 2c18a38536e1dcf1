#!/usr/bin/env bash
# Builds everything and runs every test: the normal build in build/ with the source gates
# (clang-format, clang-tidy), the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/, a short libFuzzer run of every fuzz target, then
# the whole suite of the normal build, then the logic and the Qt-free tools built without Qt in
# build-logic/ and their tests run there, so that nothing outside the Qt folders reaches for Qt.
# The suites also replay each fuzz target's seeds. The Windows build (mingw-w64, build-windows/)
# comes before the source gates, which check its own files against it; its tests run last, under
# wine, in a fresh wine prefix.
#
# Every stage runs, even after one has failed; the end prints each stage's wall time and result,
# and the script exits non-zero when any stage failed. Uses as many jobs as `nproc` allows
# (`taskset -c 0-3 scripts/test.sh` runs it as on 4 cores); the suites run three tests per core,
# since most of their time is spent waiting on real processes and clocks.
#
# A new stage is one line at the end: `stage "what it is" command arguments...`.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
test_jobs=$((jobs * 3))

report=""
failed=0
# stage NAME COMMAND...: runs COMMAND in a subshell of its own (with `set -e`, so a function
# ends at its first failing command), and notes its wall time and result under NAME.
stage() {
    local name=$1
    shift
    local start=$SECONDS status=0 result=passed
    echo "== $name" >&2
    set +e
    (
        set -e
        "$@"
    )
    status=$?
    set -e
    if ((status != 0)); then
        result="FAILED (exit $status)"
        failed=1
    fi
    echo "== $name: $result in $((SECONDS - start)) s" >&2
    report+=$(printf '  %-34s %5d s  %s' "$name" $((SECONDS - start)) "$result")$'\n'
}

# build PRESET [CMAKE_OPTION...]
build() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
}

suite() {
    ctest --preset "$1" -j "$test_jobs" --timeout 300
}

sanitize_suite() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 suite sanitize
}

# Every fuzz target runs for 20 s, all at once, on inputs grown from its checked-in seeds (a copy:
# libFuzzer adds what it finds). An input that breaks an invariant is kept as
# build-fuzz/NAME-crash-*, to replay with build-fuzz/fuzz/NAME_fuzz FILE.
fuzz_run() {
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
    ((${#fuzzing[@]} > 0)) || { echo "no fuzz target was built" >&2; return 1; }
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
}

stage "dependencies" scripts/ensure-deps.sh test
# scripts/run.sh may have configured build/ without the tests, before they were installed.
stage "default build" build default -DPEMVORA_TESTS=ON -DPEMVORA_BENCH=ON
stage "windows build" build windows
stage "clang-format and clang-tidy" scripts/lint.sh
stage "sanitize build" build sanitize
stage "sanitize tests" sanitize_suite
stage "fuzz build" build fuzz
stage "fuzz run" fuzz_run
stage "default tests" suite default
stage "Qt-free build" build logic
stage "Qt-free tests" suite logic
stage "windows tests under wine" scripts/wine-prefix.sh scripts/wine-display.sh ctest --preset windows -j "$jobs" --timeout 300

echo "scripts/test.sh, with $jobs build jobs and $test_jobs test jobs:"
printf '%s' "$report"
printf '  %-34s %5d s  %s\n' "total" "$SECONDS" "$( ((failed)) && echo "SOME STAGE FAILED" || echo "every stage passed")"
exit "$failed"
