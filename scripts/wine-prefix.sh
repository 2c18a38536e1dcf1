#!/usr/bin/env bash
# Runs a command with a fresh wine prefix of its own, in a temporary folder that is removed
# afterwards: `scripts/wine-prefix.sh ctest --preset windows`. Wine is quiet, asks for no Mono or
# Gecko, its wine server runs until the command ends, and it has ended before this returns.
set -euo pipefail
source "$(dirname "$0")/wine-lib.sh"

fresh_wine_prefix pemvora-wine
# The tests share this prefix and start wine one after another: its server must not end between
# them. It is ended at exit like any other.
keep_wine_server
"$@"
