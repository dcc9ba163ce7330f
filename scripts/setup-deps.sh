#!/usr/bin/env bash
# Installs the Debian packages the game, its server, their tests and benchmarks build with; only
# the missing ones, so that a set-up machine passes straight through.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-multimedia-dev libgl-dev fonts-dejavu-core libbenchmark-dev
    # The game server: HTTP on standalone asio, password hashing, the SQL drivers, and a PostgreSQL
    # server for the tests that run on PostgreSQL.
    pkg-config librestinio-dev libasio-dev libsodium-dev libqt6sql6-sqlite libqt6sql6-psql postgresql)

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=(env DEBIAN_FRONTEND=noninteractive)
[ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
