#!/usr/bin/env bash
# Builds Stickwell and starts it on the sample box (drive D: is examples/box).
# Without a display it runs under Xvfb, saves a screenshot and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh
scripts/build.sh

drives="$root/build/drives"
mkdir -p "$drives"
ln -sfn "$root/examples/box" "$drives/d:"
export STICKWELL_DRIVES="$drives"

# A first start points the settings at the sample box; the dialog still asks for the rest.
ini="$root/build/bin/StickwellSettings/Stickwell.ini"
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
sleep "${STICKWELL_SHOT_DELAY:-3}"
shot="$root/build/screenshot.png"
import -window root "$shot"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
echo "No display: ran under Xvfb; screenshot saved to $shot"
