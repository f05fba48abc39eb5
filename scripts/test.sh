#!/usr/bin/env bash
# Builds and runs every test: the whole program and its Debian package, then common and core
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzz
# target, then the Windows cross build under Wine: the whole program, its tests and its ZIP.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Windows step bounds Qt's build by what is left of the run's time (scripts/test-windows.sh).
export STICKWELL_TEST_START=${STICKWELL_TEST_START:-$(date +%s)}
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

# The Windows program cross-built (Qt first when its cache is missing), its tests and its ZIP
# run under Wine.
scripts/test-windows.sh
echo "All tests passed."
