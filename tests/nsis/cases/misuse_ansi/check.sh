#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
log="$ZH_WORK/installer.log"
if [ "$ZH_DLL_ARCH" = amd64 ]; then
  cat "$ZH_LOGDIR"/t_misuse_ansi_2*.log >"$log" 2>/dev/null || true
  expect "|LogWithLevel|second"
  reject "byte strings"
else
  # Only this case's installer writes the warning; other cases may log at the
  # same time.
  find "$ZH_LOGDIR" -type f -newer "$ZH_WORK/start.mark" -exec grep -lF "byte strings" {} + \
    2>/dev/null | xargs -r cat >"$log" || true
  n=$(grep -cF "this installer passes byte strings (an ANSI installer): every text is misread; build it with Unicode true" "$log" || true)
  [ "$n" = 1 ] || bad "want the byte-string warning once, found $n"
  expect_re '\|warning \|.*\|LogInit +\|this installer passes byte strings'
fi
finish
