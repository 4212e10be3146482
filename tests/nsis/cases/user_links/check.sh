#!/usr/bin/env bash
# After each step nothing outside the user's folders has changed; the plain
# files were written in the relocated roaming folder; the refusals are logged.
set -uo pipefail
. "$(dirname "$0")/env_links.sh"
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
untouched() {
  for f in log_hard log_sym db journal profile client_log backup; do
    [ "$(cat "$OUT/$f.bin" 2>&1)" = "precious $f" ] || bad "$1: $f.bin was written through a link"
  done
  local made
  made=$(find "$OUT/logdir" "$OUT/updir" -mindepth 1)
  [ -z "$made" ] || bad "$1: created through a folder link: $made"
  [ "$(ls "$OUT" | wc -l)" = 9 ] || bad "$1: created outside: $(ls "$OUT")"
}
rows() {
  python3 -c 'import sqlite3,sys; print(" ".join(r[0] for r in sqlite3.connect(sys.argv[1]).execute("select event_code from dovaze_events order by id")))' "$1" 2>&1
}
# run STEP: the installer once more, for that step.
run() {
  printf '%s' "$1" >"$ZH_WORK/step"
  timeout 120 "$(dirname "$0")/wrap.sh" wine "$ZH_WORK/user_links.exe" /S >"$ZH_WORK/wine_$1.log" 2>&1 || bad "$1: installer exited with $?"
  grep -q "step=$1" <(iconv -f UTF-16 -t UTF-8 "$ZH_WORK/results.txt") || bad "$1: the installer did not finish"
}
real="$LINKS_DRIVE/Roaming/Ruzavor/ZaraziPrivate/Global"
up="$real/Upgrade"
user_up="C:\\users\\$(zh_wine_user)\\AppData\\Roaming\\Ruzavor\\ZaraziPrivate\\Global\\Upgrade"
hour_log() { ls "$real/Logs/t_user_links_$1_"*.log 2>/dev/null | head -1; }

# files: hard-linked and linked log files, database and device profile.
untouched files
log=$(hour_log files)
[ -n "$log" ] || { echo "the case's own log is missing in the relocated folder"; exit 1; }
expect "|LogWithLevel|own log of step files"
log="$up/dovaze_report.log"
expect "[Error][user_file.cpp:UserFile@:"
expect "refused to write $user_up\\\\$LINKS_DB: the file has more than one hard link"
expect "refused to write C:\\users\\$(zh_wine_user)\\AppData\\Roaming\\Ruzavor\\dovaze\\GlobalMgr.db: the file has more than one hard link"
expect "Storage init failed"
mv "$log" "$ZH_WORK/client_files.log"

# journal: the database gone, its journal planted as a link.
rm "$up/$LINKS_DB"
ln -s "$OUT/journal.bin" "$up/$LINKS_DB-journal"
run journal
untouched journal
expect "$LINKS_DB-journal: a link leads outside the user's folder"
expect "Storage init failed"
rm -f "$up/$LINKS_DB-journal" "$up/$LINKS_DB"
mv "$log" "$ZH_WORK/client_journal.log"

# folder: the report folder replaced by a link.
mv "$up" "$real/Upgrade.before"
ln -s "$OUT/updir" "$up"
run folder
untouched folder
log=$(hour_log folder)
expect "|SendDataReport|cannot create report directory: $user_up"
rm "$up"

# plain: a plain report folder again; the event waits in a new database.
mkdir "$up"
run plain
untouched plain
[ "$(rows "$up/$LINKS_DB")" = "step_plain" ] || bad "plain: rows '$(rows "$up/$LINKS_DB")'"

# client_log: the client log planted as a link; the event is still stored.
mv "$up/dovaze_report.log" "$ZH_WORK/client_plain.log"
ln -s "$OUT/client_log.bin" "$up/dovaze_report.log"
run client_log
untouched client_log
[ "$(rows "$up/$LINKS_DB")" = "step_plain step_client_log" ] || bad "client_log: rows '$(rows "$up/$LINKS_DB")'"

# backup: the client log past its rotation size, its backup planted as a link.
rm "$up/dovaze_report.log"
head -c 9000000 /dev/zero | tr '\0' 'x' >"$up/dovaze_report.log"
ln -s "$OUT/backup.bin" "$up/dovaze_report.log.bak"
run backup
untouched backup
# The rotation renames over the planted link: the link itself is replaced by
# the old log, and what it led to is untouched (checked above).
[ ! -L "$up/dovaze_report.log.bak" ] && [ "$(stat -c %s "$up/dovaze_report.log.bak")" -ge 9000000 ] ||
  bad "backup: the old log did not replace the planted link"
[ "$(stat -c %s "$up/dovaze_report.log")" -lt 9000000 ] || bad "backup: the log did not rotate"
rm "$up/dovaze_report.log.bak"

# logs: the log folder replaced by a link.
mv "$real/Logs" "$real/Logs.before"
ln -s "$OUT/logdir" "$real/Logs"
run logs
untouched logs
[ "$(rows "$up/$LINKS_DB")" = "step_plain step_client_log step_backup step_logs" ] || bad "logs: rows '$(rows "$up/$LINKS_DB")'"
rm "$real/Logs"

# The store's side files, planted beside a store: files outside that they
# lead to keep their size and bytes (a copy of each is kept to compare).
SOUT="$ZH_WORK/store_outside" SREF="$ZH_WORK/store_ref"
mkdir -p "$SOUT" "$SREF"
python3 -c 'import random; random.seed(5); open("'"$SREF"'/shm.bin", "wb").write(random.randbytes(40000))'
for f in damaged damaged_wal damaged_journal shm_sym; do echo "precious store $f" >"$SREF/$f.bin"; done
cp "$SREF"/*.bin "$SOUT/"
# store_untouched STEP NAME...: those outside files are as they were.
store_untouched() {
  local step=$1 f
  shift
  for f in "$@"; do
    cmp -s "$SREF/$f.bin" "$SOUT/$f.bin" || bad "$step: $f.bin was changed or removed through a link: $(stat -c '%s bytes' "$SOUT/$f.bin" 2>&1)"
  done
}

# shm: the shared-memory index of an existing store planted as a second name
# of a file outside (SQLite's own open of it would size and map it).
ln "$SOUT/shm.bin" "$up/$LINKS_DB-shm"
run shm
untouched shm
store_untouched shm shm
log="$up/dovaze_report.log"
expect "refused to write $user_up\\$LINKS_DB-shm: the file has more than one hard link"
# Refused, the store is kept for a later run, never set aside.
case "$(rows "$up/$LINKS_DB")" in
"step_plain step_client_log step_backup step_logs"*) ;;
*) bad "shm: the store lost its rows: '$(rows "$up/$LINKS_DB")'" ;;
esac
rm -f "$up/$LINKS_DB-shm"

# damaged: a damaged store whose set-aside names are links to files outside;
# removing them to make room must not remove what they lead to.
mv "$up/$LINKS_DB" "$ZH_WORK/store_before_damaged.db"
rm -f "$up/$LINKS_DB"-*
head -c 8192 /dev/zero | tr '\0' 'g' >"$up/$LINKS_DB"
cp "$up/$LINKS_DB" "$ZH_WORK/garbage.db"
ln -s "$SOUT/damaged.bin" "$up/$LINKS_DB.damaged"
ln -s "$SOUT/damaged_wal.bin" "$up/$LINKS_DB.damaged-wal"
ln -s "$SOUT/damaged_journal.bin" "$up/$LINKS_DB.damaged-journal"
run damaged
untouched damaged
store_untouched damaged damaged damaged_wal damaged_journal
[ ! -L "$up/$LINKS_DB.damaged" ] && cmp -s "$ZH_WORK/garbage.db" "$up/$LINKS_DB.damaged" ||
  bad "damaged: the damaged store was not set aside"
[ "$(rows "$up/$LINKS_DB")" = "step_damaged" ] || bad "damaged: rows '$(rows "$up/$LINKS_DB")'"
expect_re "damaged db set aside as: .*\\\\Upgrade\\\\+$LINKS_DB\\.damaged"
rm -f "$up/$LINKS_DB".damaged*

# damaged_shm: the same with the damaged store's shared-memory index a link
# (where links are opened as themselves it goes; under Wine it is left, and
# the new store cannot use it either).
rm -f "$up/$LINKS_DB"-*
cp "$ZH_WORK/garbage.db" "$up/$LINKS_DB"
ln -s "$SOUT/shm_sym.bin" "$up/$LINKS_DB-shm"
run damaged_shm
untouched damaged_shm
store_untouched damaged_shm shm_sym
cmp -s "$ZH_WORK/garbage.db" "$up/$LINKS_DB.damaged" || bad "damaged_shm: the damaged store was not set aside"
finish
