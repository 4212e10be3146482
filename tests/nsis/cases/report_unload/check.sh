#!/usr/bin/env bash
# The client log closed in order, and the host removed the plug-in's folder
# without leaving it for a restart.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_check_begin

[ "$(events codes | tr '\n' ' ')" = "install_end " ] || bad "received: '$(events codes | tr '\n' ' ')'"

clog="$ZH_UPGRADE/dovaze_report.log"
if [ -f "$clog" ]; then
  last=$(tail -n 1 "$clog")
  [[ "$last" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}\ End\.\.\.$'\r'$ ]] ||
    bad "the client log does not end with its end line: '$last'"
  [ "$(grep -c 'Start\.\.\.' "$clog")" = 1 ] || bad "want one start line"
  [ "$(grep -c ' End\.\.\.' "$clog")" = 1 ] || bad "want one end line"
  grep -qF "Request_Succeed, event_code=install_end" "$clog" || bad "the delivery is not logged"
else
  bad "no client log at $clog"
fi

# The host freed the plug-in before the process ended (wrap.sh traces the
# loader): the report client gave back the reference that kept it loaded.
grep -qE 'free_modref +unloading .*\\ZaraziHelper\.dll' "$ZH_WORK/wine.log" ||
  bad "the plug-in stayed loaded until the process ended"

# C:\users\...\Temp\nsX.tmp as the installer saw it, inside the prefix.
pdir=$(sed -n 's/^plugins-dir=//p' "$RESULTS")
name=${pdir##*\\}
rel=$(echo "${pdir#?:\\}" | tr '\\' '/')
absent "$WINEPREFIX/drive_c/$rel"
ops=$(reg_value 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager' PendingFileRenameOperations)
[[ "$ops" != *"$name"* ]] || bad "a restart operation is left for the plug-in folder: $ops"
finish
