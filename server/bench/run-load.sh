#!/usr/bin/env bash
# Measures the game server: starts it on 127.0.0.1 with a fresh SQLite database in a temporary
# directory, runs the load generator against it, and stops it again.
#
#   server/bench/run-load.sh [BUILD_DIR]                 save syncs, then leaderboard reads (10 s each)
#   server/bench/run-load.sh [BUILD_DIR] soak [OPTIONS]  the soak: 10 000 shops for 5 minutes,
#                                                        or as OPTIONS say (--players, --seconds, ...)
#   server/bench/run-load.sh [BUILD_DIR] crowd [OPTIONS] save syncs from 5 000 connections at once
#                                                        (--clients N for another crowd), the server
#                                                        on two processors and the load generator on
#                                                        two others when the machine has four
#   server/bench/run-load.sh [BUILD_DIR] players [--players N] [OPTIONS]
#                                                        save syncs and leaderboard reads, anonymous and
#                                                        signed in, on a database of 2 000 ranked shops
#                                                        and on one of N (default 100 000), with the
#                                                        ratios between them
#
# Further options go to zerbostan-server-load; ZERBOSTAN_SERVER_ARGS adds server options
# (for example "--threads 2").
set -euo pipefail

build=${1:-build}
[ $# -gt 0 ] && shift
mode=${1:-figures}
[ $# -gt 0 ] && shift

server=$build/server/zerbostan-server
load=$build/server/zerbostan-server-load
for binary in "$server" "$load"; do
    [ -x "$binary" ] || { echo "$binary is missing: build the zerbostan-server and zerbostan-server-load targets" >&2; exit 2; }
done

dir=$(mktemp -d)
pid=
stop_server() {
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}
trap 'stop_server; rm -rf "$dir"' EXIT

# Starts the server on the SQLite database $1 and sets url.
start_server() {
    # Every simulated shop signs in from this one address, so the sign-in and chat limits are off.
    # shellcheck disable=SC2086
    ${pin_server:-} "$server" --listen 127.0.0.1:0 --db "sqlite:$1" --quiet --auth-limit 0 --chat-limit 0 \
        ${ZERBOSTAN_SERVER_ARGS:-} >"$dir/out" 2>"$dir/log" &
    pid=$!
    for _ in $(seq 100); do
        grep -q "listening on" "$dir/out" && break
        sleep 0.1
    done
    url=$(grep -o 'http://[0-9.]*:[0-9]*' "$dir/out") || { cat "$dir/log" >&2; exit 1; }
}

# The requests a second and the p99 in milliseconds of the load generator's summary line in $1.
rate_of() { sed -n 's|.* = \([0-9.]*\)/s,.*|\1|p' "$1"; }
p99_of() { sed -n 's|.* p99 \([0-9.]*\) ms.*|\1|p' "$1"; }

case $mode in
figures)
    start_server "$dir/bench.db"
    "$load" --url "$url" --mode sync "$@"
    "$load" --url "$url" --mode leaderboard "$@"
    ;;
crowd)
    # Client and server on cores of their own, so that the figures are the server's alone.
    if [ "$(nproc)" -ge 4 ]; then
        pin_server="taskset -c 0,1"
        pin_load="taskset -c 2,3"
    fi
    # A descriptor a connection on both sides.
    [ "$(ulimit -n)" = unlimited ] || [ "$(ulimit -n)" -ge 12000 ] || ulimit -n 12000 2>/dev/null || true
    start_server "$dir/bench.db"
    ${pin_load:-} "$load" --url "$url" --mode sync --clients 5000 "$@"
    ;;
soak)
    start_server "$dir/bench.db"
    "$load" --url "$url" --mode soak "$@"
    ;;
players)
    players=100000
    options=()
    while [ $# -gt 0 ]; do
        case $1 in
        --players) players=$2; shift 2 ;;
        *) options+=("$1"); shift ;;
        esac
    done
    for count in 2000 "$players"; do
        echo "== $count shops"
        "$server" --db "sqlite:$dir/$count.db" --seed-players "$count" 2>"$dir/log" || { cat "$dir/log" >&2; exit 1; }
        start_server "$dir/$count.db"
        "$load" --url "$url" --mode sync "${options[@]}" | tee "$dir/sync-$count"
        "$load" --url "$url" --mode leaderboard "${options[@]}" | tee "$dir/anonymous-$count"
        "$load" --url "$url" --mode leaderboard --signed-in "${options[@]}" | tee "$dir/signed-$count"
        stop_server
        rm -f "$dir/$count.db"*
    done
    awk -v small=2000 -v large="$players" \
        -v sync_small="$(rate_of "$dir/sync-2000")" -v sync_large="$(rate_of "$dir/sync-$players")" \
        -v p99_small="$(p99_of "$dir/sync-2000")" -v p99_large="$(p99_of "$dir/sync-$players")" \
        -v anonymous="$(rate_of "$dir/anonymous-$players")" -v signed="$(rate_of "$dir/signed-$players")" 'BEGIN {
        printf "players: syncs at %d shops run at %.2fx their rate at %d (p99 %.2f ms, at %d: %.2f ms)\n",
               large, sync_large / sync_small, small, p99_large, small, p99_small
        printf "players: signed-in leaderboard reads at %d shops run at %.2fx the anonymous ones\n",
               large, signed / anonymous
    }'
    ;;
*)
    echo "usage: $0 [BUILD_DIR] [figures|crowd|soak|players] [load generator options]" >&2
    exit 2
    ;;
esac
