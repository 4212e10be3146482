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
[ -L "$up/dovaze_report.log.bak" ] || bad "backup: the planted link was replaced"
[ "$(stat -c %s "$up/dovaze_report.log")" -lt 9000000 ] || bad "backup: the log did not rotate"
rm "$up/dovaze_report.log.bak"

# logs: the log folder replaced by a link.
mv "$real/Logs" "$real/Logs.before"
ln -s "$OUT/logdir" "$real/Logs"
run logs
untouched logs
[ "$(rows "$up/$LINKS_DB")" = "step_plain step_client_log step_backup step_logs" ] || bad "logs: rows '$(rows "$up/$LINKS_DB")'"
rm "$real/Logs"
finish
