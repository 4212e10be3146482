#!/usr/bin/env bash
# Installer-side cost of reporting under Wine: the time the installer thread
# spends in SendDataReport (median over CALLS sends in one installer), with
# the local collection service up and with it down, beside the same number of
# calls with reporting off (the floor of any plug-in call).
# Usage: scripts/bench-installer.sh [calls]   (default 40)
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${1:-40}
build=${ZH_BENCH_WIN32_DIR:-$PWD/build/win32}
native=${ZH_BENCH_NATIVE_DIR:-$PWD/build/native}
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j8 --target ZaraziHelper >/dev/null
cmake --preset native -B "$native" >/dev/null
cmake --build "$native" -j8 --target zh_collector >/dev/null
. tests/wine/env.sh "$build"
zh_ensure_prefix
out=$build/bench-installer
mkdir -p "$out"
makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DOUT_EXE=$out/bench.exe" \
  "-DOUT_FILE=Z:$(echo "$out/ticks.txt" | tr '/' '\\')" "-DCALLS=$calls" bench/report_installer.nsi
upgrade="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Upgrade"

summary() {
  python3 - "$out/ticks.txt" "$1" <<'PY'
import statistics, sys
lines = [l.split() for l in open(sys.argv[1], encoding="utf-8", errors="replace") if l.strip()]
freq = int(lines[0][1])
for label in ("floor", "send"):
    ms = sorted(int(t) * 1000.0 / freq for l, t in lines[1:] if l == label)
    q = statistics.quantiles(ms, n=10)
    print(f"  {sys.argv[2]:<12} {label:<6} n={len(ms):<3} median {statistics.median(ms):8.3f} ms"
          f"   p10 {q[0]:8.3f}   p90 {q[-1]:8.3f}   max {ms[-1]:8.3f}")
PY
}

wineserver -p5 2>/dev/null || true  # warm: leave process start-up out of the figures
rm -rf "$upgrade" "$out/events.jsonl"
"$native/tools/collector/zh_collector" --listen 127.0.0.1:8081 --out "$out/events.jsonl" --quiet \
  --port-file "$out/port" >"$out/collector.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/port" ] && break; sleep 0.05; done
wine "$out/bench.exe" /S
kill $pid; wait $pid 2>/dev/null || true
echo "SendDataReport under Wine, $calls calls each ($(nproc) hardware threads):"
summary "service up"
echo "  events received: $(grep -c . "$out/events.jsonl")"

rm -rf "$upgrade"
wine "$out/bench.exe" /S
summary "service down"
