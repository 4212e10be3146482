#!/usr/bin/env bash
# The failure lines: one record each, with the digest routine's result.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_md5_2*.log >"$log" 2>/dev/null || true
has() { grep -qE -- "$1" "$log" || { echo "log lacks: $1"; fail=1; }; }
has '\|error   \|.*\|MD5Check  \|md5 check error,code:1 file path:Z:\\.*\\abc\.txt cur file md5:900150983CD24FB0D6963F7D28E17F72 origin file md5:900150983cd24fb0d6963f7d28e17f72$'
has '\|MD5Check  \|md5 check error,file not found file path:Z:\\.*\\none\.bin cur file md5: origin file md5:900150983CD24FB0D6963F7D28E17F72$'
has '\|MD5Check  \|md5 check error,code:0 file path:Z:\\.*\\folder cur file md5: origin file md5:'
has '\|MD5Check  \|md5 check error,code:0 file path:Z:\\.*\\abc\.txt cur file md5: origin file md5:'
[ "$(grep -c 'md5 check error' "$log")" = 5 ] || { echo "expected exactly five failure records"; fail=1; }
finish
