#!/usr/bin/env bash
# Many loggers on one broker: LOGGERS copies of `pemvora log --mqtt`, each on its own
# `pemvora sim` (each pair in a folder of its own, as port numbers go to 20 only), publishing
# to one local mosquitto for SECONDS. Reports the state messages a subscriber receives per
# second (one per logger and second is expected), the lost ones (gaps in each logger's
# one-a-second times), and one logger's CPU share with --mqtt, then again without it.
# Usage: bench/mqtt_scale.sh [BUILD_DIR] [SECONDS] [LOGGERS]   (defaults: build, 60, 50)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/processes.sh
build=$(realpath "${1:-build}")
seconds=${2:-60}
count=${3:-50}
[ -x "$build/pemvora" ] || { echo "build first: $build/pemvora" >&2; exit 2; }

work=$(mktemp -d)
end_at_exit "$work"

start_broker "$work"
port=$broker_port

for i in $(seq "$count"); do
    dir="$work/m$i"
    mkdir -p "$dir/run"
    cp "$build/pemvora" "$dir/"
    (cd "$dir" && XDG_RUNTIME_DIR="$dir/run" exec ./pemvora sim --port 1 >sim.out 2>&1) &
    pids+=("$!")
done
for i in $(seq "$count"); do
    for _ in $(seq 200); do [ -e "$work/m$i/COM1" ] && break; sleep 0.02; done
done

# CPU ticks (utime + stime) of the given processes, one line each.
cpu_ticks() { for pid in "$@"; do awk '{print $14 + $15}' "/proc/$pid/stat"; done; }

# Starts the loggers, publishing when $1 is "mqtt", and lets them settle; sets $loggers.
run_loggers() {
    loggers=()
    for i in $(seq "$count"); do
        local publish=()
        # The id defaults to the host name and the port, the same in every folder.
        [ "$1" = mqtt ] && publish=(--mqtt "mqtt://127.0.0.1:$port" --mqtt-id "scale-$i")
        (cd "$work/m$i" && XDG_RUNTIME_DIR="$work/m$i/run" exec ./pemvora log --port 1 \
            --record "${publish[@]}" >log.out 2>log.err) &
        loggers+=("$!")
        pids+=("$!")
    done
    sleep 5
}
stop_loggers() { kill "${loggers[@]}"; wait "${loggers[@]}" 2>/dev/null || true; }

# The mean and the largest CPU share of one logger, from two readings of cpu_ticks.
cpu_share() {
    paste "$1" "$2" | awk -v hz="$(getconf CLK_TCK)" -v t="$seconds" '
        { share = 100 * ($2 - $1) / hz / t; sum += share; if (share > max) max = share; n++ }
        END { printf "mean %.2f %%, largest %.2f %% of one core", sum / n, max }'
}

echo "$count loggers, each on its own virtual meter, one mosquitto, $seconds s"

run_loggers mqtt
mosquitto_sub -h 127.0.0.1 -p "$port" -t 'pemvora/+/state' -F '%t %p' >"$work/states" &
sub=$!
pids+=("$sub")
cpu_ticks "${loggers[@]}" >"$work/cpu0"
broker0=$(cpu_ticks "$broker")
sleep "$seconds"
cpu_ticks "${loggers[@]}" >"$work/cpu1"
broker1=$(cpu_ticks "$broker")
kill "$sub"
echo "with --mqtt:    one logger $(cpu_share "$work/cpu0" "$work/cpu1")"
stop_loggers
# Per logger: the seconds its states carry; a second missing between its first and last is a
# lost message.
awk -v n="$count" '
    {
        id = $1; p = index($0, "\"time\":\"") + 19  # past "time":" and the date
        s = substr($0, p, 2) * 3600 + substr($0, p + 3, 2) * 60 + substr($0, p + 6, 2)
        got[id]++; if (!(id in first) || s < first[id]) first[id] = s; if (s > last[id]) last[id] = s
        total++
    }
    END {
        for (id in got) {
            span = last[id] - first[id] + 1; spans += span; lost += span - got[id]; ids++
        }
        printf "received:       %d states from %d of %d loggers = %.1f per second; lost %d\n",
               total, ids, n, total / (spans / ids), lost
    }' "$work/states"
awk -v a="$broker0" -v b="$broker1" -v hz="$(getconf CLK_TCK)" -v t="$seconds" \
    'BEGIN { printf "broker:         %.2f %% of one core\n", 100 * (b - a) / hz / t }'

run_loggers plain
cpu_ticks "${loggers[@]}" >"$work/cpu0"
sleep "$seconds"
cpu_ticks "${loggers[@]}" >"$work/cpu1"
echo "without --mqtt: one logger $(cpu_share "$work/cpu0" "$work/cpu1")"
stop_loggers
