# Shared by the audio test's scripts: the machine state StartInstall reads.
FX='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Capture'
SYSFX='{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5'
BIOS='HKLM\HARDWARE\DESCRIPTION\System\BIOS'
# On a 64-bit host the endpoint keys belong to the 64-bit view (the audio
# service is a 64-bit process); a 32-bit program's HKLM\SOFTWARE is the
# redirected view (Wow6432Node), where the value would have no effect.
# VIEW is the view the value must land in, OTHER the one it must not.
if [ "$ZH_WINE_ARCH" = win64 ]; then VIEW=64 OTHER=32; else VIEW="" OTHER=""; fi

set_sku() { wine reg add "$BIOS" /v SystemSKU /t REG_SZ /d "$1" /f >/dev/null 2>&1; }
# The view arguments (32 or 64) default to VIEW.
regview() { [ -n "$1" ] && echo "/reg:$1"; }
set_sysfx() {  # <guid> <value> [view]
  wine reg add "$FX\\$1\\FxProperties" /v "$SYSFX" /t REG_DWORD /d "$2" /f \
    $(regview "${3:-$VIEW}") >/dev/null 2>&1
}
drop_fx() {  # <guid> [view]
  wine reg delete "$FX\\$1\\FxProperties" /f $(regview "${2:-$VIEW}") >/dev/null 2>&1 || true
}
# read_sysfx <guid> [view]: "type=4 size=4 dword=N", or "missing" for no key
# or no value.
read_sysfx() {
  wine "$ZH_BUILD/helpers/s_regvalue.exe" HKLM "${FX#HKLM\\}\\$1\\FxProperties" "$SYSFX" \
    ${2:-$VIEW} 2>/dev/null
}
key_exists() { wine reg query "$FX\\$1\\FxProperties" $(regview "$VIEW") >/dev/null 2>&1; }
