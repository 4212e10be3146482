#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
sys="$WINEPREFIX/drive_c/windows/system32"
cp -p "$ZH_WORK/icacls.exe.orig" "$sys/icacls.exe"
mv "$sys/icacls.exe.args" "$ZH_WORK/args.txt" 2>/dev/null || touch "$ZH_WORK/args.txt"
g='</remove:g><NT AUTHORITY\Authenticated Users>'
printf '%s\n' \
  '<C:\Program Files></inheritance:d>' "<C:\\Program Files>$g" \
  '<C:\Program Files\App\></inheritance:d>' "<C:\\Program Files\\App\\>$g" \
  '<D:\Zarazi></inheritance:d>' "<D:\\Zarazi>$g" \
  '<\\server\share\App></inheritance:d>' "<\\\\server\\share\\App>$g" >"$ZH_WORK/args.expected"
cmp -s "$ZH_WORK/args.txt" "$ZH_WORK/args.expected" || {
  echo "icacls arguments differ:"; diff "$ZH_WORK/args.expected" "$ZH_WORK/args.txt" || true; fail=1; }
finish
