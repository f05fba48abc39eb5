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
  fonts-wine
  clang libclang-rt-14-dev
  mame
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
