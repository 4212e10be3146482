#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
log="$ZH_WORK/installer.log"
if [ "$ZH_DLL_ARCH" = amd64 ]; then
  cat "$ZH_LOGDIR"/t_misuse_ansi_2*.log >"$log" 2>/dev/null || true
  expect "|LogWithLevel|second"
  reject "byte strings"
else
  . "$(dirname "$0")/env.sh"
  cat "$ZH_LOGDIR/${garbled}_2"*.log >"$log" 2>/dev/null || true
  n=$(grep -cF "this installer passes byte strings (an ANSI installer): every text is misread; build it with Unicode true" "$log" || true)
  [ "$n" = 1 ] || bad "want the byte-string warning once, found $n"
  expect_re '\|warning \|.*\|LogInit +\|this installer passes byte strings'
fi
finish
