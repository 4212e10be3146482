# Shared by the audio test's scripts: the machine state StartInstall reads.
FX='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Capture'
SYSFX='{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5'
BIOS='HKLM\HARDWARE\DESCRIPTION\System\BIOS'

set_sku() { wine reg add "$BIOS" /v SystemSKU /t REG_SZ /d "$1" /f >/dev/null 2>&1; }
set_sysfx() { wine reg add "$FX\\$1\\FxProperties" /v "$SYSFX" /t REG_DWORD /d "$2" /f >/dev/null 2>&1; }
drop_fx() { wine reg delete "$FX\\$1\\FxProperties" /f >/dev/null 2>&1 || true; }
# "type=4 size=4 dword=N", or "missing" for no key or no value.
read_sysfx() {
  wine "$ZH_BUILD/helpers/s_regvalue.exe" HKLM "${FX#HKLM\\}\\$1\\FxProperties" "$SYSFX" 2>/dev/null
}
key_exists() { wine reg query "$FX\\$1\\FxProperties" >/dev/null 2>&1; }
