#!/usr/bin/env bash
# The Windows ZIP as a box owner uses it, under Wine on a private X display: unpacked beside a
# copy of the sample box on drive D:, Stickwell.exe asks for its settings at first start, then
# shows the main window (screenshot kept), one key is captured on the Frontend tab and saved,
# and HyperSpin's Settings.ini holds it. Then -remap twice: the second finds the first running.
#   tests/windows/zip_under_wine.sh dist/Stickwell-<version>-win64.zip <work folder>
# Fails with the step it was at; the screenshots and Wine's output stay in the work folder.
set -euo pipefail
zip_file=$(realpath "$1")
work=$(realpath -m "$2")
cd "$(dirname "$0")/../.."

rm -rf "$work"
mkdir -p "$work/drive_d"
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH

step="start"
fail() {
  echo "Windows ZIP under Wine: FAILED at \"$step\": $*" >&2
  [ -f "$work/wine.log" ] && tail -20 "$work/wine.log" >&2
  echo "(screenshots and logs in $work)" >&2
  exit 1
}

# A private X server: Wine draws the windows there, the screenshots are of it.
unset DISPLAY
. scripts/xvfb.sh
trap 'wineserver -k 2>/dev/null || true; kill ${xvfb_pid:-} 2>/dev/null || true' EXIT

step="prefix"
wine wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot"
cp -r examples/box/DEVUDED "$work/drive_d/"
unzip -q "$zip_file" -d "$work/drive_d"
ln -sfn "$work/drive_d" "$WINEPREFIX/dosdevices/d:"
program='D:\Stickwell\Stickwell.exe'
ini=$work/drive_d/Stickwell/StickwellSettings/Stickwell.ini
[ ! -e "$ini" ] || fail "the ZIP holds a settings file"

shot() { import -window root "$work/$1.png" 2>/dev/null || fail "screenshot $1"; }
# The X window of a title, waited for.
window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.5; }

step="first start: the settings dialog"
(cd "$work" && wine "$program" >"$work/wine.log" 2>&1) &
dialog=$(window "Stickwell") || fail "no settings dialog"
sleep 1
shot settings-dialog
# The dialog's fixed layout: the box's folder typed over what the field holds, the key mapper
# box from grey to ticked to unticked (no key mapper), then Ok.
click "$dialog" 180 27
xdotool key ctrl+a
xdotool type --delay 50 'D:\DEVUDED'
click "$dialog" 14 80
click "$dialog" 14 80
shot settings-filled
click "$dialog" 132 136

step="main window"
main=$(window "Stickwell 0.8.2 - DEVUDED") || fail "no main window after the settings"
sleep 2
shot main-window
grep -qi '^NovoPath=D:\\DEVUDED' <(tr -d '\r' <"$ini") || fail "Stickwell.ini without the box"

step="Frontend capture"
# Player 1's Start label ("Entrée" on the picture), then Space: HyperSpin's key code 32; then
# "Sauvegarder". Places in the window's client area, as the fixed layout puts them.
click "$main" 392 172
xdotool key space
sleep 0.5
shot captured
click "$main" 392 57
sleep 1
shot saved
settings=$(tr -d '\r' <"$work/drive_d/DEVUDED/Settings/Settings.ini")
echo "$settings" | awk '/^\[P1 Controls\]/{p=1;next} /^\[/{p=0} p' | grep -qx 'Start=32' ||
  fail "Settings.ini: P1 Start is not 32"
xdotool windowclose "$main" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

step="-remap twice"
# The key mapper runs only for a box whose keys it remaps.
sed -i 's/^Remap=0\r\?$/Remap=1\r/' "$ini"
grep -q '^Remap=1' "$ini" || fail "Stickwell.ini has no Remap line to set"
(cd "$work" && wine "$program" -remap >"$work/remap1.log" 2>&1) &
first=$!
sleep 5
kill -0 "$first" 2>/dev/null || fail "the first -remap ended by itself"
status=0
(cd "$work" && timeout 60 wine "$program" -remap >"$work/remap2.log" 2>&1) &
second=$!
box=$(window "Information") || fail "the second -remap says nothing"
shot remap-second
# No window manager gives the box the focus: it is given, then Return presses its Ok; when the
# key goes astray, a click on Ok (its place in the box as the screenshot shows it).
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box" || true
xdotool key Return
for _ in $(seq 10); do kill -0 "$second" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$second" 2>/dev/null; then click "$box" 189 59 || true; fi
wait "$second" || status=$?
[ "$status" -eq 0 ] || fail "the second -remap ended with status $status"
kill -0 "$first" 2>/dev/null || fail "the first -remap did not outlive the second"
echo "Windows ZIP under Wine: settings dialog, main window, a Frontend capture saved, one -remap at a time (screenshots in $work)"
