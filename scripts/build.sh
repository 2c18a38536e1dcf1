#!/usr/bin/env bash
# Configures and builds the default preset into build/, installing first what building the
# programs needs (scripts/ensure-deps.sh run). The tests and benchmarks are built too when
# GoogleTest and Google Benchmark are installed (scripts/test.sh installs them), and left out
# otherwise: the programs need neither.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh run
tests=ON
for p in libgtest-dev libgmock-dev libbenchmark-dev; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        tests=OFF
    fi
done
cmake --preset default -DPEMVORA_TESTS=$tests -DPEMVORA_BENCH=$tests >/dev/null
cmake --build --preset default -j "$(nproc)"
