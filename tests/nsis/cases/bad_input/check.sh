#!/usr/bin/env bash
# The sandbox folders went as specified; the log kept the long and unicode
# texts whole; nothing of this case stays in the shared report folder.
set -uo pipefail
uni="Папка_目录_😀"
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
# The case's events and its association key stay nowhere for other cases.
cleanup() {
  rm -rf "$ZH_APPDATA/Ruzavor/ZaraziPrivate/Global/Upgrade"
  wine reg delete "HKCU\\Software\\Classes\\.t_bad_input_$uni" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
absent "$ZH_WORK/sandbox/rel_dir"
absent "$ZH_WORK/sandbox/trail_dir"
present "$ZH_WORK/sandbox/$uni/inner"
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_bad_input_2*.log >"$log" 2>/dev/null || true
expect "|LogWithLevel|C:\\$(printf 'a%.0s' $(seq 1020))"
expect "|LogWithLevel|$uni"
ls "$ZH_LOGDIR"/"t_bad_input_${uni}_"*.log >/dev/null 2>&1 || { echo "no log file with the unicode name"; fail=1; }
log=$(ls -t "$ZH_LOGDIR"/"t_bad_input_${uni}_"*.log 2>/dev/null | head -1)
[ -n "$log" ] && expect "|LogWithLevel|line in the unicode log"
finish
