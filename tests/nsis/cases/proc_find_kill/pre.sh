#!/usr/bin/env bash
# Two processes of one name in different folders, under a name no other test
# uses. On a 64-bit host b is of the other bitness than the plug-in (a 64-bit
# namesake for the 32-bit DLL, a 32-bit one for the 64-bit DLL): it must be
# named, found and ended all the same.
set -euo pipefail
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
mkdir -p "$ZH_WORK/a" "$ZH_WORK/b"
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/a/pfk_sleeper.exe"
cp "$(zh_other_helper p_sleeper.exe)" "$ZH_WORK/b/pfk_sleeper.exe"
mkdir -p "$ZH_WORK/c"
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/c/клиент_pfk.exe"
