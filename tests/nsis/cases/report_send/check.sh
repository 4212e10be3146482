#!/usr/bin/env bash
# What the service received, and what the plug-in left in the report
# directory and the logs.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_check_begin
is() { # is N KEY VALUE
  local v
  v=$(events get "$1" "$2") || { bad "event $1 lacks $2"; return; }
  [ "$v" = "$3" ] || bad "event $1 $2: got '$v', want '$3'"
}
like() { # like N KEY REGEX
  local v
  v=$(events get "$1" "$2") || { bad "event $1 lacks $2"; return; }
  [[ "$v" =~ ^$3$ ]] || bad "event $1 $2: '$v' does not match $3"
}

[ "$(events count)" = 2 ] || bad "want 2 events, got $(events count)"
[ "$(events codes | tr '\n' ' ')" = "install_begin install_begin " ] || bad "codes: $(events codes | tr '\n' ' ')"

# The general report: default fields, the client's own fields, the script's.
is 0 zarazi_version 3.8.0
like 0 os_ver '10[0-9]{6}'
is 0 dev_edition 1
is 0 oversea 0
like 0 time_stamp '[0-9]{13}'
is 0 sdk_id zh-test-sdk-7f3a
like 0 mac '([0-9a-f]{2}-){5}[0-9a-f]{2}(([0-9a-f]{2}-){5}[0-9a-f]{2})*'
events has 0 device_id || bad "event 0 lacks device_id"
like 0 A3 '[0-9a-f]{32}'
is 0 seq 0
like 0 log_id '[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}'
like 0 event_time '[0-9]{13}'
is 0 report_count 0
is 0 event_code install_begin
is 0 log_version 1.1.1.7
is 0 step "files copied"
is 0 "" "empty key"
is 0 w_text "Zaraží ✓"
# A script parameter named like a default field carries the default's value.
[ "$(events get 0 os_ver)" != "not the default" ] || bad "os_ver kept the script's value"
tc=$(events get 0 time_consume)
[[ "$tc" =~ ^[0-9]+$ ]] && [ "$tc" -ge 300 ] || bad "time_consume $tc is not the time since LogInit"
ts=$(events get 0 time_stamp)
[ "$tc" -lt "$ts" ] || bad "time_consume $tc counts from 1970, not from LogInit"

# The plug-in report after it carries both field sets, os_ver refreshed.
is 1 target_version 3.8.0
is 1 is_overseas 0
is 1 os_ver "$(events get 0 os_ver)"
is 1 zarazi_version 3.8.0
is 1 sdk_id zh-test-sdk-7f3a
is 1 seq 1
is 1 step "files copied"
is 1 A3 "$(events get 0 A3)"
[ "$(events get 1 log_id)" != "$(events get 0 log_id)" ] || bad "log_id repeats"

# Delivered: the database holds no rows.
db="$ZH_UPGRADE/sv_0ZRZ1DEV2APP3KEY_05.db"
[ -f "$db" ] || bad "no database at $db"
rows=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from dovaze_events").fetchone()[0])' "$db" 2>&1)
[ "$rows" = 0 ] || bad "database rows left: $rows"

clog="$ZH_UPGRADE/dovaze_report.log"
[ -f "$clog" ] || bad "no client log at $clog"
grep -qF "sdk init debug:false, db path:C:\\users\\" "$clog" || bad "client log lacks the init line"
grep -qE "Live Debug Device Id: [0-9a-f]{32}" "$clog" || bad "client log lacks the device id line"

log=$(installer_log report_send)
for line in "|SetDefaultDataFields|default data param, get info ok" \
  "|SetDefaultDataFields|output install_dir: Z:" \
  "|SetDefaultDataFields|default data param, get sdk info ok" \
  "|SetDefaultDataFields|default data param, get parameter 3 ok"; do
  grep -qF -- "$line" "$log" || bad "installer log lacks: $line"
done
[ $fail = 0 ] || { echo "--- events"; cat "$ZH_EVENTS"; }
finish
