#!/usr/bin/env bash
# Builds what is missing, then shows the readings of the sample capture that the repo ships.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
exec build/pemvora decode samples/steady.bin "$@"
