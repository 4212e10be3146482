#!/usr/bin/env bash
# The report path on a broken machine: installer rounds under Wine against the
# local collection service, one fault per row (every service fault mode, the
# installer or the service killed mid-send, a damaged database, installers at
# once, 4 to 8 at once with two of each round killed mid-send), each followed
# by healthy rounds until the store is empty; per fault the events reported,
# received unique, duplicates, lost (completed and in flight apart), refused
# as too large, rounds to recover
# and the longest SendDataReport. Non-zero when a row loses an event, blocks
# the installer beyond the bound, or never empties the store.
# Usage: scripts/fault-matrix.sh            short form (one round per fault)
#        scripts/fault-matrix.sh --full     every round
#        scripts/fault-matrix.sh --soak     200 installer runs back to back
#        (more options: tests/faults/matrix.py --help)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZH_FAULTS_WIN32_DIR:-$PWD/build/win32}
native=${ZH_FAULTS_NATIVE_DIR:-$PWD/build/native}
jobs=$(nproc)
[ -f "$native/build.ninja" ] || cmake --preset native -B "$native" >/dev/null
cmake --build "$native" -j"$jobs" --target zh_collector zh_report_run >/dev/null
[ -f "$build/build.ninja" ] || cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j"$jobs" --target ZaraziHelper >/dev/null
. tests/wine/env.sh "$build"
zh_ensure_prefix
mkdir -p "$build/faults"
# One matrix at a time per build: the rows' prefix slots and files are shared.
exec 9>"$build/faults.lock"
flock 9
makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DOUT_EXE=$build/faults/round.exe" \
  tests/faults/round.nsi >"$build/faults/makensis.log" 2>&1 || {
  cat "$build/faults/makensis.log"; exit 1; }
# The fault modes themselves first: the matrix counts on them.
python3 tests/faults/collector_check.py "$native/tools/collector/zh_collector" \
  "$native/tools/collector/zh_report_run"
exec python3 tests/faults/matrix.py --build "$build" \
  --collector "$native/tools/collector/zh_collector" "$@"
