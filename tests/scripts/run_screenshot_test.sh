#!/usr/bin/env bash
# scripts/run.sh without a display: it asks scripts/ensure-deps.sh for the display set, runs the
# monitor on a virtual X server and saves a picture of the monitor's window, not of the whole
# screen: a PNG of the window's client size (src/app/window_layout.h). The script runs as it is,
# copied into a scratch tree beside copies of the built programs, with a build.sh and an
# ensure-deps.sh there that only note their call: nothing is built or installed.
# Skipped (77) without Xvfb and xdotool.
# usage: run_screenshot_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool (scripts/ensure-deps.sh display)"; exit 77; }
done
fail() {
    echo "FAIL: $*" >&2
    [ -f "$tree/run.log" ] && sed 's/^/  run.sh: /' "$tree/run.log" >&2
    exit 1
}

# The client size, as the layout states it: the outer size less the frame and the caption.
layout="$source_dir/src/app/window_layout.h"
constant() {
    sed -n "s/^inline constexpr int $1 = \([0-9]*\);.*/\1/p" "$layout"
}
outer_width=$(constant kOuterWidth)
outer_height=$(constant kOuterHeight)
frame=$(constant kFrameEdge)
caption=$(constant kCaptionHeight)
[[ -n $outer_width && -n $outer_height && -n $frame && -n $caption ]] ||
    { echo "FAIL: no window size in $layout" >&2; exit 1; }
width=$((outer_width - 2 * frame))
height=$((outer_height - caption - 2 * frame))

tree=$(mktemp -d)
run=
cleanup() {
    if [ -n "$run" ]; then
        kill -TERM "$run" 2>/dev/null || true
        wait "$run" 2>/dev/null || true
    fi
    rm -rf "$tree"
}
trap cleanup EXIT
mkdir -p "$tree/scripts" "$tree/build" "$tree/home" "$tree/runtime"
chmod 700 "$tree/runtime"
cp "$source_dir/scripts/run.sh" "$tree/scripts/"
for stub in build.sh ensure-deps.sh; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$stub" "$tree" >"$tree/scripts/$stub"
    chmod +x "$tree/scripts/$stub"
done
# The programs find their faces beside themselves (build/fonts).
cp "$build_dir/pemvora" "$build_dir/pemvora-meter" "$tree/build/"
cp -r "$build_dir/fonts" "$tree/build/"

shot="$tree/build/monitor-screenshot.png"
(
    cd "$tree"
    unset DISPLAY WAYLAND_DISPLAY
    HOME="$tree/home" XDG_RUNTIME_DIR="$tree/runtime" XDG_CONFIG_HOME="$tree/home/.config" \
        exec scripts/run.sh --demo
) >"$tree/run.log" 2>&1 &
run=$!

# The first picture: a whole PNG once it is there (pemvora screenshot replaces it in one step).
size=
for _ in $(seq 600); do
    kill -0 "$run" 2>/dev/null || fail "run.sh ended before the first picture"
    if [ -s "$shot" ]; then
        read -r -a header <<<"$(od -An -v -tu1 -N24 "$shot" | tr -s ' \n' ' ')"
        if ((${#header[@]} == 24)); then
            [ "${header[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || fail "$shot is no PNG"
            # IHDR: the width, then the height, four bytes each, most significant first.
            shot_width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
            shot_height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
            size="${shot_width}x$shot_height"
            break
        fi
    fi
    sleep 0.1
done
[ -n "$size" ] || fail "no picture in $shot after 60 s"
[ "$size" = "${width}x$height" ] || fail "the picture is $size, not the window's ${width}x$height"
grep -qx "ensure-deps.sh display" "$tree/calls" || fail "run.sh did not ask for the display set"
grep -q "Pressed 打开串口 for you." "$tree/run.log" || fail "run.sh did not press 打开串口"
grep -q "A screenshot of its window is saved every 5 seconds to $shot" "$tree/run.log" ||
    fail "run.sh does not say where the window's picture goes"

kill -TERM "$run"
status=0
wait "$run" || status=$?
run=
((status == 130)) || fail "run.sh ended with $status on SIGTERM, not 130"
echo "run.sh without a display: a ${size} picture of the window"
