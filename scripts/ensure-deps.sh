#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the monitor need, when any
# is missing: directly as root, through sudo otherwise.
set -euo pipefail

packages=(
    g++ cmake ninja-build git
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev qt6-qpa-plugins libfontconfig-dev libxcb1-dev
    fonts-noto-cjk fonttools fonts-lato xvfb xauth xfonts-base x11-utils xdotool
    clang libclang-rt-14-dev clang-format clang-tidy
    time linux-perf
    libmosquitto-dev mosquitto mosquitto-clients openssl
    dpkg-dev file lintian man-db systemd appstream desktop-file-utils
    g++-mingw-w64-x86-64-posix wine wine64 googletest nsis icoutils liblnk-utils
)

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
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
