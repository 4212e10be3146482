#!/usr/bin/env bash
# The main job: builds the plug-in, a demo installer, the local collection
# service and the queue inspector, then runs the installer three times under
# Wine: once with the service up, once with it down, once with it up again,
# and tells what happened: a table of the events, the installer log and the
# events on one time line, and the waiting events as zh_inspect lists them.
# Everything runs in a private network namespace with a Wine prefix of its
# own, so port 8081 is ours whatever else the machine runs.
# Usage: scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
# Build folders may be moved elsewhere, e.g. to keep a second checkout apart.
build=${ZH_DEMO_WIN32_DIR:-$PWD/build/win32}
native=${ZH_DEMO_NATIVE_DIR:-$PWD/build/native}

echo "== building ZaraziHelper.dll (i686, Unicode NSIS plug-in; a development build)"
cmake --preset win32 -B "$build" -DZH_DEV_BUILD=ON >/dev/null
cmake --build "$build" -j"$jobs" --target ZaraziHelper zh_test_companion >/dev/null
ls -l "$build/plugin/ZaraziHelper.dll" | awk '{print "   " $NF ": " $5 " bytes"}'

echo "== building the local collection service and the queue inspector (Linux)"
cmake --preset native -B "$native" -DZH_DEV_BUILD=ON >/dev/null
cmake --build "$native" -j"$jobs" --target zh_collector zh_inspect >/dev/null
collector=$native/tools/collector/zh_collector
inspect=$native/tools/inspector/zh_inspect

out="$build/demo"
mkdir -p "$out"
echo "== building the demo installer with makensis"
makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DINCLUDE_DIR=$PWD/Include" \
  "-DOUT_EXE=$out/demo_setup.exe" "-DCOMPANION_DLL=$build/companion/rezurade.dll" demo/demo.nsi

echo "== running demo_setup.exe /S three times under Wine, in a private network namespace"
ZH_PRIVATE_PREFIX="$build/wineprefix-demo" \
  tests/docs/private_wine.sh "$build" demo/acts.sh "$out" "$out/demo_setup.exe" "$collector" "$inspect"
python3 demo/story.py "$out"
echo
echo "(files: ${out#$PWD/}: installer.log, events1.jsonl and events3.jsonl as the service wrote them, inspect*.txt)"
