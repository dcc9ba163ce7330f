#!/usr/bin/env bash
# Measures the game server: starts it on 127.0.0.1 with a fresh database, runs the load generator
# against it, and stops it again.
#
#   server/bench/run-load.sh [BUILD_DIR] [figures]           save syncs, then leaderboard reads (10 s each)
#   server/bench/run-load.sh [BUILD_DIR] soak [OPTIONS]      the soak: 10 000 shops for 5 minutes,
#                                                            or as OPTIONS say (--players, --seconds, ...)
#   server/bench/run-load.sh [BUILD_DIR] contention [OPTIONS]
#                                                            32 sellers, each synced from two connections
#                                                            at once, and 32 buyers emptying their
#                                                            listings for 10 s (--players, --clients,
#                                                            --seconds for others)
#   server/bench/run-load.sh [BUILD_DIR] crowd [OPTIONS]     save syncs from 5 000 connections at once
#                                                            (--clients N for another crowd), the server
#                                                            on two processors and the load generator on
#                                                            two others when the machine has four
#   server/bench/run-load.sh [BUILD_DIR] players [--players N] [OPTIONS]
#                                                            save syncs and leaderboard reads, anonymous and
#                                                            signed in, on a database of 2 000 ranked shops
#                                                            and on one of N (default 100 000), with the
#                                                            ratios between them
#
# figures, soak and contention also take, anywhere among the OPTIONS:
#   --db postgresql://...   run on a database created on that PostgreSQL server for the run and
#                           dropped afterwards, instead of a fresh SQLite file
#   --procs N               N server processes on that one database (default 1; SQLite allows one),
#                           the load spread over them
#   --cores N               each server process on N processors of its own (0 to N-1 for the
#                           first, N to 2N-1 for the second, ...) and the load generator on the two
#                           after them, as if each server had a machine to itself; the database
#                           runs where the system puts it
#
# After each run a line gives the processor time the servers used, and PostgreSQL's own when it is
# on this machine, in cores and per request; on PostgreSQL another gives the deadlocks of the run.
# Further options go to zerbostan-server-load; ZERBOSTAN_SERVER_ARGS adds server options
# (for example "--threads 2").
set -euo pipefail

build=${1:-build}
[ $# -gt 0 ] && shift
mode=figures
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
    mode=$1
    shift
fi
case $mode in
figures | soak | contention | crowd | players) ;;
*)
    echo "usage: $0 [BUILD_DIR] [figures|soak|contention|crowd|players] [--db URL] [--procs N] [--cores N] [load generator options]" >&2
    exit 2
    ;;
esac

db=
procs=1
cores=
options=()
while [ $# -gt 0 ]; do
    case $1 in
    --db) db=${2:?--db needs a URL}; shift 2 ;;
    --db=*) db=${1#--db=}; shift ;;
    --procs) procs=${2:?--procs needs a number}; shift 2 ;;
    --procs=*) procs=${1#--procs=}; shift ;;
    --cores) cores=${2:?--cores needs a number}; shift 2 ;;
    --cores=*) cores=${1#--cores=}; shift ;;
    *) options+=("$1"); shift ;;
    esac
done
set -- ${options[@]+"${options[@]}"}

[[ $procs =~ ^[1-9][0-9]*$ ]] || { echo "--procs takes a number of server processes, not $procs" >&2; exit 2; }
case $db in
'' | postgresql://* | postgres://*) ;;
*) echo "--db takes a postgresql:// URL; without it the run is on a fresh SQLite file" >&2; exit 2 ;;
esac
case $mode in
crowd | players)
    [ -z "$db" ] || { echo "$mode runs on SQLite only: no --db" >&2; exit 2; }
    ;;
esac
if [ -n "$cores" ]; then
    [[ $cores =~ ^[1-9][0-9]*$ ]] || { echo "--cores takes a number of processors, not $cores" >&2; exit 2; }
    [ $((procs * cores + 2)) -le "$(nproc)" ] ||
        { echo "--procs $procs --cores $cores needs $((procs * cores + 2)) processors, this machine has $(nproc)" >&2; exit 2; }
    pin_load="taskset -c $((procs * cores)),$((procs * cores + 1))"
fi
[ -n "$db" ] || [ "$procs" -eq 1 ] || { echo "SQLite takes one server process: --procs $procs needs --db postgresql://..." >&2; exit 2; }

server=$build/server/zerbostan-server
load=$build/server/zerbostan-server-load
for binary in "$server" "$load"; do
    [ -x "$binary" ] || { echo "$binary is missing: build the zerbostan-server and zerbostan-server-load targets" >&2; exit 2; }
done

dir=$(mktemp -d)
pids=()
pg_name=
stop_servers() {
    local pid
    for pid in ${pids[@]+"${pids[@]}"}; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in ${pids[@]+"${pids[@]}"}; do
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}
# The servers hold connections to the run's database, so they go before it.
cleanup() {
    stop_servers
    if [ -n "$pg_name" ]; then
        psql "$db" -qX -v ON_ERROR_STOP=1 -c "DROP DATABASE IF EXISTS $pg_name" >/dev/null ||
            echo "could not drop the database $pg_name" >&2
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

run_db=
pg_local=
if [ -n "$db" ]; then
    command -v psql >/dev/null || { echo "--db needs psql (install postgresql-client)" >&2; exit 2; }
    pg_name=zerbostan_load_$$
    psql "$db" -qX -v ON_ERROR_STOP=1 -c "CREATE DATABASE $pg_name" >/dev/null || { pg_name=; exit 1; }
    # The same URL on the run's database: the path is the database name, any ?options stay.
    run_db=$(sed -E "s|^([a-z]+://[^/?]*)(/[^?]*)?|\1/$pg_name|" <<<"$db")
    host=$(sed -E 's#^[a-z]+://([^/?]*@)?(\[[^]]*\]|[^:/?]*).*#\2#' <<<"$db")
    case $host in
    127.0.0.1 | localhost) pg_local=1 ;;
    esac
fi

# Starts $procs servers on the database URL $1, one after another so that the first one alone
# migrates the schema, and sets urls to their addresses separated by commas.
start_servers() {
    local i pid
    urls=
    for ((i = 0; i < procs; i++)); do
        # Every simulated shop signs in from this one address, so the sign-in and chat limits are off.
        # shellcheck disable=SC2086
        [ -z "$cores" ] || pin_server="taskset -c $((i * cores))-$((i * cores + cores - 1))"
        ${pin_server:-} "$server" --listen 127.0.0.1:0 --db "$1" --quiet --auth-limit 0 --chat-limit 0 \
            ${ZERBOSTAN_SERVER_ARGS:-} >"$dir/out.$i" 2>"$dir/log.$i" &
        pid=$!
        pids+=("$pid")
        for _ in $(seq 300); do
            grep -q "listening on" "$dir/out.$i" && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        url=$(grep -o 'http://[0-9.]*:[0-9]*' "$dir/out.$i") || { cat "$dir/log.$i" >&2; exit 1; }
        urls+=${urls:+,}$url
    done
}

# The clock ticks of user and system time the processes $@ have used so far, a line "PID TICKS"
# each. The process name in the stat line may hold spaces, so the fields are counted after it.
ticks_of() {
    local pid stat
    for pid in "$@"; do
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
        stat=${stat##*) }
        # shellcheck disable=SC2086
        set -- $stat
        echo "$pid $((${12} + ${13}))"
    done
}
# The same for every process named postgres on this machine.
postgres_ticks() {
    local stat line
    for stat in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null <"$stat" || continue
        if [[ $line == *" (postgres) "* ]]; then
            ticks_of "${stat//[^0-9]/}"
        fi
    done
}
# The ticks used between the snapshots $1 and $2, by the processes alive in the second one; a
# process that ended meanwhile takes what it used with it.
ticks_between() { awk 'NR == FNR { before[$1] = $2; next } { used += $2 - before[$1] } END { print used + 0 }' "$1" "$2"; }

deadlocks_now() { psql "$run_db" -AtqX -c "SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"; }
deadlock_lines() { cat "$dir"/log.* | grep -ciE 'deadlock|40P01' || true; }

# Runs the load generator on the servers with the options $@, its output also in $dir/run, then
# tells the processor time and, on PostgreSQL, the deadlocks of the run. Exits when it fails.
run_load() {
    local status=0 start end requests servers_used pg_used=0 deadlocks_before lines_before
    if [ -n "$db" ]; then
        deadlocks_before=$(deadlocks_now)
        lines_before=$(deadlock_lines)
    fi
    ticks_of "${pids[@]}" >"$dir/servers.before"
    [ -z "$pg_local" ] || postgres_ticks >"$dir/postgres.before"
    start=$(date +%s.%N)
    ${pin_load:-} "$load" --url "$urls" "$@" | tee "$dir/run" || status=$?
    end=$(date +%s.%N)
    ticks_of "${pids[@]}" >"$dir/servers.after"
    servers_used=$(ticks_between "$dir/servers.before" "$dir/servers.after")
    if [ -n "$pg_local" ]; then
        postgres_ticks >"$dir/postgres.after"
        pg_used=$(ticks_between "$dir/postgres.before" "$dir/postgres.after")
    fi
    requests=$(sed -n -e 's|.* \([0-9]*\) requests in .*|\1|p' -e 's|^  requests \([0-9]*\),.*|\1|p' "$dir/run" | head -n 1)
    awk -v start="$start" -v end="$end" -v tick="$(getconf CLK_TCK)" -v servers="$servers_used" -v pg="$pg_used" \
        -v local_pg="$pg_local" -v requests="${requests:-0}" 'function grouped(n,   s, out) {
            for (s = sprintf("%d", n); length(s) > 3; s = substr(s, 1, length(s) - 3))
                out = " " substr(s, length(s) - 2) out
            return s out
        }
        BEGIN {
            wall = end - start
            line = sprintf("cpu: servers %.2f cores", servers / tick / wall)
            if (local_pg)
                line = line sprintf(", postgres %.2f cores", pg / tick / wall)
            if (requests > 0)
                line = line sprintf(", %.2f ms a request", (servers + pg) / tick * 1000 / requests)
            print line sprintf(" (%.1f s, %s requests)", wall, grouped(requests))
        }'
    if [ -n "$db" ]; then
        # The database gathers its counts from each connection within a second or so of its last
        # transaction.
        sleep 1.5
        local deadlocks
        deadlocks=$(($(deadlocks_now) - deadlocks_before))
        echo "deadlocks: $deadlocks counted by the database," \
            "$(($(deadlock_lines) - lines_before)) lines of the servers' logs mention one"
        # The server locks what it writes in one order, so any deadlock is a fault.
        [ "$deadlocks" -eq 0 ] || status=1
    fi
    [ "$status" -eq 0 ] || exit "$status"
}

# The requests a second and the p99 in milliseconds of the load generator's summary line in $1.
rate_of() { sed -n 's|.* = \([0-9.]*\)/s,.*|\1|p' "$1"; }
p99_of() { sed -n 's|.* p99 \([0-9.]*\) ms.*|\1|p' "$1"; }

database() { echo "${run_db:-sqlite:$dir/bench.db}"; }

case $mode in
figures)
    start_servers "$(database)"
    run_load --mode sync "$@"
    run_load --mode leaderboard "$@"
    ;;
crowd)
    # Client and server on cores of their own, so that the figures are the server's alone.
    if [ "$(nproc)" -ge 4 ]; then
        pin_server="taskset -c 0,1"
        pin_load="taskset -c 2,3"
    fi
    # A descriptor a connection on both sides.
    [ "$(ulimit -n)" = unlimited ] || [ "$(ulimit -n)" -ge 12000 ] || ulimit -n 12000 2>/dev/null || true
    start_servers "$(database)"
    run_load --mode sync --clients 5000 "$@"
    ;;
soak | contention)
    start_servers "$(database)"
    run_load --mode "$mode" "$@"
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
        start_servers "sqlite:$dir/$count.db"
        run_load --mode sync ${options[@]+"${options[@]}"}
        cp "$dir/run" "$dir/sync-$count"
        run_load --mode leaderboard ${options[@]+"${options[@]}"}
        cp "$dir/run" "$dir/anonymous-$count"
        run_load --mode leaderboard --signed-in ${options[@]+"${options[@]}"}
        cp "$dir/run" "$dir/signed-$count"
        stop_servers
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
esac
