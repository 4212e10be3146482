#!/usr/bin/env bash
# zh_inspect's command line: exit codes, the default folder, --params, and a
# database left byte for byte as it was. Usage: cli_test.sh ZH_INSPECT SCRATCH
set -uo pipefail
tool=$1 dir=$2
rm -rf "$dir"; mkdir -p "$dir"
fail=0
bad() { echo "$*"; fail=1; }
db="$dir/sv_TEST_05.db"
python3 - "$db" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("CREATE TABLE dovaze_events(id INTEGER PRIMARY KEY AUTOINCREMENT,event_code TEXT,priority INTEGER,report_count INTEGER,event_time BIGINT,event_content BLOB,last_upload_failed_time INTEGER,running INTEGER)")
c.execute("INSERT INTO dovaze_events VALUES (1,'install_start',0,3,1700000000000,CAST('{\"channel\":\"demo\"}' AS BLOB),1700000000,0)")
c.execute("INSERT INTO dovaze_events VALUES (2,'install_finish',0,10,1700000001000,CAST('{\"step\":\"finish\"}' AS BLOB),1700000000,0)")
c.commit()
PY
sum=$(md5sum <"$db")
out=$("$tool" --now 1700000010 --params 2 "$db"); rc=$?
[ $rc = 0 ] || bad "listing exited with $rc"
grep -q "install_start .* eligible now" <<<"$out" || bad "row 1 not eligible now: $out"
grep -q "install_finish .* eligible at 2023-11-14 22:14:25Z (in 55 s)" <<<"$out" || bad "row 2 verdict: $out"
grep -q "^step = finish$" <<<"$out" || bad "no parameters of row 2: $out"
[ "$(md5sum <"$db")" = "$sum" ] || bad "the database changed"
"$tool" --params 9 "$db" >/dev/null 2>"$dir/err"; [ $? = 1 ] || bad "missing row: want exit 1"
"$tool" "$dir/none.db" >/dev/null 2>"$dir/err"; [ $? = 1 ] || bad "missing database: want exit 1"
[ -e "$dir/none.db" ] && bad "a missing database was created"
grep -q "cannot read" "$dir/err" || bad "no reason given: $(cat "$dir/err")"
"$tool" --now soon "$db" >/dev/null 2>&1; [ $? = 2 ] || bad "bad --now: want exit 2"
# The default folder is the Wine user's report folder of $WINEPREFIX.
mkdir -p "$dir/prefix/drive_c/users/tester/AppData/Roaming/Ruzavor/ZaraziPrivate/Global/Upgrade"
out=$(WINEPREFIX="$dir/prefix" USER=tester "$tool" 2>&1)
grep -q "prefix/drive_c/users/tester/AppData/Roaming/Ruzavor/ZaraziPrivate/Global/Upgrade/sv_" <<<"$out" ||
  bad "default folder: $out"
"$tool" --help | grep -q "read-only" || bad "no help"
rm -rf "$dir"
exit $fail
