#!/usr/bin/env bash
# Start-up to the first paint, whole processes under Xvfb (build/bin/startup_bench): the program
# on a copy of the sample box, with its settings in a folder of its own, against a Qt window of
# the same kind.   bench/startup.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/xvfb.sh
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
mkdir -p "$work/drives" "$work/config/stickwell"
cp -r "$root/examples/box" "$work/drives/box"
ln -s "$work/drives/box" "$work/drives/d:"
export STICKWELL_DRIVES="$work/drives" XDG_CONFIG_HOME="$work/config"
printf '[Config]\r\nNovoPath=D:\\DEVUDED\r\nRemap=0\r\n' >"$work/config/stickwell/Stickwell.ini"
"$root/build/bin/startup_bench" "${1:-11}"
