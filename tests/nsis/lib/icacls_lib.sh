# Sourced by the hardening cases: a helper program stands in for the prefix's
# own icacls.exe in each system folder, so a case can tell which folder the
# hardening started it from and what it was given. On a 64-bit host system32
# holds the 64-bit programs and syswow64 the 32-bit ones (a 32-bit process
# that names system32 is redirected there); the originals are kept aside.
_zh_windows="$WINEPREFIX/drive_c/windows"
_zh_icacls_keep="$ZH_BUILD/icacls-orig"

# icacls_stand_in HELPER.exe TRACE: the helper in place of each icacls.exe;
# its trace file (icacls.exe.TRACE) starts empty.
icacls_stand_in() {
  local helper=$1 trace=$2 p32 p64 entry dir prog folders
  mkdir -p "$_zh_icacls_keep"
  if [ "$ZH_WINE_ARCH" = win64 ]; then
    if [ "$ZH_DLL_ARCH" = amd64 ]; then p64=$ZH_BUILD/helpers/$helper p32=$(zh_other_helper "$helper")
    else p32=$ZH_BUILD/helpers/$helper p64=$(zh_other_helper "$helper"); fi
    folders=("system32:$p64" "syswow64:$p32")
  else
    folders=("system32:$ZH_BUILD/helpers/$helper")
  fi
  for entry in "${folders[@]}"; do
    dir=${entry%%:*} prog=${entry#*:}
    [ -f "$_zh_icacls_keep/$dir.exe" ] || cp "$_zh_windows/$dir/icacls.exe" "$_zh_icacls_keep/$dir.exe"
    cp "$prog" "$_zh_windows/$dir/icacls.exe"
    rm -f "$_zh_windows/$dir/icacls.exe.$trace"
  done
}

# icacls_restore: the prefix's own icacls.exe back in every system folder.
icacls_restore() {
  local dir
  for dir in system32 syswow64; do
    [ -f "$_zh_icacls_keep/$dir.exe" ] && cp "$_zh_icacls_keep/$dir.exe" "$_zh_windows/$dir/icacls.exe"
  done
  return 0
}
