#!/usr/bin/env bash
# Builds and runs every test: the whole program and its Debian package, then common and core
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzz
# target, then the Windows cross build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
. scripts/xvfb.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)

# The .deb from that same build, checked and started from a throw-away root.
timeout 600 scripts/test-package.sh

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTICKWELL_SANITIZE=ON \
  -DSTICKWELL_WERROR=ON >/dev/null
cmake --build build-sanitize
(cd build-sanitize && ctest --output-on-failure -j2)

# A short run of each fuzz target; scripts/fuzz.sh alone runs them longer.
FUZZ_SEED=1 scripts/fuzz.sh 10

# The layers without windows cross-built for Windows, their tests run under Wine
# (STICKWELL_WINDOWS_PROGRAM=1: the whole program and its ZIP too).
scripts/test-windows.sh
echo "All tests passed."
