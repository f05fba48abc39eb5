#!/usr/bin/env bash
# Cross-builds Stickwell for 64-bit Windows with MinGW-w64 into build-win/: the whole program
# (Qt from scripts/build-qt-mingw.sh's cache, built there first if missing) and the tests that
# run under Wine. GoogleTest and pugixml are built once from Debian's sources into
# build-win/deps. Arguments are the targets to build (default: the program and the test
# programs that run under Wine).
#
# STICKWELL_WINDOWS_PROGRAM=0 builds only the layers without windows (no Qt, the runtime linked
# into each test program).
# STICKWELL_QT_TIMEOUT bounds the Qt build, in seconds (default: none); past it the script ends
# with status 3, and the next run goes on from where Qt's build stopped. The rest of the build
# is bounded to 30 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win
deps=$build/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake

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

# pugixml: Debian ships no MinGW build, so its source package is fetched through apt
# (scripts/apt-source.sh) and built once.
pugixml_version=$(dpkg-query -W -f='${Version}' libpugixml-dev)
if [ ! -f "$prefix/lib/cmake/pugixml/pugixml-config.cmake" ]; then
  echo "Building pugixml $pugixml_version for Windows"
  apt_dir=$deps/apt
  scripts/apt-source.sh "$apt_dir" "pugixml=$pugixml_version"
  upstream=${pugixml_version%-*}
  upstream=${upstream#*:}
  tar -xzf "$apt_dir/source/pugixml_$upstream.orig.tar.gz" -C "$deps"
  cmake -S "$deps/pugixml-$upstream" -B "$deps/pugixml" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF >/dev/null
  cmake --build "$deps/pugixml" -j2 >/dev/null
  cmake --install "$deps/pugixml" >/dev/null
fi

if [ "${STICKWELL_WINDOWS_PROGRAM:-1}" = 0 ]; then
  : >"$build/qt-prefix.txt"
  # The toolchain's static runtime, also after a build of the whole program in this folder.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -UCMAKE_EXE_LINKER_FLAGS -UCMAKE_SHARED_LINKER_FLAGS \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSTICKWELL_GUI=OFF -DSTICKWELL_BENCHMARKS=OFF \
    -DSTICKWELL_WERROR=ON -DGTest_DIR="$prefix/lib/cmake/GTest" \
    -Dpugixml_DIR="$prefix/lib/cmake/pugixml" >/dev/null
  [ $# -ne 0 ] || set -- win_common_tests windows_tests
  status=0
  timeout 1800 cmake --build "$build" -j2 --target "$@" || status=$?
  [ "$status" -ne 124 ] || echo "The Windows build did not end within 30 minutes: stopped." >&2
  exit "$status"
fi

# Qt: the long step, once per Qt version and options; an overrun stops it where it is (the
# next run goes on from there) and fails with the reason.
qt_start=$SECONDS
status=0
timeout "${STICKWELL_QT_TIMEOUT:-0}" scripts/build-qt-mingw.sh >"$build/qt-prefix.txt" || status=$?
if [ "$status" -eq 124 ]; then
  echo "Qt for Windows not built within ${STICKWELL_QT_TIMEOUT}s: stopped; run again to go on." >&2
  exit 3
elif [ "$status" -ne 0 ]; then
  echo "Qt for Windows failed to build (exit status $status)." >&2
  exit 1
fi
qt_prefix=$(tail -1 "$build/qt-prefix.txt")
echo "Qt for Windows: $qt_prefix ($((SECONDS - qt_start)) s)"

# Debian keeps the host Qt's CMake packages (moc, rcc, uic) under the multiarch folder.
host_cmake_dir=$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/Qt6HostInfo/Qt6HostInfoConfig.cmake$')")
host_cmake_dir=${host_cmake_dir%/Qt6HostInfo}

# The program links the MinGW runtime as DLLs, as Qt does: one C++ runtime in the process.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS= \
  -DSTICKWELL_GUI=ON -DSTICKWELL_BENCHMARKS=OFF -DSTICKWELL_WERROR=ON \
  -DSTICKWELL_MINGW_ROOTS="$qt_prefix" -DQt6_DIR="$qt_prefix/lib/cmake/Qt6" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DGTest_DIR="$prefix/lib/cmake/GTest" -Dpugixml_DIR="$prefix/lib/cmake/pugixml" >/dev/null
[ $# -ne 0 ] || set -- Stickwell win_common_tests windows_tests win_qt_tests
status=0
timeout 1800 cmake --build "$build" -j2 --target "$@" || status=$?
if [ "$status" -eq 124 ]; then
  echo "The Windows build did not end within 30 minutes: stopped." >&2
  exit 1
fi
exit "$status"
