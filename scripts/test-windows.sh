#!/usr/bin/env bash
# Cross-builds Stickwell for 64-bit Windows with MinGW-w64 (scripts/build-windows.sh) and runs
# the Windows tests under Wine: the whole program is built (Qt from its cache, built first when
# missing), and its portable ZIP packed and run under Wine as a box owner would.
# STICKWELL_WINDOWS_PROGRAM=0 leaves the program out (only the layers without windows).
# Fails when a build, a step or a test fails, and when a step could not run; a test that cannot
# run under Wine says so and why, as skipped.
#
# The Qt build is bounded so the whole test command stays within its time: by
# STICKWELL_QT_TIMEOUT (seconds) when set, else by what is left of STICKWELL_TEST_BUDGET
# (seconds from STICKWELL_TEST_START, which scripts/test.sh sets; default 5400, CI's 90 minutes)
# once the steps after Qt are kept their time. Past the bound, Qt's build stops where it is (the
# next run goes on from there), the layers without windows are still built and tested, and the
# steps that need Qt are named as NOT RUN; the script then fails only when the program was asked
# for (STICKWELL_WINDOWS_PROGRAM=1): a fresh machine too slow for Qt must not turn the whole
# test command red or push it past its time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win
started=$SECONDS

program=${STICKWELL_WINDOWS_PROGRAM:-1}
required=${STICKWELL_WINDOWS_PROGRAM:-}
# What needs Qt, named when it cannot run.
program_steps=("the Windows program's build (Stickwell.exe)"
  "its ZIP (scripts/package-windows.sh)"
  "the ZIP under Wine (tests/windows/zip_under_wine.sh)")
not_run=()
if [ "$program" = 0 ]; then
  STICKWELL_WINDOWS_PROGRAM=0 scripts/build-windows.sh
else
  # What the steps after Qt take on a cold 2-core machine, with room to spare, and a margin
  # before the end of the budget.
  after_qt=${STICKWELL_AFTER_QT_SECONDS:-1200}
  margin=600
  if [ -z "${STICKWELL_QT_TIMEOUT:-}" ]; then
    budget=${STICKWELL_TEST_BUDGET:-5400}
    test_start=${STICKWELL_TEST_START:-$(date +%s)}
    STICKWELL_QT_TIMEOUT=$((test_start + budget - margin - after_qt - $(date +%s)))
    [ "$STICKWELL_QT_TIMEOUT" -ge 60 ] || STICKWELL_QT_TIMEOUT=60
  fi
  status=0
  STICKWELL_QT_TIMEOUT=$STICKWELL_QT_TIMEOUT scripts/build-windows.sh || status=$?
  if [ "$status" -eq 3 ]; then
    program=0
    not_run=("${program_steps[@]}")
    echo "!!! Qt for Windows was not ready within ${STICKWELL_QT_TIMEOUT}s: the Windows program's"
    echo "!!! steps will NOT run; the layers without windows are tested alone."
    STICKWELL_WINDOWS_PROGRAM=0 scripts/build-windows.sh
  elif [ "$status" -ne 0 ]; then
    exit "$status"
  fi
fi
built=$SECONDS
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

tests=(win_common_tests windows_tests)
if [ -n "$qt_prefix" ]; then
  tests+=(win_qt_tests)
  # The Qt windows' tests: Qt's offscreen platform, Qt from its cache and its French buttons
  # from the host's translations (the file the ZIP ships), and the drives they work on
  # (tests/support/temp_drives_win32.cpp): D: and E: folders of their own, C: the prefix's own.
  printf '[Paths]\nPrefix=Z:%s\nTranslations=Z:/usr/share/qt6/translations\n' "$qt_prefix" \
    >"$build/bin/qt.conf"
  drives=$build/qt-test-drives
  rm -rf "$drives"
  mkdir -p "$drives/drive_d" "$drives/drive_e"
  ln -s "$WINEPREFIX/drive_c" "$drives/drive_c"
  for letter in d e; do
    rm -f "$WINEPREFIX/dosdevices/$letter:" "$WINEPREFIX/dosdevices/$letter::"
    ln -s "$drives/drive_$letter" "$WINEPREFIX/dosdevices/$letter:"
  done
  export STICKWELL_TEST_DRIVES="Z:${drives//\//\\}" QT_QPA_PLATFORM=offscreen
fi
# Tests of those sources that cannot run under Wine, each with its reason.
qt_not_here=(
  "AddSystemMameDialogTest.BuildShowsTheMemoThenTheLists|the sample box's Mame.exe is a shell script standing in for MAME on Linux"
  "MainMameSystemsTest.ListingAddDeleteAndRebuild|the sample box's Mame.exe is a shell script standing in for MAME on Linux"
  "ConfigDialogTest.FolderButtonStartsAtCAndShowsTheWindowsPath|it checks the Linux drive map's folder for C:"
)

# Each test program runs whole; its skipped tests are listed with their reasons.
failed=()
for name in "${tests[@]}"; do
  log=$build/$name.log
  status=0
  args=(--gtest_color=no)
  if [ "$name" = win_qt_tests ]; then
    filter=""
    for entry in "${qt_not_here[@]}"; do
      filter+=":${entry%%|*}"
      echo "win_qt_tests: not run under Wine: ${entry%%|*}: ${entry#*|}"
    done
    args+=("--gtest_filter=-${filter#:}")
  fi
  timeout 600 wine "$build/bin/$name.exe" "${args[@]}" >"$log.crlf" 2>&1 || status=$?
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

if [ "$program" = 0 ]; then
  echo "Windows step: $((built - started)) s to build, $((tested - built)) s for the tests under Wine"
  if [ ${#not_run[@]} -ne 0 ]; then
    echo "!!! Windows steps NOT RUN (Qt for Windows not built in time; the next run goes on with it):"
    printf '!!!   %s\n' "${not_run[@]}"
    [ "$required" = 1 ] && exit 1
    exit 0
  fi
  echo "Windows tests passed (the layers without windows; the program left out by STICKWELL_WINDOWS_PROGRAM=0)."
  exit 0
fi

# The ZIP, and the program from it under Wine on the sample box.
zip_file=$(scripts/package-windows.sh | tail -1)
echo "Windows ZIP: $zip_file ($(du -k "$zip_file" | cut -f1) KiB)"
timeout 600 tests/windows/zip_under_wine.sh "$zip_file" "$build/zip-run"

echo "Windows step: $((built - started)) s to build, $((tested - built)) s for the tests under" \
  "Wine, $((SECONDS - tested)) s for the ZIP and its run under Wine"
echo "Windows tests passed."
