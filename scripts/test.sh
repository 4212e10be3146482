#!/usr/bin/env bash
# Every test: native unit tests (ASan+UBSan, then TSan), the Windows build with
# its test program, acceptance installers under Wine, and the fuzz smoke.
# Installs what it needs first. Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
step() { printf '\n=== %s\n' "$*"; }

step "formatting (clang-format, the tree's .clang-format)"
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run -Werror

step "native build (ASan+UBSan) and unit tests"
cmake --preset native >/dev/null
cmake --build build/native -j"$jobs"
ctest --test-dir build/native -j"$jobs" --output-on-failure

step "native build (TSan) and unit tests"
cmake --preset native-tsan >/dev/null
cmake --build build/native-tsan -j"$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build/native-tsan -j"$jobs" --output-on-failure

step "Windows build, test program and acceptance installers under Wine"
collector=$PWD/build/native/tools/collector/zh_collector
cmake --preset win32 -DZH_NATIVE_COLLECTOR="$collector" >/dev/null
cmake --build build/win32 -j"$jobs"
ctest --test-dir build/win32 -j"$jobs" --output-on-failure

step "DLL sizes (stripped; budget 1048576 bytes)"
for dll in build/*/plugin/*.dll; do
  [ -f "$dll" ] && printf '  %-40s %9d bytes\n' "$dll" "$(stat -c %s "$dll")"
done

if [ -x scripts/fuzz-smoke.sh ]; then
  step "fuzz smoke"
  scripts/fuzz-smoke.sh
fi
step "all tests passed"
