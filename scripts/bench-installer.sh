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
#                 connect, keeps the row, closes (counted as at least the
#                 10 ms pause every call makes, as with the service up).
#   backlog:      at 0, 100, 1,000, 10,000 and 100,000 waiting rows, the
#                 plug-in's calls (service up) against a program that keeps the
#                 same kind of store open and, each cycle, inserts its row and
#                 selects, builds, sends and deletes as many rows as the
#                 plug-in delivered a call at that size, one by one (a cycle
#                 lasts at least the prescribed 10 ms pause); the plug-in and
#                 the floor take turns at each size. The call with 10,000
#                 waiting is also set against the call with none.
# Everything runs in a private network namespace (port 8081 is a build
# setting) with a Wine prefix of its own.
# Usage: scripts/bench-installer.sh [calls]   (default 40; first-call
#        installers: ZH_BENCH_FIRST_RUNS, default 5; calls per backlog
#        installer: ZH_BENCH_BACKLOG_CALLS, default 20; the sizes:
#        ZH_BENCH_BACKLOG_SIZES, default "0 100 1000 10000 100000")
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${1:-40}
first_runs=${ZH_BENCH_FIRST_RUNS:-5}
backlog_calls=${ZH_BENCH_BACKLOG_CALLS:-20}
backlog_sizes=${ZH_BENCH_BACKLOG_SIZES:-0 100 1000 10000 100000}
build=${ZH_BENCH_WIN32_DIR:-$PWD/build/win32}
native=${ZH_BENCH_NATIVE_DIR:-$PWD/build/native}
collector=$native/tools/collector/zh_collector

if [ -z "${ZH_BENCH_IN_NETNS:-}" ]; then
  [ "$calls" -ge 25 ] || { echo "calls must be at least 25 (20+ stored rows)"; exit 2; }
  cmake --preset native -B "$native" >/dev/null
  cmake --build "$native" -j3 --target zh_collector >/dev/null
  cmake --preset win32 -B "$build" >/dev/null
  cmake --build "$build" -j3 --target ZaraziHelper send_floor >/dev/null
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
for n in "$calls" 1 "$backlog_calls"; do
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

floor_exe="$build/bench/send_floor.exe"
key=$(sed -n 's/.*kAppKey\[\] = "\(.*\)";/\1/p' "$build/generated/build_settings.h")
store_db="$(winpath "$upgrade")\\sv_${key}_05.db"
for n in $backlog_sizes; do
  rm -rf "$upgrade" "$out/floor.db"
  mkdir -p "$upgrade"
  wine "$floor_exe" fill "$store_db" "$n"
  start_collector
  installer "$backlog_calls" "$out/backlog-plugin-$n.txt"
  left=$(wine "$floor_exe" count "$store_db" | tr -d '\r')
  delivered=$((n + backlog_calls - left))
  echo "$delivered" >"$out/backlog-delivered-$n.txt"
  per_call=$(((delivered + backlog_calls - 1) / backlog_calls))
  wine "$floor_exe" fill "$floor_db" "$n"
  wine "$floor_exe" backlog "$floor_db" "$backlog_calls" "$(winpath "$out/backlog-floor-$n.txt")" "$per_call"
  stop_collector
done
rm -rf "$upgrade" "$out/floor.db"

echo "SendDataReport under Wine, $calls calls per installer ($(nproc) hardware threads); the service received all $received of the plug-in's events"
python3 - "$out" "$first_runs" "$backlog_calls" $backlog_sizes <<'PY'
import statistics, sys
out, runs, bcalls = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sizes = [int(n) for n in sys.argv[4:]]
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
# The prescribed 10 ms pause is a floor of its own for a call with the service up.
pause = 10.0
up_floor = [max(pause, f) for f in floor_up]
print(f"  (service up: the floor alone {med(floor_up):.2f} ms; it counts as at least the {pause:.0f} ms pause)")
row("service up", up, up_floor, 1.15)
# The plug-in's call pauses 10 ms whether the service is up or down: the
# floor-down counts as at least that pause too, as the floor-up does.
down_floor = [max(pause, f) for f in floor_down]
print(f"  (service down: the floor alone {med(floor_down[20:]):.2f} ms; it counts as at least the {pause:.0f} ms pause)")
row("service down, first call", first, down_floor[:runs + 1], 10)
row("service down, 20+ stored rows", down[20:], down_floor[20:], 2)
print(f"  plug-in, 20+ stored rows / first call: {med(down[20:]) / med(first):.2f}"
      "  (goal: not growing with the backlog)")
calls_at = {}
print(f"  backlog delivery, {bcalls} calls an installer (ratio: floor time / plug-in time for the same rows)")
for n in sizes:
    ours = ms(f"backlog-plugin-{n}.txt", "send")
    floor = ms(f"backlog-floor-{n}.txt", "floor")
    calls_at[n] = ours
    got = int(open(f"{out}/backlog-delivered-{n}.txt").read())
    r = med(floor) / med(ours)
    print(f"    {n:>6} waiting: plug-in {med(ours):7.2f} ms a call, {got / bcalls:6.1f} rows a call;"
          f" floor {med(floor):7.2f} ms  ratio {r:5.2f}  (goal >= 0.9){'' if r >= 0.9 else '  BELOW GOAL'}")
if 0 in calls_at and 10000 in calls_at:
    r = med(calls_at[10000]) / med(calls_at[0])
    print(f"  a call with 10,000 waiting / with none: {r:.2f}  (goal <= 1.2){'' if r <= 1.2 else '  ABOVE GOAL'}")
PY
