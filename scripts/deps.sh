#!/usr/bin/env bash
# Installs what building, running and testing Stickwell needs on Debian.
# Does nothing when every package is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6test6 qt6-translations-l10n
  libsdl2-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxtst-dev
  xvfb xauth x11-xkb-utils x11-utils xdotool imagemagick
  icewm  # a window manager with a notification area, for the key mapper's tests
  fonts-wine
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine wine64 googletest
  dpkg-dev zip unzip  # Qt's source for Windows unpacked, the Windows ZIP packed and tried
  mame retroarch
  libxml2-utils
  lintian appstream  # checks of the Debian package
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
