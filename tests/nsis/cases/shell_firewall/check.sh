#!/usr/bin/env bash
# The firewall's lines: both FWInit calls fail under Wine (no profile by
# type), so both log the status as the system writes it (hex); with no
# profile open, add and remove reach nothing and say so with their arguments,
# never as if they had added or removed.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_shell_firewall_2*.log >"$log" 2>/dev/null || true
work=$(echo "Z:$ZH_WORK" | tr '/' '\\')
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
count() { grep -cF -- "$1" "$log" || true; }
want() { [ "$(count "$2")" = "$1" ] || { echo "want $1 line(s) holding: $2"; fail=1; }; }
not_open="firewall not open (FWInit failed or was not called)"
want 2 "|FWInit    |firewall init failed: 0x80004001"
want 2 "|error   |"
want 2 "|FWAddApplication|$not_open, nothing added: $work\\shell_firewall.exe"
want 1 "|FWAddApplication|$not_open, nothing added: $work\\no such file.exe"
# Empty arguments from an empty stack.
[ "$(grep -cE '\|FWAddApplication\|firewall not open .*, nothing added: $' "$log")" = 1 ] || { echo "empty add not logged"; fail=1; }
[ "$(grep -cE '\|FWRemoveApplication\|firewall not open .*, nothing removed: $' "$log")" = 1 ] || { echo "empty remove not logged"; fail=1; }
want 1 "|FWRemoveApplication|$not_open, nothing removed: $work\\shell_firewall.exe"
want 1 "|FWRemoveApplication|$not_open, nothing removed: $work\\no such file.exe"
want 7 "|warning |"
want 0 "firewall add application:"
want 0 "firewall remove application:"
want 0 "|info    |"
finish
