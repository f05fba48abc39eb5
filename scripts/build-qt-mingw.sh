#!/usr/bin/env bash
# Builds Qt for 64-bit Windows once: Debian's own qtbase source (the version of the host's Qt,
# whose moc, rcc and uic the cross build uses), with our MinGW-w64 toolchain, shared, only the
# modules Stickwell uses. The result goes into a cache outside the clone, keyed by that version,
# the compiler and the options below; when it is there, nothing is done. An interrupted run
# picks up where it stopped (the source and the configured build folder are kept).
#
#   scripts/build-qt-mingw.sh            builds if needed, then prints the install prefix
#   scripts/build-qt-mingw.sh --prefix   prints the install prefix only
#
# STICKWELL_CACHE_DIR sets the cache (default: ~/.cache/stickwell).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
toolchain=$root/cmake/mingw-w64-x86_64.cmake

[ "${1:-}" = --prefix ] || scripts/deps.sh >&2

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

# Only Core, Gui, Widgets and Test, shared. What the program does not use is left out to cut the
# compile count; freetype stays, the offscreen platform the tests use on Windows draws text with it.
# Debian's source drops the Wacom headers, hence no tablet events. The MinGW runtime is linked as
# DLLs (Qt's usual way): one C++ runtime for Qt and the program.
options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS= -DCMAKE_MODULE_LINKER_FLAGS=
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON
  -DFEATURE_tabletevent=OFF
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF
  -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF
  -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
)
key=$(printf '%s\n' "$gcc_version" "${options[@]}" | sha256sum | cut -c1-12)
cache=${STICKWELL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/stickwell}
dir=$cache/qt6-base-${qt_version//[:+~]/_}-mingw-$key
prefix=$dir/prefix

if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$dir/installed" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$dir"
# One build at a time in a folder: a second run waits, then finds Qt there or goes on with it.
exec 9>"$dir/lock"
flock 9
if [ -f "$dir/installed" ]; then
  echo "$prefix"
  exit 0
fi
echo "Building Qt $qt_version for Windows into $dir" >&2

# The source: fetched through apt (scripts/apt-source.sh), unpacked with Debian's patches applied.
src=$dir/qtbase
if [ ! -f "$src/.unpacked" ]; then
  apt_dir=$cache/apt
  rm -rf "$src" "$src.partial"
  scripts/apt-source.sh "$apt_dir" "qt6-base=$qt_version"
  # apt has checked the files against the signed index; dpkg-source then has no keyring to ask.
  dpkg-source --no-check -x "$apt_dir/source/qt6-base_${qt_version#*:}.dsc" "$src.partial" >&2
  touch "$src.partial/.unpacked"
  mv "$src.partial" "$src"
  rm -rf "$apt_dir"
fi

# Our own fix on top of Debian's (scripts/qt6-base-mingw.patch says why), applied once to the
# source, also to one unpacked before the fix.
if [ ! -f "$src/.patched" ]; then
  patch -p1 -d "$src" --forward <scripts/qt6-base-mingw.patch >&2
  touch "$src/.patched"
fi

# ccache, when there, keeps a rebuild with other options short; it is not part of the key.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-$cache/ccache}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

build=$dir/build
# The toolchain goes with the cache: the build folder refers to it, and may outlive this clone.
cmp -s "$toolchain" "$dir/mingw-w64-x86_64.cmake" || cp "$toolchain" "$dir/mingw-w64-x86_64.cmake"
toolchain=$dir/mingw-w64-x86_64.cmake
# Debian keeps the host Qt's CMake packages under the multiarch folder.
host_cmake_dir=$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/Qt6HostInfo/Qt6HostInfoConfig.cmake$')")
host_cmake_dir=${host_cmake_dir%/Qt6HostInfo}
if [ ! -f "$build/build.ninja" ]; then
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" -DCMAKE_INSTALL_PREFIX="$prefix" "${launcher[@]}" "${options[@]}" \
    >"$dir/configure.log" 2>&1 || {
    tail -40 "$dir/configure.log" >&2
    echo "Qt's configure failed (the whole output is in $dir/configure.log)" >&2
    rm -rf "$build"
    exit 1
  }
fi
cmake --build "$build" -j"${STICKWELL_QT_JOBS:-$(nproc)}" >&2
cmake --install "$build" >"$dir/install.log" 2>&1 || {
  tail -20 "$dir/install.log" >&2
  exit 1
}
touch "$dir/installed"
echo "$prefix"
