#!/usr/bin/env bash
# How much processor time the game costs while it sits idle on a screen.
#
#   bench/idle-cpu.sh [BUILD_DIR] [MODE...]
#
# BUILD_DIR defaults to ./build and must hold zerbostan and zerbostan-startup-probe.
# MODE is any of:
#   shop       the shop tab, where the game opens, with the welcome done and no dialog up
#   welcome    a fresh player: the welcome dialog over the shop tab
#   saver      the shop tab with the battery saver on
# (all three when none is given). Each mode runs offscreen and, when xvfb-run is installed,
# under a virtual X server with the xcb platform.
#
# Every run starts the game at 540 x 960 in a data directory of its own, waits WARMUP seconds
# (default 6) for the splash and the first paints, then reads utime + stime of the process from
# /proc/PID/stat over MEASURE_SECONDS seconds (default 30) and prints them as "% of one core". With
# strace installed it then counts the futex calls of all threads over FUTEX_SECONDS (default 10).
set -euo pipefail

build=${1:-build}
if [[ $# -gt 0 ]]; then shift; fi
modes=("$@")
[[ ${#modes[@]} -eq 0 ]] && modes=(shop welcome saver)

game="$build/zerbostan"
probe="$build/zerbostan-startup-probe"
warmup=${WARMUP:-6}
seconds=${MEASURE_SECONDS:-30}
futex_seconds=${FUTEX_SECONDS:-10}
ticks=$(getconf CLK_TCK)

for tool in "$game" "$probe"; do
    [[ -x "$tool" ]] || { echo "missing $tool (build first)" >&2; exit 2; }
done

cpu_ticks() {
    # Fields 14 and 15 (utime, stime); the command name in field 2 may hold spaces.
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    echo $(( f[11] + f[12] ))
}

prepare() {
    local mode=$1 dir
    dir=$(mktemp -d)
    if [[ $mode != welcome ]]; then
        QT_QPA_PLATFORM=offscreen "$probe" prepare --data-dir="$dir" >/dev/null 2>&1 \
            || { echo "could not prepare a player" >&2; exit 2; }
        # The prepared player was away for hours; saved just now, no dialog greets them.
        /usr/bin/python3 - "$dir/save.json" <<'PY'
import json, sys, time
path = sys.argv[1]
with open(path) as f:
    save = json.load(f)
save["last_saved_unix"] = int(time.time())
with open(path, "w") as f:
    json.dump(save, f)
PY
    fi
    if [[ $mode == saver ]]; then
        echo '{"battery_saver":true}' >"$dir/settings.json"
    fi
    echo "$dir"
}

# The game's pid: xvfb-run starts it as a child of its own shell.
game_pid() {
    local parent=$1 pid
    for _ in $(seq 50); do
        pid=$(pgrep -n -P "$parent" -x zerbostan || true)
        [[ -z $pid ]] && pid=$(pgrep -n -f "^$game --data-dir=$2" || true)
        [[ -n $pid ]] && { echo "$pid"; return; }
        sleep 0.1
    done
    return 1
}

measure() {
    local mode=$1 platform=$2 dir pid runner
    dir=$(prepare "$mode")
    if [[ $platform == xcb ]]; then
        QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 540x1000x24" "$game" --data-dir="$dir" >/dev/null 2>&1 &
    else
        QT_QPA_PLATFORM=offscreen "$game" --data-dir="$dir" >/dev/null 2>&1 &
    fi
    runner=$!
    pid=$(game_pid "$runner" "$dir")
    sleep "$warmup"
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    local percent
    percent=$(awk -v t=$(( after - before )) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
    local futex="-"
    if command -v strace >/dev/null; then
        # timeout ends strace with an interrupt, which makes it print its table.
        futex=$({ timeout -s INT "$futex_seconds" strace -f -c -e trace=futex -p "$pid" 2>&1 >/dev/null || true; } \
            | awk '$NF == "futex" { print $4 }')
        [[ -n $futex ]] || futex=0
        futex=$(awk -v n="$futex" -v s="$futex_seconds" 'BEGIN { printf "%.0f", n / s }')
    fi
    printf '%-8s %-9s %6s %% of one core   %6s futex calls/s\n' "$mode" "$platform" "$percent" "$futex"
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    rm -rf "$dir"
}

platforms=(offscreen)
command -v xvfb-run >/dev/null && platforms+=(xcb)
for mode in "${modes[@]}"; do
    for platform in "${platforms[@]}"; do
        measure "$mode" "$platform"
    done
done
