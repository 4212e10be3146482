#!/usr/bin/env bash
# The main job: builds the plug-in and a demo installer, starts the local
# collection service, runs the installer silently under Wine and shows what
# the service received next to what the installer logged.
# Usage: scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
# Build folders may be moved elsewhere, e.g. to keep a second checkout apart.
build=${ZH_DEMO_WIN32_DIR:-$PWD/build/win32}
native=${ZH_DEMO_NATIVE_DIR:-$PWD/build/native}

echo "== building ZaraziHelper.dll (i686, Unicode NSIS plug-in)"
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j"$jobs" --target ZaraziHelper zh_test_companion >/dev/null
ls -l "$build/plugin/ZaraziHelper.dll" | awk '{print "   " $NF ": " $5 " bytes"}'

echo "== building the local collection service (zh_collector, Linux)"
cmake --preset native -B "$native" >/dev/null
cmake --build "$native" -j"$jobs" --target zh_collector >/dev/null
collector=$native/tools/collector/zh_collector

. tests/wine/env.sh "$build"
zh_ensure_prefix
out="$build/demo"
mkdir -p "$out"
echo "== building the demo installer with makensis"
makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DOUT_EXE=$out/demo_setup.exe" \
  "-DCOMPANION_DLL=$build/companion/rezurade.dll" demo/demo.nsi

events=$out/events.jsonl
rm -f "$events" "$out/collector.port"
echo "== starting zh_collector on 127.0.0.1:8081 (events also go to ${events#$PWD/})"
"$collector" --listen 127.0.0.1:8081 --out "$events" --quiet --port-file "$out/collector.port" \
  >"$out/collector.log" 2>&1 &
collector_pid=$!
trap 'kill $collector_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$out/collector.port" ] && break
  kill -0 $collector_pid 2>/dev/null || { cat "$out/collector.log"; echo "the collector could not start (is port 8081 in use?)"; exit 1; }
  sleep 0.05
done

appdata=$(zh_wine_appdata)
logdir="$appdata/Ruzavor/ZaraziPrivate/Global/Logs"
upgrade="$appdata/Ruzavor/ZaraziPrivate/Global/Upgrade"
rm -f "$logdir"/demo_installer_*.log
echo "== running demo_setup.exe /S under Wine (private prefix: ${WINEPREFIX#$PWD/})"
start=$(date +%s%N)
wine "$out/demo_setup.exe" /S
echo "   the installer finished in $(( ($(date +%s%N) - start) / 1000000 )) ms"
wineserver -w
kill $collector_pid 2>/dev/null || true
wait $collector_pid 2>/dev/null || true

echo
echo "== installer log ($(ls "$logdir"/demo_installer_*.log | sed "s|$WINEPREFIX/||"))"
sed 's/^/  /' "$logdir"/demo_installer_*.log
echo
echo "== events received by the collection service, decoded"
python3 demo/show_events.py "$events"
if [ -f "$upgrade/dovaze_report.log" ]; then
  echo "== report client log, last lines (${upgrade#$WINEPREFIX/}/dovaze_report.log)"
  tail -n 8 "$upgrade/dovaze_report.log" | sed 's/^/  /'
fi
