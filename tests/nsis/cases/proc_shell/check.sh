#!/usr/bin/env bash
# The shell process the log names is the shell window's owner, every time.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_proc_shell_2*.log >"$log" 2>/dev/null || true
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
shell=$(sed -n 's/^shell-pid=//p' "$RESULTS")
decoy=$(sed -n 's/^decoy-pid=//p' "$RESULTS")
expect_re "\|info    \|.*\|ShellToken\|shell process: $shell$"
others=$(grep -F '|ShellToken|shell process: ' "$log" | grep -v "shell process: $shell$" || true)
[ -z "$others" ] || bad "another process was taken: $others"
reject "shell process: $decoy"
finish
