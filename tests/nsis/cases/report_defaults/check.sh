#!/usr/bin/env bash
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_check_begin
is() {
  local v
  v=$(events get "$1" "$2") || { bad "event $1 lacks $2"; return; }
  [ "$v" = "$3" ] || bad "event $1 $2: got '$v', want '$3'"
}
codes=$(events codes | tr '\n' ' ')
want="install_pkg_win_private_cloud install_pkg_win_private_cloud install_pkg_win_private_cloud "
[ "$codes" = "$want" ] || bad "codes: '$codes'"
for n in 0 1; do
  is $n zarazi_version 3.9.1  # the default field wins over the script's value
  is $n oversea 1
  is $n sdk_id ""
  ! events has $n mac || bad "event $n has mac on an overseas install"
done
is 2 is_overseas 1
is 2 target_version 3.9.1
is 2 oversea 1
is 2 zarazi_version 3.9.1
log=$(installer_log report_defaults)
grep -qF "|SetDefaultDataFields|output install_dir: Z:" "$log" || bad "installer log lacks output install_dir"
! grep -qF "get sdk info ok" "$log" || bad "sdk info logged without a companion library"
! grep -qF "get parameter 3 ok" "$log" || bad "address read on an overseas install"
[ $fail = 0 ] || cat "$ZH_EVENTS"
finish
