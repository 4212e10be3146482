#!/usr/bin/env bash
# Right after the removal: the folder is gone, the file in use waits in the
# plug-in's own folder, and only that folder's paths are scheduled. Then the
# user puts a link to the system's folder where the application folder was,
# and the restart must leave the system's folder alone.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
. "$(dirname "$0")/env.sh"
for _ in $(seq 1500); do [ -e "$ZH_WORK/ended" ] && break; sleep 0.02; done
[ -e "$ZH_WORK/ended" ] || bad "the holder never let the file go"

absent "$user_dir/app"
shopt -s nullglob
pending=("$c"/ZaraziPending.*)
shopt -u nullglob
if [ "${#pending[@]}" = 1 ]; then
  name=$(basename "${pending[0]}")
  present "${pending[0]}/1.victim.dll"
  [ "$(ls -A "${pending[0]}")" = 1.victim.dll ] || bad "the pending folder holds more: $(ls -A "${pending[0]}")"
  {
    printf '%s\n\n' "\\??\\C:\\$name\\1.victim.dll" "\\??\\C:\\$name"
    printf '\n'
  } >"$ZH_WORK/pending.expected"
else
  bad "one pending folder expected, found: ${pending[*]:-none}"
  printf '<none>' >"$ZH_WORK/pending.expected"
fi
wine "$ZH_BUILD/helpers/f_pending.exe" dump "$(win "$ZH_WORK/pending.txt")"
cmp -s "$ZH_WORK/pending.txt" "$ZH_WORK/pending.expected" || {
  echo "restart operations differ:"; diff <(cat -A "$ZH_WORK/pending.expected") <(cat -A "$ZH_WORK/pending.txt") || true; fail=1; }

# The user re-points the folder's path (moving the old folder away first if
# it is still there).
[ -e "$user_dir/app" ] && mv "$user_dir/app" "$user_dir/app.old"
ln -s "$protected_dir" "$user_dir/app"
wineboot -r </dev/null >/dev/null 2>&1
present "$protected_dir/victim.dll"
[ -d "$protected_dir" ] && ! [ -L "$protected_dir" ] || bad "the system's folder is gone: $protected_dir"
[ "$(cat "$protected_dir/victim.dll" 2>/dev/null)" = precious ] || bad "the system's file was changed"
[ "${#pending[@]}" = 0 ] || absent "${pending[0]}"
[ -e "$user_dir/app.old/victim.dll" ] && bad "the file in use outlived the restart: $user_dir/app.old/victim.dll"
wine "$ZH_BUILD/helpers/f_pending.exe" dump "$(win "$ZH_WORK/after.txt")"
[ "$(cat "$ZH_WORK/after.txt")" = '<missing>' ] || bad "restart operations left after the restart: $(cat -A "$ZH_WORK/after.txt")"
rm -f "$user_dir/app"

# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_restart_repoint_2*.log >"$log" 2>/dev/null || true
w='C:\zh_repoint\app'
expect "|EnsureDeleteFile|file is used[32]: $w\\victim.dll"
expect "|ScheduleRemovalAtRestart|moved out of reach: $w\\victim.dll -> C:\\ZaraziPending."
expect "|EnsureDeleteFile|delete file successfully: $w\\readme.txt"
reject "directory is used"

# The same rule by the Windows test program, under this case's lock: it
# schedules (and withdraws) operations of its own.
tests="$ZH_BUILD/tests/zh_unit_tests_win.exe"
if [ -f "$tests" ]; then
  rm -rf "$c/zh_restart_link" "$c/zh_restart_link_target"
  mkdir "$c/zh_restart_link_target"
  ln -s "$c/zh_restart_link_target" "$c/zh_restart_link"
  rm -rf "$c"/ZaraziPending.*
  ZH_RESTART_LIST_LOCKED=1 ZH_RESTART_LINK='C:\zh_restart_link' ZH_RESTART_LINK_TARGET='C:\zh_restart_link_target' wine "$tests" --gtest_brief=1 --gtest_filter='RestartRemovalWin*' >"$ZH_WORK/unit.log" 2>&1 ||
    { cat "$ZH_WORK/unit.log"; bad "the Windows restart-removal tests failed"; }
fi
wine "$ZH_BUILD/helpers/f_pending.exe" delete
rm -rf "$user_dir" "$protected_dir" "$c/zh_restart_link" "$c/zh_restart_link_target" "$c"/ZaraziPending.*
finish
