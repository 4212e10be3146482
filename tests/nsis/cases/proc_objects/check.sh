#!/usr/bin/env bash
# WaitForMultipleHandles as the installer log tells it.
set -euo pipefail
log=$(ls -t "$ZH_LOGDIR"/t_proc_objects_*.log | head -1)
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
expect_re '\|info    \|.*\|WaitForMultipleHandles\|WaitForMultipleHandles enter[0-9]+$'
expect_re '\|WaitForMultipleHandles\|Error, OpenMutex Local\\pob_missing2$'
expect_re '\|WaitForMultipleHandles\|Error, OpenEvent Local\\pob_noevent2$'
for r in 1 2 3; do expect_re "\|WaitForMultipleHandles\|WaitForMultipleHandles leave ret:$r$"; done
finish
