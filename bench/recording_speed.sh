#!/usr/bin/env bash
# Times `pemvora plot` and `pemvora export` as whole processes on made-up daily logs: one full
# day (86 400 lines) and a month of full days (31 files), and reports the peak memory of each,
# which should not grow with the number of days.
#   bench/recording_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
pemvora=$(realpath "$build/pemvora")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line a second of a battery discharging through a load, in the monitor's own bytes: GBK
# 时 分 秒 (octal escapes), CR LF, the header first.
make_day() {
    local day=$1 file=$2
    printf '%s\r\n' "$(printf '时间(H:M:S),电压(V),,电流(A),,功率(W),,电阻(R),,瓦时(Wh),,安时(Ah),' |
        iconv -f UTF-8 -t GBK)" >"$file"
    awk -v day="$day" 'BEGIN {
        for (s = 0; s < 86400; ++s) {
            t = day * 86400 + s
            v = 12.6 - t / 400000 + 0.05 * sin(s / 97)
            a = 1.2 + 0.3 * sin(s / 1800)
            printf "%d\312\261%d\267\326%d\303\353,%.3f,V,%.4f,A,%.3f,W,%.3f,R,%.4f,Wh,%.4f,Ah\r\n",
                int(s / 3600), int(s / 60) % 60, s % 60, v, a, v * a, v / a, t * 14.4 / 3600,
                t * 1.2 / 3600
        }
    }' >>"$file"
}

mkdir "$work/day" "$work/month"
make_day 0 "$work/day/QUMA2026315.csv"
for d in $(seq 1 31); do
    make_day $((d - 1)) "$work/month/QUMA20263$d.csv"
done

# Median wall time in seconds and the largest peak resident set in MiB over the runs.
measure() {
    local times=() peak=0
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
            cat "$work/err" >&2
            exit 1
        }
        read -r seconds kib <"$work/time"
        times+=("$seconds")
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    printf '%8s s  %6.1f MiB' "$median" "$(echo "$peak / 1024" | bc -l)"
}

lines_day=$(($(wc -l <"$work/day/QUMA2026315.csv") - 1))
month_files=("$work/month"/QUMA*.csv)
printf 'one day: %d lines, %s; a month: %d files, %s\n' "$lines_day" \
    "$(du -h "$work/day/QUMA2026315.csv" | cut -f1)" "${#month_files[@]}" \
    "$(du -ch "${month_files[@]}" | tail -n1 | cut -f1)"
printf 'plot, one day:     %s\n' "$(measure "$pemvora" plot "$work/day/QUMA2026315.csv" -o "$work/d.png")"
printf 'plot, a month:     %s\n' "$(measure "$pemvora" plot "${month_files[@]}" -o "$work/m.png")"
printf 'export, one day:   %s\n' "$(measure "$pemvora" export "$work/day/QUMA2026315.csv")"
printf 'export, a month:   %s\n' "$(measure "$pemvora" export "${month_files[@]}")"
printf 'plot, 3200x1800, a month: %s\n' \
    "$(measure "$pemvora" plot "${month_files[@]}" --size 3200x1800 -o "$work/m2.png")"
