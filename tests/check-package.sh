#!/usr/bin/env bash
# Checks the Debian packages built by `make package`. The game's: its file list, its menu entry and
# AppStream file, the icon at every hicolor size, and that the packaged game, simulator and pack
# tool run from the unpacked files, the game keeping its data in the per-user data directory. The
# server's: its file list and control files, its systemd unit and settings, and that the packaged
# server answers from the unpacked files.
#
#   tests/check-package.sh build/zerbostan_*.deb build/zerbostan-server_*.deb
set -euo pipefail

deb=${1:?usage: $0 GAME.deb SERVER.deb}
server_deb=${2:?usage: $0 GAME.deb SERVER.deb}
id=org.zerbostan.ZerbostanOnline
sizes=(16 24 32 48 64 128 256)
failures=0
fail() {
    echo "check-package: $*" >&2
    failures=$((failures + 1))
}

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
    ./usr/bin/zerbostan
    ./usr/bin/zerbostan-sim
    ./usr/bin/zerbostan-make-patch-pack
    "./usr/share/applications/$id.desktop"
    "./usr/share/metainfo/$id.metainfo.xml"
)
for size in "${sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$listing" || fail "missing from the package: $path"
done
# Only the game's own files, all under /usr; no test or build helper slips in.
while IFS= read -r path; do
    case $path in
    ./ | ./usr/ | ./usr/*) ;;
    *) fail "outside /usr: $path" ;;
    esac
    case $path in
    *tst_* | *crash-writer* | *icon-sizes* | *gen-images* | *gen-sounds* | *bench*) fail "not for players: $path" ;;
    esac
done <<<"$listing"
# The server is a package of its own.
if grep -E 'zerbostan-server|/systemd/' <<<"$listing"; then
    fail "the game package holds the server's files"
fi
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt"
# Sound output is a module of its own, loaded when the first sound plays, so starting the game does
# not wait for the audio libraries.
grep -qE '^\./usr/lib/(.*/)?zerbostan/zerbostan-audio\.so$' <<<"$listing" || fail "missing from the package: the audio module"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6multimedia6' || fail "the package does not depend on Qt Multimedia"
# So is HTTP, loaded at the first request.
grep -qE '^\./usr/lib/(.*/)?zerbostan/zerbostan-network\.so$' <<<"$listing" || fail "missing from the package: the network module"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6network6' || fail "the package does not depend on Qt Network"

work=$(mktemp -d)
game_pid=
server_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr

desktop=$usr/share/applications/$id.desktop
grep -qx 'Exec=zerbostan' "$desktop" || fail "the menu entry does not start zerbostan"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry does not name the icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the menu entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
        { cat "$work/appstream.log" >&2; fail "the AppStream file does not validate"; }
fi
for size in "${sizes[@]}"; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$icon" ] || continue
    read -r width height < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$icon")
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "icon ${size}x${size} is ${width}x${height}"
done

# The tools run from the package.
"$usr/bin/zerbostan-sim" --seconds 60 --json | grep -q '"lifetime_earnings"' || fail "the packaged simulator does not run"
mkdir -p "$work/patch/assets/images"
printf 'png' >"$work/patch/assets/images/app_icon.png"
digest=$("$usr/bin/zerbostan-make-patch-pack" "$work/patch" "$work/patch.pck") || fail "the packaged pack tool does not run"
[[ ${digest:-} =~ ^[0-9a-f]{64}$ ]] || fail "the packaged pack tool printed no digest"

# The game started as the menu starts it, without options: its data goes to the user's data directory.
home=$work/home
data="$home/.local/share/Zerbostan/Zerbostan Online"
# The game reads its server address from that directory too: a closed local port keeps it offline.
mkdir -p "$data"
echo 'http://127.0.0.1:9' >"$data/server_url.txt"
env -i PATH="$usr/bin:/usr/bin:/bin" HOME="$home" QT_QPA_PLATFORM=offscreen "$usr/bin/zerbostan" >"$work/game.log" 2>&1 &
game_pid=$!
for _ in $(seq 100); do
    [ -f "$data/auth.json" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null || { cat "$work/game.log" >&2; fail "the packaged game did not keep running"; }
if grep -q 'libQt6Multimedia' < <(readelf -d "$usr/bin/zerbostan"); then
    fail "the game loads the audio libraries at start"
fi
if grep -q 'libQt6Network' < <(readelf -d "$usr/bin/zerbostan"); then
    fail "the game loads the network libraries at start"
fi
[ -f "$data/auth.json" ] || fail "the packaged game kept no data in $data"
# The update check at boot is the first request: by now it has looked for the network module.
sleep 1
if grep -q '^Network:' "$work/game.log"; then
    cat "$work/game.log" >&2
    fail "the packaged game cannot load its network module"
fi
kill "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null || true
game_pid=

# ---- The server package -------------------------------------------------------------------------
unit_path=./usr/lib/systemd/system/zerbostan-server.service
settings_path=./etc/default/zerbostan-server
server_files=(./usr/bin/zerbostan-server "$unit_path" "$settings_path")
server_listing=$(dpkg-deb -c "$server_deb")
server_paths=$(awk '{print $NF}' <<<"$server_listing")
for path in "${server_files[@]}"; do
    grep -qxF "$path" <<<"$server_paths" || fail "missing from the server package: $path"
done
while IFS= read -r path; do
    case $path in
    */) ;;
    *) printf '%s\n' "${server_files[@]}" | grep -qxF "$path" || fail "not for the server package: $path" ;;
    esac
done <<<"$server_paths"
# The settings may hold the database password.
grep -qE "^-rw------- root/root .* \\$settings_path\$" <<<"$server_listing" ||
    fail "the server's settings are not root's alone"
server_depends=$(dpkg-deb -f "$server_deb" Depends)
for needed in libqt6core6 libqt6sql6 libqt6sql6-sqlite libsodium23 libpq5 adduser; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$server_depends" || fail "the server package does not depend on $needed"
done

mkdir -p "$work/server-control"
dpkg-deb -e "$server_deb" "$work/server-control"
control=$work/server-control
grep -qxF "${settings_path#.}" "$control/conffiles" 2>/dev/null ||
    fail "the server's settings are not a conffile: an upgrade would replace the operator's changes"
for script in postinst prerm postrm; do
    if [ -x "$control/$script" ]; then
        sh -n "$control/$script" || fail "the server's $script does not parse"
    else
        fail "the server package has no $script"
    fi
done
grep -q 'adduser --system .*zerbostan' "$control/postinst" 2>/dev/null || fail "the server's postinst makes no system user"
grep -q 'systemctl enable\|deb-systemd-helper enable' "$control/postinst" 2>/dev/null &&
    fail "the server's postinst enables the unit before the operator set it up"

dpkg-deb -x "$server_deb" "$work/server-root"
unit=$work/server-root/$unit_path
settings=$work/server-root/$settings_path
for line in User=zerbostan StateDirectory=zerbostan ProtectSystem=strict NoNewPrivileges=yes PrivateTmp=yes \
    Restart=on-failure EnvironmentFile=-/etc/default/zerbostan-server WantedBy=multi-user.target \
    Environment=ZERBOSTAN_LISTEN=127.0.0.1:8080 Environment=ZERBOSTAN_DB=sqlite:/var/lib/zerbostan/zerbostan.db; do
    grep -qxF "$line" "$unit" || fail "the unit lacks $line"
done
grep -qxF 'ExecStart=/usr/bin/zerbostan-server --listen ${ZERBOSTAN_LISTEN} --db ${ZERBOSTAN_DB} $ZERBOSTAN_OPTIONS' "$unit" ||
    fail "the unit does not start the server with the settings"
if command -v systemd-analyze >/dev/null && [ -d /usr/lib/systemd/system ]; then
    # Checked inside the unpacked files, with the system's own units next to it for what it
    # depends on; a warning about the unit is a failure too.
    cp -rn /usr/lib/systemd/system/. "$work/server-root/usr/lib/systemd/system/"
    verified=$(systemd-analyze verify --man=no --generators=no --root="$work/server-root" zerbostan-server.service 2>&1) ||
        fail "systemd does not take the unit: $verified"
    [ -z "$verified" ] || fail "systemd warns about the unit: $verified"
fi

# Every setting is commented out, so the unit's defaults hold until the operator changes one, and
# the commented values are those defaults.
if grep -vE '^[[:space:]]*(#|$)' "$settings"; then
    fail "the server's settings set something"
fi
for default in ZERBOSTAN_LISTEN=127.0.0.1:8080 ZERBOSTAN_DB=sqlite:/var/lib/zerbostan/zerbostan.db; do
    grep -qxF "#$default" "$settings" || fail "the server's settings do not show the default $default"
done
grep -q '^#ZERBOSTAN_OPTIONS=' "$settings" || fail "the server's settings do not show ZERBOSTAN_OPTIONS"
server=$work/server-root/usr/bin/zerbostan-server
# Every option of the server is described there, but for the ones that do one thing and exit.
options=$("$server" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+') ||
    fail "the packaged server does not run"
for option in $options; do
    case $option in
    --help | --help-all | --announce | --backup) ;;
    *) grep -q -- "$option\\b" "$settings" || fail "the server's settings do not describe $option" ;;
    esac
done

# The packaged server answers from the unpacked files, as the unit starts it but on a free port
# and a database of its own, in the player's language too.
mkdir -p "$work/server-state"
"$server" --listen 127.0.0.1:0 --db "sqlite:$work/server-state/zerbostan.db" --threads 2 \
    >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server.out")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
ask() {
    python3 - "$1" "$2" <<'PY'
import sys, urllib.error, urllib.request
request = urllib.request.Request(sys.argv[1], headers={"Accept-Language": sys.argv[2]})
try:
    answer = urllib.request.urlopen(request, timeout=10)
except urllib.error.HTTPError as refusal:
    answer = refusal
print(answer.status, answer.read().decode("utf-8"))
PY
}
if [ -z "$port" ]; then
    cat "$work/server.log" >&2
    fail "the packaged server did not start"
else
    health=$(ask "http://127.0.0.1:$port/api/health" en) || true
    [[ $health == '200 {"ok":true,'* ]] || fail "the packaged server's health check answered: $health"
    refusal=$(ask "http://127.0.0.1:$port/api/nowhere" 'tr-TR,tr;q=0.9') || true
    [ "$refusal" = '404 {"error":"bulunamadı","ok":false}' ] || fail "the packaged server refused in no Turkish: $refusal"
    kill "$server_pid"
    wait "$server_pid" && stopped=0 || stopped=$?
    [ "$stopped" = 0 ] || { cat "$work/server.log" >&2; fail "the packaged server did not stop cleanly ($stopped)"; }
    [ -s "$work/server-state/zerbostan.db" ] || fail "the packaged server kept no database"
fi
server_pid=

if [ "$failures" -gt 0 ]; then
    echo "check-package: $failures problem(s) in $deb and $server_deb" >&2
    exit 1
fi
echo "check-package: $deb holds the game, its audio and network modules, the simulator, the pack tool, the menu entry, the AppStream file and ${#sizes[@]} icon sizes"
echo "check-package: $server_deb holds the server, its systemd unit and its commented settings; the server answers"
