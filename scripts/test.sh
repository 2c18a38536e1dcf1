#!/usr/bin/env bash
# Builds everything and runs every test: the normal build in build/ with the source gates
# (clang-format, clang-tidy), the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/, a short run of each fuzz target, then the whole
# suite of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
jobs=$(nproc)

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
scripts/lint.sh

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset sanitize -j "$jobs" --timeout 300

# The fuzz targets are built and run briefly, so that they keep working: 20 s each on inputs
# grown from the checked-in corpus (a copy: libFuzzer adds what it finds).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for target in frame_decoder log_reader; do
    mkdir "$corpus/$target"
    cp "fuzz/corpus/$target"/* "$corpus/$target"/
    "build-fuzz/fuzz/${target}_fuzz" -max_total_time=20 -seed=1 -print_final_stats=1 \
        "$corpus/$target" 2>"build-fuzz/${target}_fuzz.log" || {
        tail -n 40 "build-fuzz/${target}_fuzz.log" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units' "build-fuzz/${target}_fuzz.log"
done

ctest --preset default -j "$jobs" --timeout 300
