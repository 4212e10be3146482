#!/usr/bin/env bash
# Installer-side cost of reporting under Wine: the time the installer thread
# spends in SendDataReport, each figure beside a floor measured in the same
# run (bench/win32/send_floor.cpp, built like the plug-in, run in the same
# prefix), as a ratio:
#   service up:   the plug-in's median against a program that opens the
#                 report database, inserts a 1 KiB row, sends a 1 KiB frame
#                 to the service and reads its answer, deletes the row, closes;
#   service down: the plug-in's first call (fresh store, median of several
#                 installers) and its calls with 20 and more stored rows,
#                 against a program that opens, inserts, meets a refused
#                 connect, keeps the row, closes.
# Everything runs in a private network namespace (port 8081 is a build
# setting) with a Wine prefix of its own.
# Usage: scripts/bench-installer.sh [calls]   (default 40; first-call
#        installers: ZH_BENCH_FIRST_RUNS, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${1:-40}
first_runs=${ZH_BENCH_FIRST_RUNS:-5}
build=${ZH_BENCH_WIN32_DIR:-$PWD/build/win32}
native=${ZH_BENCH_NATIVE_DIR:-$PWD/build/native}
collector=$native/tools/collector/zh_collector

if [ -z "${ZH_BENCH_IN_NETNS:-}" ]; then
  [ "$calls" -ge 25 ] || { echo "calls must be at least 25 (20+ stored rows)"; exit 2; }
  cmake --preset native -B "$native" >/dev/null
  cmake --build "$native" -j4 --target zh_collector >/dev/null
  cmake --preset win32 -B "$build" >/dev/null
  cmake --build "$build" -j4 --target ZaraziHelper send_floor >/dev/null
  exec unshare -n env ZH_BENCH_IN_NETNS=1 "$0" "$@"
fi

ip link set lo up
export ZH_WINEPREFIX=$build/bench-prefix
. tests/wine/env.sh "$build"
zh_ensure_prefix
out=$build/bench-installer
rm -rf "$out"
mkdir -p "$out"
winpath() { echo "Z:$(echo "$1" | tr '/' '\\')"; }
for n in "$calls" 1; do
  makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DOUT_EXE=$out/bench$n.exe" \
    "-DOUT_FILE=$(winpath "$out/ticks.txt")" "-DCALLS=$n" bench/report_installer.nsi
done
upgrade="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Upgrade"
floor_db=$(winpath "$out/floor.db")

pid=
stop_collector() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=
}
trap 'stop_collector; wineserver -k 2>/dev/null || true' EXIT
start_collector() {
  rm -f "$out/port"
  "$collector" --listen 127.0.0.1:8081 --out "$out/events.jsonl" --quiet \
    --port-file "$out/port" >"$out/collector.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -s "$out/port" ] && return 0; sleep 0.05; done
  echo "the collection service did not start:"; cat "$out/collector.log"; exit 1
}
installer() {  # installer <calls> <ticks copy>
  wine "$out/bench$1.exe" /S
  [ -s "$out/ticks.txt" ] || { echo "the benchmark installer wrote no figures"; exit 1; }
  mv "$out/ticks.txt" "$2"
}

wineserver -p5 2>/dev/null || true  # warm: leave process start-up out of the figures
rm -rf "$upgrade" "$out/floor.db"
start_collector
installer "$calls" "$out/plugin-up.txt"
sleep 0.5
received=$(grep -c . "$out/events.jsonl" || true)
[ "$received" -ge "$calls" ] || { echo "the service received $received of $calls events"; exit 1; }
wine "$build/bench/send_floor.exe" up "$floor_db" "$calls" "$(winpath "$out/floor-up.txt")"
stop_collector

rm -rf "$upgrade" "$out/floor.db"
installer "$calls" "$out/plugin-down.txt"
for i in $(seq "$first_runs"); do
  rm -rf "$upgrade"
  installer 1 "$out/plugin-first$i.txt"
done
wine "$build/bench/send_floor.exe" down "$floor_db" "$calls" "$(winpath "$out/floor-down.txt")"

echo "SendDataReport under Wine, $calls calls per installer ($(nproc) hardware threads); the service received all $received of the plug-in's events"
python3 - "$out" "$first_runs" <<'PY'
import statistics, sys
out, runs = sys.argv[1], int(sys.argv[2])
def ms(name, label):
    lines = [l.split() for l in open(f"{out}/{name}", encoding="utf-8", errors="replace") if l.strip()]
    freq = int(lines[0][1])
    return [int(t) * 1000.0 / freq for l, t in lines[1:] if l == label]
med = statistics.median
def row(what, ours, floor, goal):
    r = med(ours) / med(floor)
    print(f"  {what:<34} plug-in {med(ours):8.2f} ms (n={len(ours):<2})  floor {med(floor):7.2f} ms"
          f" (n={len(floor):<2})  ratio {r:6.2f}  (goal <= {goal}){'' if r <= goal else '  ABOVE GOAL'}")
    return r
up, off = ms("plugin-up.txt", "send"), ms("plugin-up.txt", "floor")
down = ms("plugin-down.txt", "send")
first = [ms(f"plugin-first{i}.txt", "send")[0] for i in range(1, runs + 1)] + down[:1]
floor_up, floor_down = ms("floor-up.txt", "floor"), ms("floor-down.txt", "floor")
print(f"  (a plug-in call with reporting off: median {med(off):.3f} ms)")
row("service up", up, floor_up, 2.5)
row("service down, first call", first, floor_down[:runs + 1], 10)
row("service down, 20+ stored rows", down[20:], floor_down[20:], 10)
print(f"  plug-in, 20+ stored rows / first call: {med(down[20:]) / med(first):.2f}"
      "  (goal: not growing with the backlog)")
PY
