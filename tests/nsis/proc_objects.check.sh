#!/usr/bin/env bash
# WaitForMultipleHandles as the installer log tells it.
set -euo pipefail
log=$(ls -t "$ZH_LOGDIR"/t_proc_objects_*.log | head -1)
fail=0
expect() { grep -qE -- "$1" "$log" || { echo "log lacks: $1"; fail=1; }; }
expect '\|info    \|.*\|WaitForMultipleHandles\|WaitForMultipleHandles enter[0-9]+$'
expect '\|WaitForMultipleHandles\|Error, OpenMutex Local\\pob_missing2$'
expect '\|WaitForMultipleHandles\|Error, OpenEvent Local\\pob_noevent2$'
for r in 1 2 3; do expect "\|WaitForMultipleHandles\|WaitForMultipleHandles leave ret:$r$"; done
exit $fail
