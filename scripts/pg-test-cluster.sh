#!/usr/bin/env bash
# A throwaway PostgreSQL server for the server's tests: `start DIR PORT` creates a cluster in DIR
# listening on 127.0.0.1:PORT only (trust authentication, no fsync: nothing in it outlives the run)
# and prints its URL; `stop DIR` stops it. Run as root it runs the cluster as the postgres user.
# ZERBOSTAN_PG_CPUS=LIST keeps the cluster on those processors (a taskset list such as 10-14), so
# that measurements can give it processors of its own.
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL server binaries not found (install postgresql)" >&2; exit 1; }

as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    as_owner=(runuser -u postgres --)
fi

case "${1:-}" in
start)
    dir=$2
    port=$3
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    "${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U zerbostan --auth=trust -E UTF8 --no-locale >"$dir/initdb.log"
    pin=()
    [ -z "${ZERBOSTAN_PG_CPUS:-}" ] || pin=(taskset -c "$ZERBOSTAN_PG_CPUS")
    "${pin[@]}" "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c max_connections=200" \
        start >/dev/null
    echo "postgresql://zerbostan@127.0.0.1:$port/postgres"
    ;;
stop)
    dir=$2
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start DIR PORT | stop DIR" >&2
    exit 2
    ;;
esac
