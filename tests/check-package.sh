#!/usr/bin/env bash
# Checks the Debian package built by `make package`: its file list, its menu entry and AppStream
# file, the icon at every hicolor size, and that the packaged game, simulator and pack tool run
# from the unpacked files, the game keeping its data in the per-user data directory.
#
#   tests/check-package.sh build/zerbostan_*.deb
set -euo pipefail

deb=${1:?usage: $0 PACKAGE.deb}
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
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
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

if [ "$failures" -gt 0 ]; then
    echo "check-package: $failures problem(s) in $deb" >&2
    exit 1
fi
echo "check-package: $deb holds the game, its audio and network modules, the simulator, the pack tool, the menu entry, the AppStream file and ${#sizes[@]} icon sizes"
