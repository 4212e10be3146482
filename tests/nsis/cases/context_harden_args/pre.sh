#!/usr/bin/env bash
# The recorder takes the place of the prefix's own icacls for this case only.
set -euo pipefail
sys="$WINEPREFIX/drive_c/windows/system32"
cp -p "$sys/icacls.exe" "$ZH_WORK/icacls.exe.orig"
cp "$ZH_BUILD/helpers/a_args.exe" "$sys/icacls.exe"
rm -f "$sys/icacls.exe.args"
