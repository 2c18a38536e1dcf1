#!/usr/bin/env bash
# Runs a command with a fresh wine prefix of its own, in a temporary folder that is removed
# afterwards: `scripts/wine-prefix.sh ctest --preset windows`. Wine is quiet, asks for no Mono or
# Gecko, and the wine server of the prefix has ended before this returns.
set -euo pipefail
source "$(dirname "$0")/wine-lib.sh"

fresh_wine_prefix pemvora-wine
"$@"
