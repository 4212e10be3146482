#!/usr/bin/env bash
# The rest of the cases: the installer is run again with the device present
# (HOME with the null ALSA device) and ZH_AUDIO_CHILD set, after each change
# of the machine state. The Windows version and the firmware code are put
# back whatever happens.
set -uo pipefail
. "$ZH_SRC/tests/nsis/cases/shell_audio/env.sh"
guid=$(cat "$ZH_WORK/guid.txt")
exe="$ZH_WORK/shell_audio.exe"
restore() {
  wine winecfg -v win7 >/dev/null 2>&1
  set_sku ""
  drop_fx "$guid"
  [ -z "$OTHER" ] || drop_fx "$guid" "$OTHER"
}
trap restore EXIT
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
start_install() { ZH_AUDIO_CHILD=1 HOME="$ZH_WORK/home" wine "$exe" /S >/dev/null 2>&1; }
expect_case() {  # expect_case <case> <want>
  got=$(read_sysfx "$guid")
  [ "$got" = "$2" ] || { echo "$1: want '$2', got '$got'"; fail=1; }
}

# Qualifying: Windows 7, a ThinkPad, a device, the key present.
set_sysfx "$guid" 0
start_install
expect_case "qualifying, 0 becomes 1" "type=4 size=4 dword=1"
if [ -n "$OTHER" ]; then
  got=$(read_sysfx "$guid" "$OTHER")
  [ "$got" = "type=4 size=4 dword=0" ] || { echo "the $OTHER-bit view was written: $got"; fail=1; }
fi
start_install
expect_case "qualifying, 1 stays 1" "type=4 size=4 dword=1"

# Another of the four model lines, with an earlier value of another size.
set_sku "Lenovo G510 20238"
set_sysfx "$guid" 7
start_install
expect_case "G510, 7 becomes 1" "type=4 size=4 dword=1"

# Product codes that do not qualify (the match is case-sensitive).
for sku in "Lenovo IdeaPad 320" "thinkpad t480" "UnKnown" ""; do
  set_sku "$sku"
  set_sysfx "$guid" 0
  start_install
  expect_case "product code '$sku'" "type=4 size=4 dword=0"
done

# No FxProperties key: it is never created.
set_sku "20HRThinkPad T480"
drop_fx "$guid"
start_install
if key_exists "$guid"; then echo "FxProperties key was created"; fail=1; fi
wine reg query "$FX\\$guid" >/dev/null 2>&1 || { echo "endpoint key missing: wrong GUID?"; fail=1; }

# Windows 10: nothing written, whatever the hardware.
set_sysfx "$guid" 0
wine winecfg -v win10 >/dev/null 2>&1
start_install
expect_case "Windows 10" "type=4 size=4 dword=0"
wine winecfg -v win7 >/dev/null 2>&1
start_install
expect_case "back on Windows 7" "type=4 size=4 dword=1"

# Silent by design: no line of its own in the log.
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_shell_audio_2*.log >"$log" 2>/dev/null || true
if [ -n "$log" ] && grep -q 'StartInstall' "$log"; then echo "StartInstall logged"; fail=1; fi
finish
