#!/usr/bin/env bash
# The failures are logged as the association's own lines.
set -euo pipefail
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_shell_assoc_2*.log >"$log" 2>/dev/null || true
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
count() { grep -cF -- "$1" "$log" || true; }
[ "$(count '|AssocFileWithZarazi|arg empty')" = 2 ] || { echo "want two 'arg empty' lines"; fail=1; }
grep -qE '\|error +\|.*\|AssocFileWithZarazi\|Could not create or open a registry keySOFTWARE\\Classes\\\.zrz0123' "$log" ||
  { echo "log lacks the key failure naming the key"; fail=1; }
[ "$(count 'Could not create or open a registry key')" = 1 ] || { echo "want exactly one key failure"; fail=1; }
finish
