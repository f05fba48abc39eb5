#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
. scripts/xvfb.sh
for b in build/bin/*_bench; do "$b"; done
bench/startup.sh
