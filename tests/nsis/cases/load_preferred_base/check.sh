#!/usr/bin/env bash
# Where the loader put the plug-in, against the base in its header.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
dll="$ZH_BUILD/plugin/ZaraziHelper.dll"
objdump=i686-w64-mingw32-objdump
[ "$ZH_DLL_ARCH" = amd64 ] && objdump=x86_64-w64-mingw32-objdump
want=$($objdump -p "$dll" | awk '/^ImageBase/ {print toupper($2)}' | sed 's/^0*//')
line=$(grep -a 'loaddll:.*Loaded .*ZaraziHelper.dll" at ' "$ZH_WORK/wine.log" | tail -1)
got=$(echo "$line" | sed -n 's/.*" at \([0-9A-Fa-f]*\).*/\1/p' | tr a-f A-F | sed 's/^0*//')
[ -n "$got" ] || bad "no load of the plug-in in the loader's trace"
[ "$got" = "$want" ] || bad "the plug-in loaded at $got, its preferred base is $want"
finish
