#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
. "$ZH_SRC/tests/nsis/lib/icacls_lib.sh"
trap icacls_restore EXIT
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_context_harden_2*.log >"$log" 2>/dev/null || true
grep -qF "set current install dir: " "$log" || { echo "no setter line"; exit 1; }
[ "$(grep -c 'set current install dir: ' "$log")" = 3 ] || { echo "expected three setter lines"; fail=1; }

# Which system folder's icacls each hardening started: the folder of the
# plug-in's own bitness as the system names it (GetSystemDirectory). For the
# 32-bit plug-in on a 64-bit host that is system32 redirected to syswow64,
# where every 64-bit Windows keeps a 32-bit icacls; with the installer's
# redirection turned off it is the real system32.
if [ "$ZH_WINE_ARCH" = win32 ]; then
  want_redirected=system32 want_unredirected=system32
elif [ "$ZH_DLL_ARCH" = x86 ]; then
  want_redirected=syswow64 want_unredirected=system32
else
  want_redirected=system32 want_unredirected=system32
fi
for phase in redirected unredirected; do
  want_var=want_$phase
  for dir in system32 syswow64; do
    if [ "$dir" = "${!want_var}" ]; then present "$ZH_WORK/$phase-$dir.ran"; else absent "$ZH_WORK/$phase-$dir.ran"; fi
  done
done
finish
