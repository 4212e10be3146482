#!/usr/bin/env bash
# Builds the optimised native preset and runs every benchmark program in it,
# with the local collection service the report benchmarks talk to. Each
# program prints its figures beside floors from the same run, as ratios; a
# program whose service cannot start or whose runs fail makes this fail.
#   scripts/bench.sh [build-dir] [-- extra Google Benchmark flags]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/native-release"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build="$1"; shift; fi
[ "${1:-}" = "--" ] && shift

cmake --preset native-release -B "$build" >/dev/null
targets=()
for src in "$root"/bench/*.cpp; do
  [ -e "$src" ] && targets+=("bench_$(basename "$src" .cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "no benchmarks under bench/"; exit 0; }
cmake --build "$build" -j3 --target "${targets[@]}" zh_collector zh_funnel_data

status=0
for target in "${targets[@]}"; do
  echo "== $target"
  "$build/bench/$target" --benchmark_color=false "$@" || status=1
done
exit $status
