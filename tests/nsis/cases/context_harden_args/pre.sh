#!/usr/bin/env bash
# The recorder takes the place of the prefix's own icacls.exe in each system
# folder (on a 64-bit host: system32 a 64-bit recorder, syswow64 a 32-bit
# one), whichever of them the hardening starts. check.sh puts the originals
# back.
set -euo pipefail
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
win="$WINEPREFIX/drive_c/windows"
keep="$ZH_BUILD/icacls-orig"
mkdir -p "$keep"
if [ "$ZH_WINE_ARCH" = win64 ]; then
  if [ "$ZH_DLL_ARCH" = amd64 ]; then r64=$ZH_BUILD/helpers/a_args.exe r32=$(zh_other_helper a_args.exe)
  else r32=$ZH_BUILD/helpers/a_args.exe r64=$(zh_other_helper a_args.exe); fi
  folders=("system32:$r64" "syswow64:$r32")
else
  folders=("system32:$ZH_BUILD/helpers/a_args.exe")
fi
for entry in "${folders[@]}"; do
  dir=${entry%%:*} recorder=${entry#*:}
  [ -f "$keep/$dir.exe" ] || cp "$win/$dir/icacls.exe" "$keep/$dir.exe"
  cp "$recorder" "$win/$dir/icacls.exe"
  rm -f "$win/$dir/icacls.exe.args"
done
