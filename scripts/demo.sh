#!/usr/bin/env bash
# The main job: builds the plug-in and a demo installer, runs the installer
# silently under Wine and shows what it left behind.
# Usage: scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
build=$PWD/build/win32

echo "== building ZaraziHelper.dll (i686, Unicode NSIS plug-in)"
cmake --preset win32 >/dev/null
cmake --build build/win32 -j"$jobs" --target ZaraziHelper idle >/dev/null
ls -l "$build/plugin/ZaraziHelper.dll" | awk '{print "   " $NF ": " $5 " bytes"}'

. tests/wine/env.sh "$build"
zh_ensure_prefix
out="$build/demo"
mkdir -p "$out"
echo "== building the demo installer with makensis"
makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DOUT_EXE=$out/demo_setup.exe" demo/demo.nsi

logdir="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Logs"
rm -f "$logdir"/demo_installer_*.log
echo "== running demo_setup.exe /S under Wine (private prefix: $WINEPREFIX)"
wine "$out/demo_setup.exe" /S
wineserver -w

echo "== installer log ($(ls "$logdir"/demo_installer_*.log | sed "s|$WINEPREFIX/||"))"
cat "$logdir"/demo_installer_*.log
