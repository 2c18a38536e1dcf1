#!/usr/bin/env bash
# Runs a command with a fresh wine prefix of its own, in a temporary folder that is removed
# afterwards: `scripts/wine-prefix.sh ctest --preset windows`. Wine is quiet, asks for no Mono or
# Gecko, and the wine server of the prefix has ended before this returns.
set -euo pipefail

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/pemvora-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap finish EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
"$@"
