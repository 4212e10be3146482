#!/usr/bin/env bash
# Time from an installer's last script line to the end of its process under
# Wine, for an installer that sent a report (the report client's shutdown at
# unload) beside the same installer without reporting (the floor: the host's
# own clean-up). Median over RUNS runs of each, alternating.
# Usage: bench/exit_latency.sh [runs] [build-dir]   (default 15, build/win32)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build=${2:-$PWD/build/win32}
collector=${ZH_NATIVE_COLLECTOR:-$PWD/build/native/tools/collector/zh_collector}
. tests/wine/env.sh "$build"
zh_ensure_prefix
out=$build/bench-exit
mkdir -p "$out"
winfile="Z:$(echo "$out/end.txt" | tr '/' '\\')"
for v in plain report; do
  def=(); [ $v = report ] && def=(-DREPORT)
  makensis -V2 "-DPLUGIN_DIR=$build/plugin" "-DOUT_EXE=$out/$v.exe" "-DOUT_FILE=$winfile" \
    "${def[@]}" bench/exit_installer.nsi
done
"$collector" --listen 127.0.0.1:8081 --out "$out/events.jsonl" --quiet --port-file "$out/port" \
  >"$out/collector.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/port" ] && break; sleep 0.05; done
wineserver -p5 2>/dev/null || true  # warm: leave Wine's start-up out of the figures
: >"$out/plain.ms"; : >"$out/report.ms"
for _ in $(seq "$runs"); do
  for v in plain report; do
    wine "$out/$v.exe" /S
    now=$(date +%s.%N)
    python3 -c 'import sys; end = int(open(sys.argv[1]).read()) / 1e7 - 11644473600
print(f"{(float(sys.argv[2]) - end) * 1000:.1f}")' "$out/end.txt" "$now" >>"$out/$v.ms"
  done
done
python3 - "$out" <<'PY'
import statistics, sys
med = {v: statistics.median(float(l) for l in open(f"{sys.argv[1]}/{v}.ms")) for v in ("plain", "report")}
print(f"installer exit after the last script line, median of each:")
print(f"  without reporting (floor) {med['plain']:8.1f} ms")
print(f"  after one report          {med['report']:8.1f} ms   ratio {med['report'] / med['plain']:.2f}")
PY
