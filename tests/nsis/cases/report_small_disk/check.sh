#!/usr/bin/env bash
# Each small-disk run ended by itself (no crash in SQLite's shared-memory
# index), and with room again every row it stored is delivered.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_check_begin
db_name=sv_0ZRZ1DEV2APP3KEY_05.db
rows() {
  [ -f "$1" ] || { echo 0; return; }
  python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from dovaze_events").fetchone()[0])' "$1" 2>/dev/null || echo 0
}
touch "$ZH_WORK/second_run"
for dir in "$ZH_WORK"/disk/*; do
  free=$(basename "$dir")
  code=$(cat "$ZH_WORK/exit_$free" 2>/dev/null || echo none)
  [ "$code" = 0 ] || bad "$free KB free: the installer exited with $code"
  ! grep -q "page fault" "$ZH_WORK/wine_$free.log" || bad "$free KB free: $(grep -m1 "page fault" "$ZH_WORK/wine_$free.log")"
  # Read on a copy: the rows as stored, whatever journal came with them.
  scratch="$ZH_WORK/scratch"; rm -rf "$scratch"; cp -a "$dir" "$scratch"
  stored=$(rows "$scratch/$db_name")
  echo "$free KB free: exit $code, $stored rows stored"
  rm -rf "$ZH_UPGRADE"; mkdir -p "$ZH_UPGRADE"; cp -a "$dir/." "$ZH_UPGRADE/"
  ZH_EVENTS="$ZH_WORK/events_$free.jsonl"
  collector_start || exit 1
  in_ns timeout 120 wine "$ZH_WORK/report_small_disk.exe" /S >"$ZH_WORK/wine_room_$free.log" 2>&1 ||
    bad "$free KB free: the run with room exited with $?"
  collector_stop
  sent=$(events codes | grep -c '^small_')
  [ "$sent" = "$stored" ] || bad "$free KB free: $stored rows stored, $sent delivered"
  events codes | grep -qx room_again || bad "$free KB free: the run with room sent nothing of its own"
  left=$(rows "$ZH_UPGRADE/$db_name")
  [ "$left" = 0 ] || bad "$free KB free: $left rows left after the run with room"
done
[ -d "$ZH_WORK/disk" ] || bad "no small-disk run"
finish
