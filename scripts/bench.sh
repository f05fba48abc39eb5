#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the tests) and prints one table: each row a job
# against the floor of the same work measured in the same run, paired round by round, as
# min / median / max of the per-round ratios, wall time and processor time. Each benchmark's own
# output (per round, absolute times) goes to build/bench.log. The rounds are fixed, so the time
# is bounded; it is printed at the end. With --no-build the build is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--no-build" ]; then
  scripts/deps.sh
  scripts/build.sh
fi
. scripts/xvfb.sh
log=build/bench.log
: >"$log"
# The benchmarks' spent files are deleted once all have run: thousands of deletions at the end
# of one would slow the file creations of the next (see bench/write_floor.h).
export STICKWELL_BENCH_GRAVEYARD="${TMPDIR:-/tmp}/stickwell-bench-graveyard.$$"
trap 'rm -rf "$STICKWELL_BENCH_GRAVEYARD"' EXIT
start=$(date +%s)
run() {  # a benchmark and its arguments; its rows are kept
  echo "== $*" >>"$log"
  "$@" >>"$log" 2>&1 || echo "   ($* ended with status $?)" >>"$log"
}
run bench/startup.sh 11
run build/bin/wizard_apply_bench 5
run build/bin/mame_cfg_bench 5
run build/bin/mame_listing_bench --rounds 3
run build/bin/mame_db_bench 9
run build/bin/frontend_save_bench 15
echo
printf '%-44s %-38s %-22s %6s  %-20s %-20s %9s\n' "job" "against" "target" "rounds" \
  "wall min/med/max" "cpu min/med/max" "job ms"
grep '^row	' "$log" | while IFS=$'\t' read -r _ name base target rounds wmin wmed wmax cmin cmed cmax ms; do
  printf '%-44s %-38s %-22s %6s  %-20s %-20s %9s\n' "$name" "$base" "$target" "$rounds" \
    "$wmin/$wmed/$wmax" "$cmin/$cmed/$cmax" "$ms"
done
echo
echo "Ratios: job time / yardstick time in the same round. Details: $log ($(($(date +%s) - start)) s)."
