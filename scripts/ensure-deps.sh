#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing: directly as root, through
# sudo otherwise.
#
#   scripts/ensure-deps.sh run        building the programs and opening the window (scripts/build.sh)
#   scripts/ensure-deps.sh display    a virtual X server and what scripts/run.sh does on it, for
#                                     a machine without a display
#   scripts/ensure-deps.sh test       everything scripts/test.sh needs: run, display and the rest
#                                     (GoogleTest, the sanitizers' and fuzzers' clang, the source
#                                     gates, mingw-w64 and wine, the packaging tools...)
#   scripts/ensure-deps.sh            the same as test
#   scripts/ensure-deps.sh --list SET...   prints the sets' packages, one a line, installing nothing
set -euo pipefail

# The default build of the programs (-DPEMVORA_TESTS=OFF -DPEMVORA_BENCH=OFF) and the window:
# CMake's Qt 6 components Core, Gui, Widgets, SerialPort and Svg (Gui wants OpenGL's headers),
# pkg-config for fontconfig and libmosquitto (whose header alone is needed: the library is
# opened at run time), python3's fontTools to cut the window's faces out of Noto CJK, the Lato
# faces the window falls back to, and Qt's xcb platform to show it. fontTools wants SciPy or
# munkres: munkres, a small pure-Python module, keeps SciPy (and the Boost and OpenBLAS that its
# compiler brings) away.
run_packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev qt6-qpa-plugins
    libfontconfig-dev libmosquitto-dev
    python3-fonttools python3-munkres fonts-noto-cjk fonts-lato
)
# Without a display, scripts/run.sh starts Xvfb and finds the window with xdotool.
display_packages=(
    xvfb xauth xfonts-base xdotool
)
# The rest of scripts/test.sh: the tests' and benchmarks' libraries, clang for the sanitizers,
# the fuzzers and the source gates, perf and time for the benchmarks, a broker for the MQTT
# tests, a private session bus for the desktop notifications' test, the Debian package's tools,
# the Windows build and wine to test it.
test_packages=(
    git fonttools x11-utils
    libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    time linux-perf
    mosquitto mosquitto-clients openssl dbus-daemon
    dpkg-dev file lintian man-db systemd appstream desktop-file-utils
    g++-mingw-w64-x86-64-posix wine wine64 googletest nsis icoutils liblnk-utils
)

usage() {
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

list=0
if [ "${1:-}" = --list ]; then
    list=1
    shift
fi
[ $# -gt 0 ] || set -- test

packages=()
for set in "$@"; do
    case "$set" in
        run) packages+=("${run_packages[@]}") ;;
        display) packages+=("${display_packages[@]}") ;;
        test) packages+=("${run_packages[@]}" "${display_packages[@]}" "${test_packages[@]}") ;;
        *)
            echo "ensure-deps.sh: no set named '$set'" >&2
            usage
            ;;
    esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')

if ((list)); then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
# The run and display sets install what they name and what that depends on, none of the
# packages merely recommended; the test set, as apt would, with them.
recommends=(--no-install-recommends)
for set in "$@"; do
    if [ "$set" = test ]; then recommends=(); fi
done
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${recommends[@]}" "${missing[@]}"
