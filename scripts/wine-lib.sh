# shellcheck shell=bash
# Sourced (not run) by the scripts that run wine: a fresh wine prefix and a private X display,
# each made by one function and removed when the sourcing script exits, whatever way it exits.
#   source "$(dirname "$0")/wine-lib.sh"
#   fresh_wine_prefix pemvora-installer   # exports WINEPREFIX; wine quiet, no Mono or Gecko
#   private_x_display -noreset            # exports DISPLAY; more options go to Xvfb
#   quietly wine reg add ...              # its output shown only if it fails
# A command that fails and so ends the sourcing script names itself, its file and line: wine's and
# Xvfb's own messages are mostly kept off the output.

set -E
trap '_wine_lib_failed $? "$BASH_COMMAND" "${BASH_SOURCE[0]:-$0}" "$LINENO"' ERR
_wine_lib_failed() {
    echo "${3##*/}:$4: '$2' failed (exit $1)" >&2
}

# quietly COMMAND [ARG...]: runs the command with its output held back, and shows that output on
# standard error only if the command fails. The output goes to a file, not a pipe: the wine
# services a wine program starts keep its descriptors open for as long as the server runs.
quietly() {
    local output status=0
    output=$(mktemp)
    "$@" >"$output" 2>&1 || status=$?
    if ((status != 0)); then
        echo "$* failed (exit $status):" >&2
        cat "$output" >&2
    fi
    rm -f "$output"
    return "$status"
}

# at_exit COMMAND [ARG...]: run the command as the script exits, before those registered
# earlier (so a program is stopped before the display or prefix it runs in goes).
_wine_lib_at_exit=()
at_exit() {
    _wine_lib_at_exit+=("$(printf '%q ' "$@")")
    trap _wine_lib_run_at_exit EXIT
}
_wine_lib_run_at_exit() {
    local i
    for ((i = ${#_wine_lib_at_exit[@]} - 1; i >= 0; i--)); do
        eval "${_wine_lib_at_exit[i]}"
    done
}

# fresh_wine_prefix NAME: a new wine prefix in a temporary folder named after NAME, booted, as
# WINEPREFIX. At exit its wine server is ended and waited for, and the folder removed.
fresh_wine_prefix() {
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    at_exit _wine_lib_end_prefix "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
}
# keep_wine_server: the wine server of $WINEPREFIX runs from now until the script exits, however
# long no wine program runs. A server left alone ends a few seconds after its last program, and
# a program that starts while it is ending has its connection reset ("wine client error:0:
# recvmsg: Connection reset by peer"); tests that start wine one after another meet that window,
# the wider the busier the machine. Not for a prefix whose script waits for its server to end
# (`wineserver -w` would then wait for ever).
keep_wine_server() {
    wineserver -p
}
_wine_lib_end_prefix() {
    WINEPREFIX=$1 wineserver -k 2>/dev/null || true
    WINEPREFIX=$1 wineserver -w 2>/dev/null || true
    rm -rf "$1"
}

# private_x_display [XVFB-OPTION...]: an X server of this script's own (Xvfb, 1024x768, or the
# width x height x depth in PEMVORA_XVFB_SCREEN), as DISPLAY, once it has told its display
# number. At exit it is stopped.
private_x_display() {
    local displays
    displays=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${PEMVORA_XVFB_SCREEN:-1024x768x24}" -nolisten tcp "$@" \
        3>"$displays" >/dev/null 2>&1 &
    local xvfb=$!
    at_exit _wine_lib_end_display "$xvfb" "$displays"
    for _ in $(seq 300); do
        [[ -s $displays ]] && break
        kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    [[ -s $displays ]] || { echo "Xvfb gave no display number" >&2; exit 1; }
    DISPLAY=:$(head -n 1 "$displays")
    export DISPLAY
}
# window_test_start: what a test that drives a window under wine sets up first: an X server of
# its own, which never resets (so a window's second start is not refused while the first one's
# connection goes, and no window of another test can take its pointer or clicks); a work folder
# as $work; and $meter, to hold the window's process id once started, which is killed at exit.
window_test_start() {
    : "${WINEPREFIX:?needs a wine prefix: run through scripts/wine-prefix.sh}"
    private_x_display -noreset
    work=$(mktemp -d)
    meter=""
    at_exit _wine_lib_end_window_test
}
_wine_lib_end_window_test() {
    if [[ -n $meter ]]; then kill "$meter" 2>/dev/null || true; fi
    rm -rf "$work"
}
_wine_lib_end_display() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    rm -f "$2"
}
