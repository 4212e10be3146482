#!/usr/bin/env bash
# Every icacls start, with the arguments exactly as the program read them.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
win="$WINEPREFIX/drive_c/windows"
keep="$ZH_BUILD/icacls-orig"
: >"$ZH_WORK/args.txt"
for dir in system32 syswow64; do
  [ -f "$keep/$dir.exe" ] && cp "$keep/$dir.exe" "$win/$dir/icacls.exe"
  if [ -f "$win/$dir/icacls.exe.args" ]; then
    cat "$win/$dir/icacls.exe.args" >>"$ZH_WORK/args.txt"
    rm -f "$win/$dir/icacls.exe.args"
  fi
done
g='</remove:g><NT AUTHORITY\Authenticated Users>'
printf '%s\n' \
  '<C:\Program Files></inheritance:d>' "<C:\\Program Files>$g" \
  '<C:\Program Files\App\></inheritance:d>' "<C:\\Program Files\\App\\>$g" \
  '<D:\Zarazi></inheritance:d>' "<D:\\Zarazi>$g" \
  '<\\server\share\App></inheritance:d>' "<\\\\server\\share\\App>$g" >"$ZH_WORK/args.expected"
cmp -s "$ZH_WORK/args.txt" "$ZH_WORK/args.expected" || {
  echo "icacls arguments differ:"; diff "$ZH_WORK/args.expected" "$ZH_WORK/args.txt" || true; fail=1; }
finish
