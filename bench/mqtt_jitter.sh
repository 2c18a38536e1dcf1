#!/usr/bin/env bash
# The housekeeping tick's spacing (build/bench/mqtt_tick_jitter) with no publishing, with the
# broker's port refusing, with it black-holed (connection attempts dropped unanswered), and
# with a real local mosquitto.
# Usage: bench/mqtt_jitter.sh [BUILD_DIR] [SECONDS]   (defaults: build, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/processes.sh
build=${1:-build}
seconds=${2:-60}
probe="$build/bench/mqtt_tick_jitter"
[ -x "$probe" ] || { echo "build first: $probe" >&2; exit 2; }
work=$(mktemp -d)
end_at_exit "$work"

start_broker "$work"
for mode in none refused blackhole "$broker_port"; do
    "$probe" "$mode" "$seconds"
done
