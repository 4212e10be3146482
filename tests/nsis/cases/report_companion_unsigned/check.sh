#!/usr/bin/env bash
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_check_begin
[ "$(events count)" = 1 ] || bad "want 1 event, got $(events count)"
v=$(events get 0 sdk_id) || bad "event 0 lacks sdk_id"
[ "${v-}" = "" ] || bad "sdk_id: got '$v', want it empty"
log=$(installer_log report_companion_unsigned)
expect_re "\|warning +\|.*\|SetDefaultDataFields\|companion library not loaded, sdk_id left empty: the signed-in user can change the library or its folder, and it does not carry the publisher's signature: Z:.*\\\\inst\\\\3\.8\.0\\\\rezurade\.dll"
reject "get sdk info ok"
[ $fail = 0 ] || cat "$ZH_EVENTS"
finish
