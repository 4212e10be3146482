#!/usr/bin/env bash
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
. "$(dirname "$0")/env.sh"
report_check_begin
trap 'silent_dns_stop; report_ns_down' EXIT
db="$ZH_UPGRADE/sv_0ZRZ1DEV2APP3KEY_05.db"
rows() {
  python3 -c 'import sqlite3,sys; print(" ".join(r[0] for r in sqlite3.connect(sys.argv[1]).execute("select event_code from dovaze_events order by id")))' "$db" 2>&1
}
# The longest a send may hold the installer: the stop wait (1000 ms), one
# receive time-out of an upload under way then (3000 ms) and the cycle's own
# start (500 ms), as in the fault matrix. A resolver that is waited for holds
# it for its 15 s of tries.
bound=4500
for name in silent_dns_1 silent_dns_2; do
  ms=$(sed -n "s/^blocked_ms_$name=//p" "$RESULTS")
  [ -n "$ms" ] || { bad "no time for $name"; continue; }
  [ "$ms" -le "$bound" ] || bad "$name held the installer $ms ms (bound $bound)"
done
[ "$(rows)" = "silent_dns_1 silent_dns_2" ] || bad "waiting rows after the first run: '$(rows)'"
silent_dns_stop

collector_start || exit 1
touch "$ZH_WORK/second_run"
in_ns unshare --mount --propagation private bash -c '
  mount --bind "$ZH_WORK/hosts.named" /etc/hosts
  timeout 120 wine "$ZH_WORK/report_silent_resolver.exe" /S' >"$ZH_WORK/wine2.log" 2>&1 ||
  bad "second run exited with $?"
grep -q "run=second" <(iconv -f UTF-16 -t UTF-8 "$ZH_WORK/results.txt") || bad "second run did not take its branch"
collector_stop
codes=$(events codes | sort | tr '\n' ' ')
[ "$codes" = "resolved_again silent_dns_1 silent_dns_2 " ] || bad "received: '$codes'"
[ -z "$(rows)" ] || bad "rows left after the second run: '$(rows)'"
[ $fail = 0 ] || { cat "$RESULTS"; cat "$ZH_EVENTS" 2>/dev/null; }
finish
