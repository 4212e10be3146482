#!/usr/bin/env bash
# Markers stand in for the prefix's own icacls.exe in each system folder, so
# that the check can tell which folder the hardening started it from: on a
# 64-bit host, system32 holds the 64-bit programs and syswow64 the 32-bit
# ones, and a 32-bit process that names system32 is redirected to syswow64.
# check.sh puts the originals back.
set -euo pipefail
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
win="$WINEPREFIX/drive_c/windows"
keep="$ZH_BUILD/icacls-orig"
mkdir -p "$keep"
if [ "$ZH_WINE_ARCH" = win64 ]; then
  if [ "$ZH_DLL_ARCH" = amd64 ]; then m64=$ZH_BUILD/helpers/marker.exe m32=$(zh_other_helper marker.exe)
  else m32=$ZH_BUILD/helpers/marker.exe m64=$(zh_other_helper marker.exe); fi
  folders=("system32:$m64" "syswow64:$m32")
else
  folders=("system32:$ZH_BUILD/helpers/marker.exe")
fi
for entry in "${folders[@]}"; do
  dir=${entry%%:*} marker=${entry#*:}
  [ -f "$keep/$dir.exe" ] || cp "$win/$dir/icacls.exe" "$keep/$dir.exe"
  cp "$marker" "$win/$dir/icacls.exe"
  rm -f "$win/$dir/icacls.exe.ran"
done
