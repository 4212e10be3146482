#!/usr/bin/env bash
# No service on 127.0.0.1:8081; a store that is not a database; and, for an
# x86 plug-in, the toolchain's libgcc DLL for the installer to load first.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_ns_up  # the prefix first: its set-up would start from an empty one
report_dir_clear
collector_stop
mkdir -p "$ZH_UPGRADE"
head -c 8192 /dev/urandom >"$ZH_UPGRADE/sv_0ZRZ1DEV2APP3KEY_05.db"
if [ "$ZH_DLL_ARCH" = x86 ]; then
  cp "$(i686-w64-mingw32-gcc-posix -print-file-name=libgcc_s_dw2-1.dll)" \
    /usr/i686-w64-mingw32/lib/libwinpthread-1.dll "$ZH_WORK/"
fi
