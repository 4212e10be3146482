#!/usr/bin/env bash
# Each step's warning lines, in the log between its marker and the next.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_misuse_warnings_2*.log >"$log" 2>/dev/null || true
# The lines of one step, columns without their padding.
step() {
  sed 's/ *|/|/g' "$log" | awk -v s="|LogWithLevel|step $1" '
    index($0, "|LogWithLevel|step ") { on = substr($0, length($0) - length(s) + 1) == s; next } on'
}
# step ^ the warning it must hold, as "function|text" (none: empty) ^ how
# many warning lines the step holds in all
while IFS='^' read -r label want count; do
  [ -n "$label" ] || continue
  lines=$(step "$label")
  n=$(printf '%s\n' "$lines" | grep -cF '|warning|' || true)
  [ "$n" = "$count" ] || bad "$label: $n warning line(s), want $count"
  [ -z "$want" ] || printf '%s\n' "$lines" | grep -F -- '|warning|' | grep -qF -- "|$want" ||
    bad "$label lacks the warning: $want"
done <<'TABLE'
flag-true^SetSendDataReportFlag|not a number: "true", reporting is off (1 turns it on)^1
flag-yes^SetSendDataReportFlag|not a number: "yes", reporting is off (1 turns it on)^1
flag-missing^SetSendDataReportFlag|not a number: "", reporting is off (1 turns it on)^1
flag-numbers^^0
data-one-argument^UpdateReportData|no value given for channel, sent empty^1
data-two-arguments^^0
disk-no-size^CheckDiskFreeSpace|no size given, read as 0 MiB^1
disk-sized^^0
md5-popped-once^LogInfo|a value pushed by MD5Check is still on the stack: pop every result^3
md5-macro^^0
result-as-argument^LogInfo|a value pushed by FindProcessByName is still on the stack: pop every result^1
script-values^^0
TABLE
# The switch stayed off: the send made no report database.
absent "$ZH_APPDATA/Ruzavor/ZaraziPrivate/Global/Upgrade"
# The pushed value taken as the message is logged as it was.
[ "$(step result-as-argument | grep -c '|LogWithLevel|0$' || true)" = 1 ] || bad "the popped result was not the message"
# A Unicode installer's texts are never taken for bytes.
reject "byte strings"
finish
