#!/usr/bin/env bash
# WaitForMultipleHandles as the installer log tells it.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_proc_objects_2*.log >"$log" 2>/dev/null || true
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
expect_re '\|info    \|.*\|WaitForMultipleHandles\|WaitForMultipleHandles enter[0-9]+$'
expect_re '\|WaitForMultipleHandles\|Error, OpenMutex Local\\pob_missing2$'
expect_re '\|WaitForMultipleHandles\|Error, OpenEvent Local\\pob_noevent2$'
for r in 1 2 3; do expect_re "\|WaitForMultipleHandles\|WaitForMultipleHandles leave ret:$r$"; done
finish
