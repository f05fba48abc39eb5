#!/usr/bin/env bash
# Whole-process start-up: from the program's launch to its window on the X server, for
# Stickwell on the sample box and for a bare Qt window, median of several runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/xvfb.sh
drives=$(mktemp -d)
cp -r "$root/examples/box" "$drives/box"
ln -s "$drives/box" "$drives/d:"
export STICKWELL_DRIVES="$drives"
ini="$root/build/bin/StickwellSettings/Stickwell.ini"
saved=$(mktemp)
[ -f "$ini" ] && cp "$ini" "$saved"
printf '[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n' >"$ini"

median=0
measure() {  # program, window title; sets median
  local times=()
  for _ in 1 2 3 4 5 6 7; do
    local t0 t1
    t0=$(date +%s%N)
    "$1" >/dev/null 2>&1 &
    local pid=$!
    until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.005; done
    t1=$(date +%s%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    times+=($(((t1 - t0) / 1000000)))
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)
}
measure "$root/build/bin/bare_window" '^Bare window$'
echo "bare Qt window: median $median ms"
measure "$root/build/bin/Stickwell" '^Stickwell 0.8.2'
echo "Stickwell:      median $median ms"
if [ -s "$saved" ]; then cp "$saved" "$ini"; else rm -f "$ini"; fi
rm -rf "$drives" "$saved"
