#!/usr/bin/env bash
# What loading the plug-in costs an installer under Wine, beside the same
# cost for NSIS's own System plug-in, measured in the same run: three silent
# installers (one trivial ZaraziHelper export; one System::Call; nothing)
# run interleaved, ROUNDS rounds; each figure is the median over the rounds
# of its installer's wall time less the empty one's in the same round.
# Prints the ratio beside its goal (the plug-in's cost at most 1.5 times
# System's), then what the DLL adds to a /SOLID lzma installer beside its
# goal. Process start-up under Wine varies by several milliseconds: use
# enough rounds. A fourth installer only writes the DLL's file into the
# plug-ins folder: that part of the cost grows with the file's size, the rest
# is the DLL's own loading, call and unloading. With a third argument, a folder holding another build of
# the DLL (an older one, say), its installer runs in the same rounds and its
# figure is printed beside ours: the machine's drift then cancels out.
# Usage: scripts/bench-load.sh [rounds] [build-dir] [other-plugin-dir]
#        (default 41, build/win32)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-41}
build=${2:-$PWD/build/win32}
other=${3:-}
[ -f "$build/plugin/ZaraziHelper.dll" ] || { echo "build the DLL first: $build/plugin"; exit 2; }
export ZH_WINEPREFIX=$build/bench-prefix
. tests/wine/env.sh "$build"
zh_ensure_prefix
out=$build/bench-load
rm -rf "$out"
mkdir -p "$out"
makensis -V2 "-DOUT_EXE=$out/floor.exe" bench/load_installer.nsi
makensis -V2 "-DOUT_EXE=$out/system.exe" -DSYSTEM bench/load_installer.nsi
makensis -V2 "-DOUT_EXE=$out/plugin.exe" -DZH "-DPLUGIN_DIR=$build/plugin" bench/load_installer.nsi
makensis -V2 "-DOUT_EXE=$out/extract.exe" -DEXTRACT "-DPLUGIN_DIR=$build/plugin" bench/load_installer.nsi
variants="floor system plugin extract"
if [ -n "$other" ]; then
  [ -f "$other/ZaraziHelper.dll" ] || { echo "no ZaraziHelper.dll in $other"; exit 2; }
  makensis -V2 "-DOUT_EXE=$out/other.exe" -DZH "-DPLUGIN_DIR=$other" bench/load_installer.nsi
  variants="$variants other"
fi
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p5 2>/dev/null || true  # warm: leave Wine's own start-up out of the figures
for v in $variants; do wine "$out/$v.exe" /S; : >"$out/$v.ms"; done
for _ in $(seq "$rounds"); do
  for v in $variants; do
    start=$(date +%s%N)
    wine "$out/$v.exe" /S
    echo $(( ($(date +%s%N) - start) / 1000 )) >>"$out/$v.ms"
  done
done
python3 - "$out" "$rounds" <<'PY'
import statistics, sys
out, rounds = sys.argv[1], sys.argv[2]
ms = lambda v: [int(l) / 1000.0 for l in open(f"{out}/{v}.ms") if l.strip()]
floor, system, plugin = ms("floor"), ms("system"), ms("plugin")
ours = statistics.median(p - f for p, f in zip(plugin, floor))
peer = statistics.median(s - f for s, f in zip(system, floor))
ratio = ours / peer if peer > 0 else float("inf")
print(f"Plug-in load under Wine, median of {rounds} interleaved rounds"
      f" (an empty installer: {statistics.median(floor):.1f} ms)")
print(f"  one trivial export {ours:7.1f} ms  System::Call once {peer:7.1f} ms  ratio {ratio:5.2f}"
      f"  (goal <= 1.5){'' if ratio <= 1.5 else '  ABOVE GOAL'}")
written = statistics.median(e - f for e, f in zip(ms("extract"), floor))
print(f"  of the trivial export: writing the DLL's file {written:7.1f} ms,"
      f" loading, calling and unloading it {ours - written:+7.1f} ms")
try:
    other = ms("other")
except FileNotFoundError:
    other = None
if other:
    theirs = statistics.median(o - f for o, f in zip(other, floor))
    step = statistics.median(p - o for p, o in zip(plugin, other))
    print(f"  the other DLL         {theirs:7.1f} ms  this one less the other, per round {step:+.1f} ms")
PY
# What the DLL adds to a /SOLID lzma installer: the same installer with and
# without the trivial export's call.
makensis -V2 "-XSetCompressor /SOLID lzma" "-DOUT_EXE=$out/floor-lzma.exe" bench/load_installer.nsi
makensis -V2 "-XSetCompressor /SOLID lzma" "-DOUT_EXE=$out/plugin-lzma.exe" -DZH \
  "-DPLUGIN_DIR=$build/plugin" bench/load_installer.nsi
added=$(( $(stat -c %s "$out/plugin-lzma.exe") - $(stat -c %s "$out/floor-lzma.exe") ))
echo "  in a /SOLID lzma installer the DLL adds $added bytes (goal <= 400000)$(
  [ "$added" -le 400000 ] || echo '  ABOVE GOAL')"
