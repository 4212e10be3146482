#!/usr/bin/env bash
# Old and new install folders with the main program; an empty pinned folder.
set -euo pipefail
mkdir -p "$ZH_WORK/old" "$ZH_WORK/new" "$ZH_WORK/other"
: >"$ZH_WORK/old/zurirideve.exe"
: >"$ZH_WORK/new/zurirideve.exe"
: >"$ZH_WORK/other/app.exe"
rm -rf "$ZH_APPDATA/Microsoft/Internet Explorer/Quick Launch/User Pinned/TaskBar"
# A pinned button as the shell makes it: arguments, working folder, icon,
# description and application id beside the target.
pinned="$ZH_APPDATA/Microsoft/Internet Explorer/Quick Launch/User Pinned/TaskBar"
mkdir -p "$pinned"
w="Z:$(echo "$ZH_WORK" | tr '/' '\\')"
wine "$ZH_BUILD/helpers/f_lnkprops.exe" make "Z:$(echo "$pinned/Rich.lnk" | tr '/' '\\')" \
  "$w\\old\\zurirideve.exe" "--from-pin" "$w\\old" "$w\\old\\zurirideve.exe" 2 "Zarazi" "Ruzavor.Zarazi.Client"
