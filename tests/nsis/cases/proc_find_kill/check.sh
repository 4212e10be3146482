#!/usr/bin/env bash
# What the lookups and the termination wrote to the installer log.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_proc_find_kill_2*.log >"$log" 2>/dev/null || true
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
expect_re '\|info    \|.*\|FindProcessByName\|FindProcessByName other process: [a-z0-9_.]+\.exe$'
expect_re '\|KillProcessByName\|find PFK_SLEEPER\.exe process: pfk_sleeper\.exe$'
[ "$(grep -c 'find PFK_SLEEPER.exe process: pfk_sleeper.exe' "$log")" = 2 ] ||
  { echo "both namesakes should be found"; fail=1; }
expect_re '\|KillProcessByName\|other process: '
! grep -q 'find PROC_FIND_KILL' "$log" || { echo "the installer itself was considered"; fail=1; }
finish
