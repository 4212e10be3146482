#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each one briefly over
# its seed corpus. Exits non-zero when any target crashes.
#   scripts/fuzz-smoke.sh [build-dir]          about 15 s per target
#   FUZZ_SECONDS=600 scripts/fuzz-smoke.sh     a longer run
# A crash leaves its input in <build-dir>/fuzz-artifacts/; replay it with
#   <build-dir>/fuzz/fuzz_<name> <file>
# and add it to fuzz/corpus/<name>/ (and a unit test) once fixed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/fuzz}"
seconds="${FUZZ_SECONDS:-13}"

cmake --preset fuzz -B "$build" >/dev/null
targets=()
for src in "$root"/fuzz/*.cpp; do
  targets+=("fuzz_$(basename "$src" .cpp)")
done
cmake --build "$build" -j8 --target "${targets[@]}"

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  work="$(mktemp -d)"  # new inputs land here, never in the committed seeds
  echo "== $target (${seconds}s)"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=0 -artifact_prefix="$artifacts/$name-" \
      "$work" "$root/fuzz/corpus/$name" >"$work.log" 2>&1; then
    echo "!! $target failed; log: $work.log"
    tail -n 40 "$work.log"
    status=1
  else
    grep -E '^#[0-9]+.*DONE' "$work.log" | tail -n 1 || true
    rm -f "$work.log"
  fi
  rm -rf "$work"
done
exit $status
