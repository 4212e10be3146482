#!/usr/bin/env bash
# A null ALSA device in a HOME of the test's own makes a default capture
# endpoint appear; its GUID goes to guid.txt and its FxProperties key is
# created with the system-effects value 0. The firmware names a ThinkPad.
set -euo pipefail
. "$ZH_SRC/tests/nsis/cases/shell_audio/env.sh"
# The installer itself runs with the runner's HOME: it must see no device.
nodev=$(wine "$ZH_BUILD/helpers/s_capture_endpoint.exe" 2>/dev/null)
case "$nodev" in
  none*) ;;
  *) echo "a capture endpoint exists without the test's HOME ($nodev): the no-device case cannot run"; exit 1 ;;
esac
mkdir -p "$ZH_WORK/home"
printf 'pcm.!default { type null }\n' >"$ZH_WORK/home/.asoundrc"
id=$(HOME="$ZH_WORK/home" wine "$ZH_BUILD/helpers/s_capture_endpoint.exe" 2>/dev/null)
case "$id" in
  *"}.{"*) ;;
  *) echo "no capture endpoint with the null device: $id"; exit 1 ;;
esac
guid=${id#*\}.}
printf '%s' "$guid" >"$ZH_WORK/guid.txt"
set_sku "20HRThinkPad T480"
set_sysfx "$guid" 0
# A 64-bit host: the same key in the redirected view, which must stay as it is.
[ -z "$OTHER" ] || set_sysfx "$guid" 0 "$OTHER"
