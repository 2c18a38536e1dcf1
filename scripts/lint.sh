#!/usr/bin/env bash
# The source gates: every C++ file as .clang-format writes it, and clang-tidy clean with the
# checks of .clang-tidy. Needs a configured build/ (its compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"

mapfile -t units < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'fuzz/*.cpp')
if ! printf '%s\n' "${units[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet >build/clang-tidy.log 2>&1; then
    grep -E 'warning:|error:' -A3 build/clang-tidy.log >&2 || cat build/clang-tidy.log >&2
    echo "clang-tidy found problems (all of its output: build/clang-tidy.log)" >&2
    exit 1
fi
echo "clang-format and clang-tidy: clean"
