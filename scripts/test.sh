#!/usr/bin/env bash
# Builds everything and runs every test: the normal build in build/ with the source gates
# (clang-format, clang-tidy), the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/, then the whole suite of the normal build.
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

ctest --preset default -j "$jobs" --timeout 300
