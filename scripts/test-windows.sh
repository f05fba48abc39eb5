#!/usr/bin/env bash
# Cross-builds Stickwell for 64-bit Windows with MinGW-w64 (scripts/build-windows.sh) and runs
# the Windows tests under Wine. With STICKWELL_WINDOWS_PROGRAM=1 the whole program is built (Qt
# from its cache, built first when missing), and its portable ZIP packed and run under Wine as a
# box owner would; without it, the layers without windows. Fails when a build, a step or a test fails;
# a test that cannot run under Wine says so and why, as skipped.
#
# STICKWELL_QT_TIMEOUT bounds the Qt build (seconds; default 3600, what the 90 minutes of CI
# leave it): past it, the step fails and the next run goes on from where it stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win
started=$SECONDS

STICKWELL_QT_TIMEOUT=${STICKWELL_QT_TIMEOUT:-3600} scripts/build-windows.sh
built=$SECONDS
program=${STICKWELL_WINDOWS_PROGRAM:-0}
qt_prefix=$(tail -1 "$build/qt-prefix.txt" 2>/dev/null || true)

# Wine: 64-bit, a prefix of our own under the build folder, quiet, with its null graphics
# driver: windows exist (the hook's message window, a frontend's hidden window) and nothing is
# drawn, so no X display is used and no result hangs on the X server's keyboard layout. The
# test programs load the MinGW runtime and Qt from where they were built.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install Mono or Gecko
runtime_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="Z:${runtime_dir//\//\\};Z:${pthread_dir//\//\\}"
[ -z "$qt_prefix" ] || WINEPATH+=";Z:${qt_prefix//\//\\}\\bin"
(
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix"
  wine wineboot --init >/dev/null 2>&1
fi
if ! grep -q '^"Graphics"="null"' "$WINEPREFIX/user.reg"; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
fi
trap 'wineserver -k 2>/dev/null || true' EXIT

# Each test program runs whole; its skipped tests are listed with their reasons.
failed=()
for name in win_common_tests windows_tests; do
  log=$build/$name.log
  status=0
  timeout 600 wine "$build/bin/$name.exe" --gtest_color=no >"$log.crlf" 2>&1 || status=$?
  tr -d '\r' <"$log.crlf" >"$log" && rm -f "$log.crlf"
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log")
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log")
  skipped=$(grep -c '^\[  SKIPPED \] .* ([0-9]* ms)$' "$log" || true)
  echo "$name: ${ran:-0} tests ran, ${passed:-0} passed, $skipped skipped (under Wine)"
  awk '/^\[ RUN      \]/ { reason = ""; skipping = 0 }
       /: Skipped$/ { skipping = 1; next }
       /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { if (skipping) print "  skipped " $4 ": " reason; skipping = 0; next }
       skipping { reason = reason (reason == "" ? "" : " ") $0 }' "$log"
  if [ "$status" -ne 0 ] || [ -z "$ran" ]; then
    grep -A15 -e '^\[  FAILED  \]' -e 'Failure$' "$log" | head -100 || tail -30 "$log"
    echo "$name: FAILED (exit status $status; the whole output is in $log)"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Windows tests failed: ${failed[*]}"
  exit 1
fi
)
tested=$SECONDS

if [ "$program" != 1 ]; then
  echo "Windows step: $((built - started)) s to build, $((tested - built)) s for the tests under Wine"
  echo "Windows tests passed (the layers without windows; STICKWELL_WINDOWS_PROGRAM=1 for the program and its ZIP)."
  exit 0
fi

# The ZIP, and the program from it under Wine on the sample box.
zip_file=$(scripts/package-windows.sh | tail -1)
echo "Windows ZIP: $zip_file ($(du -k "$zip_file" | cut -f1) KiB)"
timeout 600 tests/windows/zip_under_wine.sh "$zip_file" "$build/zip-run"

echo "Windows step: $((built - started)) s to build, $((tested - built)) s for the tests under" \
  "Wine, $((SECONDS - tested)) s for the ZIP and its run under Wine"
echo "Windows tests passed."
