#!/usr/bin/env bash
# Installs the Debian packages the game, its server, their tests and benchmarks build with; only
# the missing ones, so that a set-up machine passes straight through.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-multimedia-dev libgl-dev libfontconfig-dev fonts-dejavu-core libbenchmark-dev
    # The game server: HTTP on standalone asio, password hashing, SQLite through Qt, libpq, and a PostgreSQL
    # server for the tests that run on PostgreSQL.
    pkg-config librestinio-dev libasio-dev libsodium-dev libqt6sql6-sqlite libpq-dev postgresql)

# ---- Reliability: packaging, and fuzzing on request ---------------------------------------------
# dpkg-shlibdeps works out the Debian package's dependencies. The fuzzers need clang and its
# libFuzzer runtime, a few hundred megabytes: only with ZERBOSTAN_FUZZ=1.
packages+=(dpkg-dev)
if [ "${ZERBOSTAN_FUZZ:-0}" = 1 ]; then
    packages+=(clang-14 libclang-rt-14-dev)
fi
# ---- End of the reliability block -------------------------------------------------------------------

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
