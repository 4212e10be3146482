#!/usr/bin/env bash
# The collector's ingest into its store, each figure beside a floor measured
# in the same run (bench/collector_ingest.cpp): into SQLite from many
# concurrent clients (goal: at least 0.8 of the floor), and into PostgreSQL
# with three collectors on one server (a throw-away server, tests/pg/pg.sh).
# Also part of scripts/bench.sh.
#   scripts/bench-collector.sh [build-dir] [-- extra Google Benchmark flags]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/native-release"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build="$1"; shift; fi
[ "${1:-}" = "--" ] && shift
cmake --preset native-release -B "$build" >/dev/null
cmake --build "$build" -j3 --target bench_collector_ingest zh_collector
"$build/bench/bench_collector_ingest" --benchmark_color=false "$@"
