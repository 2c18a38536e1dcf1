# Helpers of the scripts and benchmarks that run processes of their own beside the programs: a
# private X server, a local MQTT broker. Source it from the repository's root
# (`. scripts/processes.sh`), then call end_at_exit with the scratch folder; every process
# started in the background goes into the array `pids`.

pids=()

# end_at_exit DIR: when the script exits, however it exits, the processes in pids are ended
# and DIR is removed with everything in it.
end_at_exit() {
    scratch_dir=$1
    trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
          wait 2>/dev/null || true
          rm -rf "$scratch_dir"' EXIT
}

# start_xvfb DIR [XVFB_OPTION...]: a private X server of 1024 x 768 that picks a free display
# itself (it writes the number to fd 3 once it accepts clients); exports DISPLAY. Its notes go
# to DIR/xvfb.log. It never resets: a server that resets when its last client leaves refuses
# the next one for a moment, and the benchmarks start and end windows one after the other.
start_xvfb() {
    local dir=$1
    shift
    Xvfb -displayfd 3 -screen 0 1024x768x24 "$@" -noreset -nolisten tcp 3>"$dir/display" \
        2>"$dir/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do grep -q . "$dir/display" 2>/dev/null && break; sleep 0.05; done
    DISPLAY=":$(head -n1 "$dir/display")"
    export DISPLAY
    [ "$DISPLAY" != ":" ] || { cat "$dir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
}

# start_broker DIR: a mosquitto on a port of 127.0.0.1 that nothing listened on, taking anyone,
# keeping nothing; sets broker_port and broker (its pid) once it accepts connections.
start_broker() {
    local dir=$1
    local mosquitto
    mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
    broker_port=$((20000 + RANDOM % 20000))
    while (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null; do
        broker_port=$((broker_port + 1))
    done
    {
        echo "listener $broker_port 127.0.0.1"
        echo "allow_anonymous true"
        echo "persistence false"
        echo "log_dest none"
        [ "$(id -u)" -eq 0 ] && echo "user root"
    } >"$dir/mosquitto.conf"
    "$mosquitto" -c "$dir/mosquitto.conf" 2>"$dir/mosquitto.err" &
    broker=$!
    pids+=("$broker")
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$broker_port") 2>/dev/null && break
        sleep 0.05
    done
}
