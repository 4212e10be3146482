#!/usr/bin/env bash
# Each case's list as stored afterwards, byte for byte.
set -euo pipefail
cd "$ZH_WORK"
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
same() {
  cmp -s "$1" "$2" || { echo "$1 differs from $2:"; diff <(cat -A "$2") <(cat -A "$1") || true; fail=1; }
}
printf '<missing>' >missing.want
same missing.out missing.want
same one.out one.want
same emptyfragment.out one.in
for f in backslash letter colon prefix root; do same $f.out one.in; done
same case.out case.want
same all.out all.want
same rename.out rename.want
for c in one case all rename emptyfragment; do same "$c.other.out" "$c.out"; done
same emptystack.out case.in
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_pending_2*.log >"$log" 2>/dev/null || true
grep -qF "|error   |" "$log" && grep -qF "|DeletePendingFile|RegGetValue PendingFileRenameOperations failed, error: 2" "$log" \
  || { echo "log lacks the read failure"; fail=1; }
[ "$(grep -c 'RegGetValue' "$log")" = 1 ] || { echo "only the missing value may fail to read"; fail=1; }
! grep -qF "RegSetKeyValue" "$log" || { echo "a write failed"; fail=1; }
for f in '\' 'C' ':' '\??\' '\??\C:\'; do
  expect "|DeletePendingFile|path fragment too short, nothing withdrawn: $f"
done
finish
