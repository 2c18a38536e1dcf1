#!/usr/bin/env bash
# The source gates: every C++ file as .clang-format writes it, and clang-tidy clean with the
# checks of .clang-tidy. Needs a configured build/ (its compile_commands.json); the Windows
# layer (win32/ folders) is checked against build-windows/ when that is configured.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"

# A clang-tidy of one of our files takes up to about 500 MB: no more run at once than the memory
# that is free now holds, so that a machine busy with builds does not run out of it.
available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
tidy_jobs=$((available_mb / 512))
if ((tidy_jobs > $(nproc))); then tidy_jobs=$(nproc); fi
if ((tidy_jobs < 1)); then tidy_jobs=1; fi

mapfile -t units < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'fuzz/*.cpp' |
    grep -v '/win32/')
mapfile -t windows_units < <(git ls-files 'src/*/win32/*.cpp' 'tests/*/win32/*.cpp')
# clang reads mingw-w64's compile commands with the target and the C++ headers named.
mingw_cxx=/usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++
windows_tidy() {
    [[ -f build-windows/compile_commands.json ]] || return 0
    printf '%s\n' "${windows_units[@]}" |
        xargs -r -P "$tidy_jobs" -n 1 clang-tidy -p build-windows --quiet \
            --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-isystem"$mingw_cxx" \
            --extra-arg=-isystem"$mingw_cxx/x86_64-w64-mingw32"
}
if ! { printf '%s\n' "${units[@]}" | xargs -P "$tidy_jobs" -n 1 clang-tidy -p build --quiet &&
    windows_tidy; } >build/clang-tidy.log 2>&1; then
    grep -E 'warning:|error:' -A3 build/clang-tidy.log >&2 || cat build/clang-tidy.log >&2
    echo "clang-tidy found problems (all of its output: build/clang-tidy.log)" >&2
    exit 1
fi
echo "clang-format and clang-tidy: clean"
