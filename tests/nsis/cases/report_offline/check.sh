#!/usr/bin/env bash
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
trap report_ns_down EXIT
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
db="$ZH_UPGRADE/sv_0ZRZ1DEV2APP3KEY_05.db"
rows() {
  python3 -c 'import sqlite3,sys; print(" ".join(r[0] for r in sqlite3.connect(sys.argv[1]).execute("select event_code from dovaze_events order by id")))' "$db" 2>&1
}
[ -f "$db" ] || { echo "no database at $db"; exit 1; }
[ "$(rows)" = "offline_1 offline_2 offline_3" ] || bad "waiting rows after the first run: '$(rows)'"

collector_start || exit 1
touch "$ZH_WORK/second_run"
in_ns timeout 120 wine "$ZH_WORK/report_offline.exe" /S >"$ZH_WORK/wine2.log" 2>&1 || bad "second run exited with $?"
grep -q "run=second" <(iconv -f UTF-16 -t UTF-8 "$ZH_WORK/results.txt") || bad "second run did not take its branch"
collector_stop
codes=$(events codes | sort | tr '\n' ' ')
[ "$codes" = "offline_1 offline_2 offline_3 online_again " ] || bad "received: '$codes'"
[ -z "$(rows)" ] || bad "rows left after the second run: '$(rows)'"
# The waiting events keep the fields of the first run; report_count tells
# how many attempts that run made.
for n in 0 1 2 3; do
  code=$(events codes | sed -n "$((n + 1))p")
  case $code in
    offline_1) want_seq=0 ;; offline_2) want_seq=1 ;; offline_3) want_seq=2 ;; *) want_seq=0 ;;
  esac
  [ "$(events get $n seq)" = "$want_seq" ] || bad "$code seq $(events get $n seq), want $want_seq"
  count=$(events get $n report_count)
  if [ "$code" = online_again ]; then
    [ "$count" = 0 ] || bad "online_again report_count $count"
  else
    [ "$count" = 3 ] || bad "$code report_count $count, want 3 failed attempts"
  fi
done
[ "$(events get 0 A3)" = "$(events get 3 A3)" ] || bad "device id differs between runs"
[ $fail = 0 ] || cat "$ZH_EVENTS"
finish
