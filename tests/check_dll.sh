#!/usr/bin/env bash
# The plug-in must be self-contained (only Windows system DLLs imported) and
# export exactly the expected undecorated names.
set -euo pipefail
dll=$1 list=$2
# The objdump of the DLL's own machine (PE header: 0x14c i386, 0x8664 x86-64).
pe=$(od -An -tu4 -j60 -N4 "$dll" | tr -d ' ')
case $(od -An -tx2 -j$((pe + 4)) -N2 "$dll" | tr -d ' ') in
  014c) objdump=i686-w64-mingw32-objdump ;;
  8664) objdump=x86_64-w64-mingw32-objdump ;;
  *) echo "$dll: not an i386 or x86-64 PE file"; exit 1 ;;
esac
dump=$($objdump -p "$dll")
fail=0
system='^(kernel32|user32|advapi32|shell32|shlwapi|ole32|oleaut32|ws2_32|iphlpapi|netapi32|wintrust|crypt32|psapi|msvcrt|ntdll|rpcrt4|version|gdi32|comctl32|userenv|bcrypt)\.dll$'
while read -r name; do
  if ! echo "$name" | tr 'A-Z' 'a-z' | grep -Eq "$system"; then
    echo "non-system import: $name"; fail=1
  fi
done < <(echo "$dump" | awk '/DLL Name:/ {print $3}')
# These are loaded on the first call that needs them (lazy_imports_win.cpp):
# imported, they would load with the DLL for every export an installer calls.
while read -r name; do
  if echo "$name" | tr 'A-Z' 'a-z' | grep -Eq '^(ws2_32|crypt32|wintrust|iphlpapi|netapi32)\.dll$'; then
    echo "imported, not loaded on first use: $name"; fail=1
  fi
done < <(echo "$dump" | awk '/DLL Name:/ {print $3}')
actual=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^[[:space:]]+\[ *[0-9]+\]/ {print $NF}' | sort)
want=$(grep -v '^#' "$list" | awk 'NF {print $1}' | sort)
if [ "$actual" != "$want" ]; then
  echo "export table differs (< expected, > actual):"
  diff <(echo "$want") <(echo "$actual") || true
  fail=1
fi
echo "imports: $(echo "$dump" | awk '/DLL Name:/ {print $3}' | tr '\n' ' ')"
# The DLL ships inside every installer: its size is a product figure, printed
# here and by scripts/test.sh. Budgets, stripped: x86 900,000 bytes (it is
# 898,560; the aim of 900,000 is met), amd64 925,000 (it is 922,112; the aim
# is 900,000; its link does not yet drop the dead code that unwind entries
# keep).
case $objdump in
  i686-*) budget=900000 ;;
  *) budget=925000 ;;
esac
size=$(stat -c %s "$dll")
echo "machine: ${objdump%%-w64-*}, size: $size bytes ($(basename "$dll"), budget $budget)"
[ "$size" -le "$budget" ] || { echo "the DLL is over its budget of $budget bytes"; fail=1; }
exit $fail
