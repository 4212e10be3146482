#!/usr/bin/env bash
# Targets of the pinned shortcuts after the upgrade, and what stayed as it was.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
pinned="$ZH_APPDATA/Microsoft/Internet Explorer/Quick Launch/User Pinned/TaskBar"
w=$(win "$ZH_WORK")
targets() {
  local out="$ZH_WORK/targets.txt" args=() f
  for f in "$@"; do args+=("$(win "$f")"); done
  wine "$ZH_BUILD/helpers/f_lnk.exe" "$(win "$out")" "${args[@]}"
  cat "$out"
}
got=$(targets "$pinned/Zarazi.lnk" "$pinned/ZaraziCase.lnk" "$pinned/Renamed.dat" "$pinned/Other.lnk" "$pinned/subdir/Nested.lnk")
want=$(printf '%s\n' "$w\\new\\zurirideve.exe" "$w\\new\\zurirideve.exe" "$w\\new\\zurirideve.exe" \
  "$w\\other\\app.exe" "$w\\old\\zurirideve.exe")
[ "$got" = "$want" ] || { echo "targets after the upgrade:"; diff <(echo "$want") <(echo "$got") || true; fail=1; }
# Only the target changed: arguments, working folder, icon and description
# stay. (The application id is kept with them on Windows; Wine's link object
# does not store it, so it reads back empty here either way.)
wine "$ZH_BUILD/helpers/f_lnkprops.exe" dump "$(win "$ZH_WORK/rich.txt")" "$(win "$pinned/Rich.lnk")"
rich=$(tr -d '\r' <"$ZH_WORK/rich.txt" | cut -d'|' -f1-5)
[ "$rich" = "$w\\new\\zurirideve.exe|--from-pin|$w\\old|$w\\old\\zurirideve.exe,2|Zarazi" ] \
  || { echo "re-targeted link lost its properties: $rich"; fail=1; }
# After the first-installation call everything still pointed at the old folder.
snap=$(targets "$ZH_WORK/snap/Zarazi.lnk" "$ZH_WORK/snap/ZaraziCase.lnk" "$ZH_WORK/snap/Renamed.dat")
case "$snap" in *new*|*unreadable*) echo "the first-installation call changed shortcuts: $snap"; fail=1 ;; esac
for f in Other.lnk notes.txt subdir/Nested.lnk; do
  cmp -s "$pinned/$f" "$ZH_WORK/snap/$f" || { echo "changed: $f"; fail=1; }
done

# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_taskbar_2*.log >"$log" 2>/dev/null || true
[ "$(grep -c 'check taskbar shortcut: ' "$log")" = 2 ] || { echo "only the two repairs with a previous folder may log"; fail=1; }
grep -qF "|UpdatePinnedTaskbar|check taskbar shortcut: C:\\users\\" "$log" || { echo "log lacks the folder"; fail=1; }
[ "$(grep -c 'update target path: ' "$log")" = 8 ] || { echo "expected four re-targeted shortcuts, twice"; fail=1; }
[ "$(grep -cF "update target path: $w\\new\\zurirideve.exe to: $w\\new\\zurirideve.exe" "$log")" = 4 ] \
  || { echo "equal folders: the four links are rewritten in place"; fail=1; }
grep -qF "update target path: $w\\old\\zurirideve.exe to: $w\\new\\zurirideve.exe" "$log" || { echo "log lacks the update line"; fail=1; }
grep -qF -- "\\notes.txt--->" "$log" || { echo "the non-shortcut file was not tried"; fail=1; }
grep -qE -- "\|error   \|.*\|GetShortcutTarget\|error: 0x[0-9A-F]{8}$" "$log" || { echo "log lacks the unreadable-link error, in hex"; fail=1; }
for step in "create ShellLink" "query PersistStream" "PersistStream->Load" "ShellLink->GetPath"; do
  grep -qF "|GetShortcutTarget|$step" "$log" || { echo "log lacks GetShortcutTarget step $step"; fail=1; }
done
for step in "create ShellLink" "query PersistStream" "PersistStream->Load" "ShellLink->SetPath" "PersistStream->Save"; do
  grep -qF "|SetShortcutTarget|$step" "$log" || { echo "log lacks SetShortcutTarget step $step"; fail=1; }
done
finish
