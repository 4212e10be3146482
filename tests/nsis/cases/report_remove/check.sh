#!/usr/bin/env bash
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
trap report_ns_down EXIT
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
db="$ZH_UPGRADE/sv_0ZRZ1DEV2APP3KEY_05.db"
[ -f "$db" ] || { echo "no database at $db"; exit 1; }
rows=$(python3 -c 'import sqlite3,sys; print(" ".join(r[0] for r in sqlite3.connect(sys.argv[1]).execute("select event_code from dovaze_events order by id")))' "$db" 2>&1)
# The event sent before the removal went with the folder; the one after waits.
[ "$rows" = "after_removal" ] || bad "waiting rows: '$rows'"
# The store's files were removed at once, none found in use.
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_report_remove_2*.log >"$log" 2>/dev/null || true
present "$log"
! grep -qE 'is used\[[0-9]+\]: .*\\sv_' "$log" || bad "a store file was found in use"
expect "delete file successfully: "
finish
