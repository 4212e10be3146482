#!/usr/bin/env bash
# Every test: native unit tests (ASan+UBSan, then TSan), the Windows builds
# (x86 and amd64) with their test programs, acceptance installers under Wine
# in a 32-bit and a 64-bit prefix, and the fuzz smoke.
# Installs what it needs first. Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
step() { printf '\n=== %s\n' "$*"; }

step "formatting (clang-format, the tree's .clang-format)"
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run -Werror

step "native build (ASan+UBSan) and unit tests"
cmake --preset native -DZH_DEV_BUILD=ON >/dev/null
cmake --build build/native -j"$jobs"
ctest --test-dir build/native -j"$jobs" --output-on-failure

step "native build (TSan) and unit tests"
cmake --preset native-tsan -DZH_DEV_BUILD=ON >/dev/null
cmake --build build/native-tsan -j"$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build/native-tsan -j"$jobs" --output-on-failure

step "Windows builds: the x86 DLL and the amd64 DLL with their test programs"
collector=$PWD/build/native/tools/collector/zh_collector
# On a small machine the Windows test program runs with no installer beside it.
serial=OFF; [ "$jobs" -ge 6 ] || serial=ON
for preset in win32 win64; do
  cmake --preset "$preset" -DZH_DEV_BUILD=ON -DZH_NATIVE_COLLECTOR="$collector" \
    -DZH_SERIAL_UNIT_TESTS="$serial" >/dev/null
  cmake --build "build/$preset" -j"$jobs"
done
cmake --preset win32-on64 -DZH_DEV_BUILD=ON -DZH_NATIVE_COLLECTOR="$collector" \
  -DZH_SERIAL_UNIT_TESTS="$serial" >/dev/null

# Three hosts, each a prefix of its own and a network of its own (the report
# cases all use port 8081), so they run at the same time: the x86 DLL in a
# 32-bit prefix and in a 64-bit one, the amd64 DLL in the 64-bit one.
step "test program and acceptance installers under Wine: win32, win32-on64, win64 (at once where the machine has the cores)"
hosts=(win32 win32-on64 win64)
host_tests() {  # host_tests HOST JOBS: its suite, in a network of its own
  tests/wine/server.sh stop "$PWD/build/$1" >/dev/null 2>&1 || true
  tests/wine/own_network.sh ctest --test-dir "build/$1" -j"$2" --output-on-failure \
    >"build/$1/ctest.log" 2>&1
}
failed=()
if [ "$jobs" -ge 6 ]; then
  per=$(( jobs / ${#hosts[@]} ))
  pids=()
  for h in "${hosts[@]}"; do
    host_tests "$h" "$per" &
    pids+=($!)
  done
  for i in "${!hosts[@]}"; do
    h=${hosts[$i]}
    if wait "${pids[$i]}"; then rc=0; else rc=$?; fi
    printf '\n--- %s\n' "$h"; cat "build/$h/ctest.log"
    [ "$rc" = 0 ] || failed+=("$h")
  done
else
  # A small machine runs the hosts one after another: three suites of Wine
  # programs at once on two cores stretch the timing cases past their bounds.
  for h in "${hosts[@]}"; do
    if host_tests "$h" "$jobs"; then rc=0; else rc=$?; fi
    printf '\n--- %s\n' "$h"; cat "build/$h/ctest.log"
    [ "$rc" = 0 ] || failed+=("$h")
  done
fi
[ ${#failed[@]} = 0 ] || { echo "Wine tests failed on: ${failed[*]}"; exit 1; }

step "DLL sizes (stripped; budgets in tests/check_dll.sh: x86 900000, amd64 925000 bytes)"
for dll in build/*/plugin/*.dll; do
  [ -f "$dll" ] && printf '  %-40s %9d bytes\n' "$dll" "$(stat -c %s "$dll")"
done

if [ -x scripts/fuzz-smoke.sh ]; then
  step "fuzz smoke"
  scripts/fuzz-smoke.sh
fi
step "fault matrix, short form (scripts/fault-matrix.sh --full and --soak on demand)"
scripts/fault-matrix.sh
step "all tests passed"
