#!/usr/bin/env bash
# The log file of this hour in the Wine user's roaming folder, with the lines
# the script and the setters wrote.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_context_log_2*.log >"$log" 2>/dev/null || true
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
reject() { ! grep -qF -- "$1" "$log" || { echo "log should not hold: $1"; fail=1; }; }
[ "$(head -1 "$log")" = "****** new process ******" ] || { echo "first line is not the new-process line"; fail=1; }
[ "$(grep -c 'new process' "$log")" = 1 ] || { echo "new-process line not exactly once"; fail=1; }
expect "|info    |"
expect "|LogWithLevel|info line"
expect "|error   |"
expect "|LogWithLevel|error line"
expect "|LogWithLevel|only this is popped"
expect "|SetCurrentVersion|set current version: 3.8.0"
expect "|SetPreviousVersion|set previous version: 3.7.9"
expect "|SetPreviousInstallDir|set previous install dir: C:\\Old Place\\Zarazi"
expect "|SetCurrentInstallVersionDir|set current install version dir: C:\\Program Files\\Zarazi\\3.8.0"
expect "|SetCurrentInstallDir|set current install dir: C:\\Program Files\\Zarazi\\"
reject "debug line"
reject "before init"
[ "$(grep -c 'set current version' "$log")" = 1 ] || { echo "empty SetCurrentVersion must not log"; fail=1; }
# Fixed-width fields: time 23, level 8, pid 8, tid 8, source 30.
line=$(grep -F 'info line' "$log")
echo "$line" | grep -Eq '^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\|info    \|[0-9 ]{8}\|[0-9 ]{8}\|.{30}\|LogWithLevel\|info line$' \
  || { echo "line layout wrong: $line"; fail=1; }
finish
