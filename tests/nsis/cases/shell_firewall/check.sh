#!/usr/bin/env bash
# The firewall's lines: both FWInit calls fail under Wine (no profile by
# type), so both log the status; add and remove log their arguments.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_shell_firewall_2*.log >"$log" 2>/dev/null || true
work=$(echo "Z:$ZH_WORK" | tr '/' '\\')
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
count() { grep -cF -- "$1" "$log" || true; }
want() { [ "$(count "$2")" = "$1" ] || { echo "want $1 line(s) holding: $2"; fail=1; }; }
want 2 "|FWInit    |firewall init failed: -2147467263"
want 2 "|error   |"
want 1 "|FWAddApplication|firewall add application: $work\\shell_firewall.exe as rule: Zarazi before init"
want 1 "|FWAddApplication|firewall add application: $work\\shell_firewall.exe as rule: Zarazi Test"
want 1 "|FWAddApplication|firewall add application: $work\\no such file.exe as rule: Missing"
# Empty arguments from an empty stack.
[ "$(grep -cE '\|FWAddApplication\|firewall add application:  as rule: $' "$log")" = 1 ] || { echo "empty add not logged"; fail=1; }
[ "$(grep -cE '\|FWRemoveApplication\|firewall remove application: $' "$log")" = 1 ] || { echo "empty remove not logged"; fail=1; }
want 1 "|FWRemoveApplication|firewall remove application: $work\\shell_firewall.exe"
want 1 "|FWRemoveApplication|firewall remove application: $work\\no such file.exe"
want 7 "|info    |"
finish
