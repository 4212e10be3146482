#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_misuse_exch_2*.log >"$log" 2>/dev/null || true
expect "|LogWithLevel|argument 1"
expect "|LogWithLevel|result 0"
expect "|LogWithLevel|done"
reject "is still on the stack"
finish
