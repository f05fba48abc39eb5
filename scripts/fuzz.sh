#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, so
# clang) into build-fuzz/ and runs each for the given number of seconds, 60 by default.
# Each starts from its seeds in fuzz/corpus/<target>/; what it finds goes to
# build-fuzz/corpus/<target>/, and a failing input to build-fuzz/artifacts/.
# Reproduce one with: build-fuzz/bin/fuzz_<target> <file>  (FUZZ_TRACE=1 traces fuzz_ini)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build build-fuzz

mkdir -p build-fuzz/artifacts
for target in ini key_table mame_cfg profile text; do
  mkdir -p "build-fuzz/corpus/$target"
  log="build-fuzz/$target.log"
  # A slow input is a fault too: a file must never take seconds to read.
  if ! "build-fuzz/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -seed="${FUZZ_SEED:-0}" \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
      "build-fuzz/corpus/$target" "fuzz/corpus/$target" 2>"$log"; then
    tail -n 40 "$log"
    echo "fuzz_$target failed; the input is in build-fuzz/artifacts/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$target: ${runs:-?} inputs in ${seconds} s, no fault"
done
