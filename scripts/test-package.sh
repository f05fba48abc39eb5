#!/usr/bin/env bash
# Makes the .deb from the release build in build/ (scripts/build.sh first), checks it with
# lintian, unpacks it into a throw-away root and starts the program from there on a copy of
# the sample box under Xvfb: the main window must open (build/package-window.png), a save
# must land in the box, the settings must go to the XDG folder and nothing may be written
# beside the program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build"
t0=$(date +%s%N)
step() { echo "package: $1 (at $(( ($(date +%s%N) - t0) / 1000000 )) ms)"; }
fail() { echo "package: FAILED: $*" >&2; exit 1; }

rm -f "$build"/stickwell_*.deb
(cd "$build" && timeout 300 cpack -G DEB >"$build/cpack.log" 2>&1) ||
  { cat "$build/cpack.log"; fail "cpack"; }
deb=$(ls "$build"/stickwell_*.deb)
step "cpack -G DEB"

# What the program links and what it loads by name.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for p in libqt6widgets6 libsdl2-2.0-0 libx11-6 libxtst6 qt6-translations-l10n; do
  [[ ",$depends," =~ [,\ ]$p[\ ,\(] ]] || fail "Depends lacks $p: $depends"
done
for p in wine mame; do
  [[ ",$recommends," =~ [,\ ]$p[\ ,] ]] || fail "Recommends lacks $p: $recommends"
done
timeout 300 lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" ||
  fail "lintian reports errors"
step "dependencies, lintian"
# Errors only: the id is the package's name, not a reverse domain the project does not own.
metainfo=$(appstreamcli validate --no-net "$root/data/linux/stickwell.metainfo.xml" 2>&1 || true)
grep -q '^E:' <<<"$metainfo" && fail "metainfo: $metainfo"
grep -q 'Validation\|cid-' <<<"$metainfo" || fail "appstreamcli said nothing: $metainfo"

# A throw-away root with the package's files, a home and a box of its own.
tmp=$(mktemp -d)
app=0
cleanup() { [ "$app" -ne 0 ] && kill "$app" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
dpkg-deb -x "$deb" "$tmp/root"
[ -x "$tmp/root/usr/bin/stickwell" ] || fail "no usr/bin/stickwell"
for f in usr/share/stickwell/MamePerso.ini usr/share/stickwell/img/hyperspin.png \
  usr/share/applications/stickwell.desktop usr/share/metainfo/stickwell.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/stickwell.png; do
  [ -f "$tmp/root/$f" ] || fail "missing $f"
done
file "$tmp/root/usr/bin/stickwell" | grep -q "not stripped" && fail "the program is not stripped"
(cd "$tmp/root" && find . | sort) >"$tmp/before"

mkdir -p "$tmp/home" "$tmp/drives" "$tmp/box" "$tmp/config/stickwell"
cp -r "$root/examples/box/DEVUDED" "$tmp/box/"
ln -s "$tmp/box" "$tmp/drives/d:"
# The key mapper chosen, so the save also writes the frontend's start-up entry.
printf '[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=1\r\nDelXpadder=1\r\n' \
  >"$tmp/config/stickwell/stickwell.ini"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" STICKWELL_DRIVES="$tmp/drives"
unset QT_QPA_PLATFORM
. scripts/xvfb.sh

"$tmp/root/usr/bin/stickwell" >"$tmp/out.log" 2>&1 &
app=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app" --name 'Stickwell' | head -n 1) ||
  { cat "$tmp/out.log"; fail "no main window"; }
sleep 1
import -window root "$build/package-window.png"
step "started from the package"

# "Sauvegarder" of the Frontend tab: the middle of the button, below the menu bar and the tabs
# (the screenshots show where the click went).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 392)) $((Y + 57))
sleep 0.3 # a press at once after the move can reach the window before the pointer does
xdotool click 1
hs="$tmp/box/DEVUDED/Settings/Settings.ini"
for _ in $(seq 50); do
  grep -q '^Executable=stickwell' "$hs" 2>/dev/null && break
  sleep 0.1
done
import -window root "$build/package-saved.png"
kill "$app"
wait "$app" 2>/dev/null || true
app=0

startup=$(tr -d '\r' <"$hs" | grep -A3 -x '\[Startup Program\]')
want="[Startup Program]
Executable=stickwell
Paramaters=-remap
Working_Directory=Z:${tmp//\//\\}\\root\\usr\\bin\\"
[ "$startup" = "$want" ] || fail "start-up entry in Settings.ini: $startup"
[ -f "$tmp/config/stickwell/save/Settings/Settings.ini" ] || fail "no backup under XDG_CONFIG_HOME"
grep -q '^\[P1 Controls\]' "$tmp/config/stickwell/stickwell.ini" || fail "no bindings in stickwell.ini"
[ -f "$tmp/config/stickwell/MamePerso.ini" ] || fail "MamePerso.ini not seeded"
(cd "$tmp/root" && find . | sort) >"$tmp/after"
diff "$tmp/before" "$tmp/after" || fail "files written beside the program"
step "saved into the box, state under XDG_CONFIG_HOME"
