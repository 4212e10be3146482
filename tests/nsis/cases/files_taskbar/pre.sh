#!/usr/bin/env bash
# Old and new install folders with the main program; an empty pinned folder.
set -euo pipefail
mkdir -p "$ZH_WORK/old" "$ZH_WORK/new" "$ZH_WORK/other"
: >"$ZH_WORK/old/zurirideve.exe"
: >"$ZH_WORK/new/zurirideve.exe"
: >"$ZH_WORK/other/app.exe"
rm -rf "$ZH_APPDATA/Microsoft/Internet Explorer/Quick Launch/User Pinned/TaskBar"
