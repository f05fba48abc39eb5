#!/usr/bin/env bash
# Cross-builds the layers without windows (common, core, platform/win32) for 64-bit Windows
# with MinGW-w64 into build-win/, and runs their tests under Wine. Fails when the build or any
# test fails; a test that cannot run under Wine says so and why, as skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win
deps=$build/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
started=$SECONDS

scripts/deps.sh
mkdir -p "$deps"

# GoogleTest, from Debian's source package, built once with the cross compiler.
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "Building GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$deps/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON >/dev/null
  cmake --build "$deps/googletest" -j2 >/dev/null
  cmake --install "$deps/googletest" >/dev/null
fi

# pugixml: Debian ships no MinGW build, so its source package is fetched through apt (a
# private list of Debian's source indexes: the system's apt settings stay as they are) and
# built once.
pugixml_version=$(dpkg-query -W -f='${Version}' libpugixml-dev)
if [ ! -f "$prefix/lib/cmake/pugixml/pugixml-config.cmake" ]; then
  echo "Building pugixml $pugixml_version for Windows"
  apt_dir=$deps/apt
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/source"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/parts/main.list"
  fi
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
  # A repository without sources costs a warning; the fetch below says whether pugixml came.
  apt-get "${apt_opts[@]}" update -qq || true
  (cd "$apt_dir/source" && apt-get "${apt_opts[@]}" source --download-only -qq \
    "pugixml=$pugixml_version")
  upstream=${pugixml_version%-*}
  upstream=${upstream#*:}
  tar -xzf "$apt_dir/source/pugixml_$upstream.orig.tar.gz" -C "$deps"
  cmake -S "$deps/pugixml-$upstream" -B "$deps/pugixml" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF >/dev/null
  cmake --build "$deps/pugixml" -j2 >/dev/null
  cmake --install "$deps/pugixml" >/dev/null
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSTICKWELL_GUI=OFF -DSTICKWELL_BENCHMARKS=OFF \
  -DSTICKWELL_WERROR=ON -DGTest_DIR="$prefix/lib/cmake/GTest" \
  -Dpugixml_DIR="$prefix/lib/cmake/pugixml" >/dev/null
cmake --build "$build" -j2
built=$SECONDS

# Wine: 64-bit, a prefix of our own under the build folder, quiet. Its null display driver
# gives the tests the window station they need (the hook's message window), so no X display
# is used and no result hangs on the X server's keyboard layout.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install Mono or Gecko
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix"
  wine wineboot --init >/dev/null 2>&1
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

echo "Windows step: $((built - started)) s to build, $((SECONDS - built)) s to run the tests under Wine"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Windows tests failed: ${failed[*]}"
  exit 1
fi
echo "Windows tests passed."

