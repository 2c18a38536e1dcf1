#!/usr/bin/env bash
# The housekeeping tick's spacing (build/bench/mqtt_tick_jitter) with no publishing, with the
# broker's port refusing, with it black-holed (connection attempts dropped unanswered), and
# with a real local mosquitto.
# Usage: bench/mqtt_jitter.sh [BUILD_DIR] [SECONDS]   (defaults: build, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
probe="$build/bench/mqtt_tick_jitter"
[ -x "$probe" ] || { echo "build first: $probe" >&2; exit 2; }
mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
work=$(mktemp -d)
trap 'kill "${broker:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

port=$((20000 + RANDOM % 20000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
{
    echo "listener $port 127.0.0.1"
    echo "allow_anonymous true"
    echo "persistence false"
    echo "log_dest none"
    [ "$(id -u)" -eq 0 ] && echo "user root"
} >"$work/mosquitto.conf"
"$mosquitto" -c "$work/mosquitto.conf" 2>"$work/mosquitto.err" &
broker=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done

for mode in none refused blackhole "$port"; do
    "$probe" "$mode" "$seconds"
done
