#!/usr/bin/env bash
# The client programs found and ended, as the installer log tells.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_proc_zarazi_kill_2*.log >"$log" 2>/dev/null || true
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
for n in zaraziapp_new veruvivu ravuzovodev zaraziplauncher zurirideve; do
  expect_re "\|KillZaraziProcess\|find zarazi process: $n\.exe$"
  expect_re "\|KillZaraziProcess\|terminate process: $n\.exe$"
done
expect_re '\|KillZaraziProcess\|other process: veruvivu2\.exe$'
# (A window holder that already ended on the close request is still
# "terminated": Wine's TerminateProcess succeeds on an ended process, where
# Windows fails and the failure line is logged.)
finish
