#!/usr/bin/env bash
# The events the first run refused are named in the installer log with their
# size and largest parameters; every other one waits in the database and is
# delivered by the second run: none is stored and then dropped as too large.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_check_begin
db="$ZH_UPGRADE/sv_0ZRZ1DEV2APP3KEY_05.db"
rows() {
  python3 -c 'import sqlite3,sys; print(" ".join(r[0] for r in sqlite3.connect(sys.argv[1]).execute("select event_code from dovaze_events order by event_code")))' "$db" 2>&1
}
log=$(installer_log report_frame_limit)
[ -n "$log" ] || { echo "no installer log"; exit 1; }
sent=$(sed -n 's/^sent=//p' "$RESULTS")
tails=$(tr -d '\r' <"$ZH_WORK/values.txt" | awk 'NR == 1 { n = $1 } NR > n + 4')
[ "$sent" = "$(echo "$tails" | wc -l)" ] || bad "sent $sent events of $(echo "$tails" | wc -l)"

refused=$(grep -a "event too large to send, not stored: near_" "$log" | sed 's/.*not stored: \(near_[0-9]*\) .*/\1/' | sort)
# "near_N would take S bytes, at most 65279; largest parameters: a (B bytes), b (...), c (...)"
while read -r line; do
  [[ $line =~ would\ take\ ([0-9]+)\ bytes,\ at\ most\ 65279\;\ largest\ parameters:\ [a-z0-9]+\ \(1003\ bytes\),\ [a-z0-9]+\ \(1003\ bytes\),\ [a-z0-9]+\ \(1003\ bytes\)$ ]] ||
    { bad "refusal not as expected: $line"; continue; }
  [ "${BASH_REMATCH[1]}" -gt 65279 ] || bad "refused at ${BASH_REMATCH[1]} bytes: $line"
done < <(grep -a "event too large to send" "$log" | tr -d '\r')
accepted=$(for t in $tails; do echo "near_$t"; done | sort | comm -23 - <(echo "$refused"))
[ -n "$refused" ] || bad "no event was refused: the sweep does not reach the limit"
[ -n "$accepted" ] || bad "no event was accepted: the sweep starts above the limit"
echo "$(echo "$refused" | wc -w) refused, $(echo "$accepted" | wc -w) accepted"

# Left out, by name and size, and the rest of that event kept.
expect "parameter left out of the event left_out: cjk_value (key 9 bytes, value 1200 bytes; at most 64 and 1024)"
expect "parameter left out of the event left_out: key_of_sixty_five_bytes_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa (key 65 bytes, value 1 bytes; at most 64 and 1024)"

want_rows=$(echo $accepted left_out | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$(rows)" = "$want_rows" ] || bad "waiting rows after the first run: '$(rows)', want '$want_rows'"

collector_start || exit 1
touch "$ZH_WORK/second_run"
in_ns timeout 200 wine "$ZH_WORK/report_frame_limit.exe" /S >"$ZH_WORK/wine2.log" 2>&1 || bad "second run exited with $?"
grep -q "run=second" <(iconv -f UTF-16 -t UTF-8 "$ZH_WORK/results.txt") || bad "second run did not take its branch"
collector_stop
received=$(events codes | grep -v '^flush_' | sort -u)
lost=$(comm -23 <(echo $accepted left_out | tr ' ' '\n' | sort) <(echo "$received"))
[ -z "$lost" ] || bad "accepted but never delivered: $(echo $lost)"
wrongly=$(comm -12 <(echo "$refused") <(echo "$received"))
[ -z "$wrongly" ] || bad "refused yet delivered: $(echo $wrongly)"
[ -z "$(rows)" ] || bad "rows left after the second run: '$(rows)'"
n=$(events codes | grep -n '^left_out$' | head -1 | cut -d: -f1)
if [ -n "$n" ]; then
  [ "$(events get $((n - 1)) kept)" = yes ] || bad "left_out lost its other parameters"
  [ -z "$(events get $((n - 1)) cjk_value)" ] || bad "left_out carried the long value"
fi
grep -a "row deleted" "$ZH_UPGRADE/dovaze_report.log" && bad "the client log shows rows dropped"
finish
