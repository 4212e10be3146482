#!/usr/bin/env bash
# Installer-side cost of the file exports under Wine, each figure beside a
# peer measured in the same run, as a ratio of medians over interleaved
# rounds (bench/files_installer.nsi times each call inside the installer, so
# process start-up is left out):
#   RemoveDirectoryRecursively after LogInit, against NSIS's own RMDir /r on
#     the same tree (folders x files-per-folder, made afresh each round);
#   the same without LogInit, every line echoed to standard output, while
#     that is /dev/null and while it is a terminal, against the plug-in with
#     LogInit, and against that plus bench/win32/echo_floor.cpp: the echo's
#     own writes (one to standard output, one to the debugger output) for as
#     many lines as the removal logs, in the same kind of output;
#   MD5Check on one file, against bench/win32/md5_floor.cpp: the same 4 KiB
#     reads fed to the system's MD5 (CNG), built like the plug-in.
# Usage: scripts/bench-files.sh [rounds]   (default 5; tree: ZH_BENCH_FOLDERS
#        folders of ZH_BENCH_FILES files, default 500 x 20; digest file:
#        ZH_BENCH_MIB MiB, default 200)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
folders=${ZH_BENCH_FOLDERS:-500}
per=${ZH_BENCH_FILES:-20}
mib=${ZH_BENCH_MIB:-200}
build=${ZH_BENCH_WIN32_DIR:-$PWD/build/win32}
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j3 --target ZaraziHelper md5_floor echo_floor >/dev/null

export ZH_WINEPREFIX=$build/bench-prefix
. tests/wine/env.sh "$build"
zh_ensure_prefix
out=$build/bench-files
rm -rf "$out"
mkdir -p "$out"
# On the prefix's own C: drive, where an installer's files are.
tree=$WINEPREFIX/drive_c/bench-tree
trap 'wineserver -k 2>/dev/null || true; rm -rf "$tree" "$out/big.bin"' EXIT
winpath() { echo "Z:$(echo "$1" | tr '/' '\\')"; }
head -c $((mib * 1048576)) /dev/urandom >"$out/big.bin"
digest=$(md5sum "$out/big.bin" | cut -c1-32 | tr a-f A-F)
for mode in rmdir remove echo md5; do
  makensis -V2 -INPUTCHARSET UTF8 "-DPLUGIN_DIR=$build/plugin" "-DOUT_EXE=$out/$mode.exe" \
    "-DOUT_FILE=$(winpath "$out/ticks.txt")" "-DMODE=$mode" "-DTREE=C:\\bench-tree" \
    "-DFILE=$(winpath "$out/big.bin")" "-DDIGEST=$digest" bench/files_installer.nsi
done

make_tree() {
  rm -rf "$tree"
  python3 - "$tree" "$folders" "$per" <<'PY'
import os, sys
root, folders, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
top = max(1, int(folders ** 0.5))
for d in range(folders):
    folder = os.path.join(root, f"group{d % top:03d}", f"folder{d:04d}")
    os.makedirs(folder)
    for f in range(per):
        with open(os.path.join(folder, f"file{f:03d}.dat"), "wb") as fh:
            fh.write(b"x" * (64 + f))
PY
}
run() {  # run <mode> <copy> [terminal]
  rm -f "$out/ticks.txt"
  if [ "${3:-}" = terminal ]; then
    script -qec "wine '$out/$1.exe' /S" /dev/null >/dev/null
  else
    wine "$out/$1.exe" /S >/dev/null
  fi
  [ -s "$out/ticks.txt" ] || { echo "the $1 installer wrote no figures"; exit 1; }
  cat "$out/ticks.txt" >>"$2"
}

logs="$(zh_wine_appdata)/Ruzavor/ZaraziPrivate/Global/Logs"
wineserver -p5 2>/dev/null || true  # warm: leave the server's start-up out
modes=(rmdir remove echo echo-tty)
for r in $(seq "$rounds"); do
  # Every other round the other way round: no mode always follows the same.
  order=("${modes[@]}")
  if [ $((r % 2)) = 0 ]; then order=(echo-tty echo remove rmdir); fi
  for mode in "${order[@]}"; do
    make_tree
    rm -f "$logs"/bench_files_*.log
    case $mode in
      echo-tty) run echo "$out/echo-tty.txt" terminal ;;
      *) run "$mode" "$out/$mode.txt" ;;
    esac
    [ ! -e "$tree" ] || { echo "$mode left the tree behind"; exit 1; }
    if [ "$mode" = remove ]; then
      # The lines one removal logs, and their mean length, for the echo's floor.
      cat "$logs"/bench_files_*.log | awk '/\|RemoveDirectoryRecursively\||\|EnsureRemoveDirectory\||\|EnsureDeleteFile\|/ { n++; c += length($0) + 2 } END { print n, int(c / n) }' >>"$out/lines.txt"
    fi
  done
  read -r lines length < <(tail -1 "$out/lines.txt")
  rm -f "$out/ticks.txt"
  wine "$build/bench/echo_floor.exe" "$lines" "$length" "$(winpath "$out/ticks.txt")" >/dev/null
  cat "$out/ticks.txt" >>"$out/echo-floor.txt"
  rm -f "$out/ticks.txt"
  script -qec "wine '$build/bench/echo_floor.exe' $lines $length '$(winpath "$out/ticks.txt")'" /dev/null >/dev/null
  cat "$out/ticks.txt" >>"$out/echo-floor-tty.txt"
  floor_md5() {
    wine "$build/bench/md5_floor.exe" "$(winpath "$out/big.bin")" "$(winpath "$out/ticks.txt")" >/dev/null
    cat "$out/ticks.txt" >>"$out/md5-floor.txt"
  }
  if [ $((r % 2)) = 0 ]; then floor_md5; run md5 "$out/md5.txt"; else run md5 "$out/md5.txt"; floor_md5; fi
done
grep -q "^result 0$" "$out/md5.txt" || { echo "MD5Check did not match"; exit 1; }
grep -q "^digest $digest$" "$out/md5-floor.txt" || { echo "the CNG loop gave another digest"; exit 1; }

echo "File exports under Wine, $rounds interleaved rounds ($(nproc) hardware threads);" \
  "tree: $((folders * per)) files in $folders folders; digest: $mib MiB"
python3 - "$out" "$mib" <<'PY'
import statistics, sys
out, mib = sys.argv[1], int(sys.argv[2])
def ms(name, label):
    freq, values = None, []
    for l in open(f"{out}/{name}", encoding="utf-8", errors="replace"):
        p = l.split()
        if len(p) != 2: continue
        if p[0] == "frequency": freq = int(p[1])
        elif p[0] == label: values.append(int(p[1]) * 1000.0 / freq)
    return values
med = statistics.median
def row(what, ours, peer, peername, goal):
    r = med(ours) / med(peer)
    print(f"  {what:<40} {med(ours):9.1f} ms  {peername:<12} {med(peer):9.1f} ms"
          f"  ratio {r:5.2f}  (goal <= {goal}){'' if r <= goal else '  ABOVE GOAL'}")
rmdir, remove = ms("rmdir.txt", "rmdir"), ms("remove.txt", "remove")
echo_null, echo_tty = ms("echo.txt", "echo"), ms("echo-tty.txt", "echo")
own_null, own_tty = ms("echo-floor.txt", "floor"), ms("echo-floor-tty.txt", "floor")
lines = [int(l.split()[0]) for l in open(f"{out}/lines.txt")]
row("RemoveDirectoryRecursively", remove, rmdir, "RMDir /r", 1.0)
row("  without LogInit, output /dev/null", echo_null, remove, "with LogInit", 1.0)
row("  without LogInit, output a terminal", echo_tty, remove, "with LogInit", 1.0)
row("  /dev/null, against LogInit + echo floor", echo_null, [med(remove) + med(own_null)],
    "+ own writes", 1.0)
row("  terminal, against LogInit + echo floor", echo_tty, [med(remove) + med(own_tty)],
    "+ own writes", 1.0)
print(f"  (the echo's own writes for the {med(lines):.0f} lines: {med(own_null):.1f} ms to /dev/null,"
      f" {med(own_tty):.1f} ms to a terminal: {med(own_null) * 1000 / med(lines):.0f} and"
      f" {med(own_tty) * 1000 / med(lines):.0f} us a line)")
md5, floor = ms("md5.txt", "md5"), ms("md5-floor.txt", "floor")
row(f"MD5Check ({med(md5) and mib / med(md5) * 1000:.0f} MiB/s)", md5, floor, "CNG loop", 1.1)
PY
