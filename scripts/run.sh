#!/usr/bin/env bash
# Builds Stickwell and starts it on the sample box: drive D: is build/box, a copy of
# examples/box made at the first run (so the demo never changes the files in the repository;
# delete build/box and build/config to start again from the sample).
# Without a display it runs under Xvfb and saves screenshots: the settings dialog when it shows
# (then answered with real clicks: key mapper off, Ok), and the main window.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh
scripts/build.sh

drives="$root/build/drives"
mkdir -p "$drives"
[ -d "$root/build/box" ] || cp -r "$root/examples/box" "$root/build/box"
ln -sfn "$root/build/box" "$drives/d:"
export STICKWELL_DRIVES="$drives"

# The demo keeps its settings in build/config, apart from those of an installed Stickwell.
export XDG_CONFIG_HOME="$root/build/config"
# A first start points the settings at the sample box; the dialog still asks for the rest.
ini="$XDG_CONFIG_HOME/stickwell/Stickwell.ini"
if [ ! -f "$ini" ]; then
  mkdir -p "$(dirname "$ini")"
  printf '[Config]\r\nNovoPath=D:\\DEVUDED\r\n' >"$ini"
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$root/build/bin/Stickwell" "$@"
fi

. scripts/xvfb.sh
"$root/build/bin/Stickwell" "$@" &
app=$!
trap 'kill $app 2>/dev/null || true; kill ${xvfb_pid:-0} 2>/dev/null || true' EXIT
sleep "${STICKWELL_SHOT_DELAY:-3}"

# The settings dialog is a small window titled "Stickwell".
dialog=$(xdotool search --name '^Stickwell$' 2>/dev/null | head -n 1 || true)
if [ -n "$dialog" ]; then
  import -window root "$root/build/screenshot-settings.png"
  echo "Settings dialog: build/screenshot-settings.png"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + 14)) $((Y + 80)) click 1 # remap box: grey -> ticked
  sleep 0.3
  xdotool mousemove $((X + 14)) $((Y + 80)) click 1 # ticked -> unticked: no key mapper
  sleep 0.3
  xdotool mousemove $((X + 132)) $((Y + 136)) click 1 # Ok
  sleep "${STICKWELL_SHOT_DELAY:-3}"
fi

shot="$root/build/screenshot.png"
import -window root "$shot"
echo "No display: ran under Xvfb; screenshot saved to $shot"
