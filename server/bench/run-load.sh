#!/usr/bin/env bash
# Measures the game server: starts it on 127.0.0.1 with a fresh SQLite database in a temporary
# directory, runs the load generator against it, and stops it again.
#
#   server/bench/run-load.sh [BUILD_DIR]                 save syncs, then leaderboard reads (10 s each)
#   server/bench/run-load.sh [BUILD_DIR] soak [OPTIONS]  the soak: 10 000 shops for 5 minutes,
#                                                        or as OPTIONS say (--players, --seconds, ...)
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
# Every simulated shop signs in from this one address, so the sign-in and chat limits are off.
# shellcheck disable=SC2086
"$server" --listen 127.0.0.1:0 --db "sqlite:$dir/bench.db" --quiet --auth-limit 0 --chat-limit 0 \
    ${ZERBOSTAN_SERVER_ARGS:-} >"$dir/out" 2>"$dir/log" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

for _ in $(seq 100); do
    grep -q "listening on" "$dir/out" && break
    sleep 0.1
done
url=$(grep -o 'http://[0-9.]*:[0-9]*' "$dir/out") || { cat "$dir/log" >&2; exit 1; }

case $mode in
figures)
    "$load" --url "$url" --mode sync "$@"
    "$load" --url "$url" --mode leaderboard "$@"
    ;;
soak)
    "$load" --url "$url" --mode soak "$@"
    ;;
*)
    echo "usage: $0 [BUILD_DIR] [figures|soak] [load generator options]" >&2
    exit 2
    ;;
esac
