#!/usr/bin/env bash
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_check_begin
codes=$(events codes | tr '\n' ' ')
[ "$codes" = "after_cms after_loginit after_second_cms " ] || { echo "codes: '$codes'"; cat "$ZH_EVENTS"; exit 1; }
start() { echo $(($(events get "$1" time_stamp) - $(events get "$1" time_consume))); }
tc0=$(events get 0 time_consume)
[ "$tc0" -ge 1500 ] || bad "InitCmsReport did not set the start: time_consume $tc0"
[ "$tc0" -lt "$(events get 0 time_stamp)" ] || bad "start still 0 after InitCmsReport"
s0=$(start 0) s1=$(start 1) s2=$(start 2)
[ $((s1 - s0)) -ge 1500 ] || bad "LogInit did not replace the start ($s0 -> $s1)"
[ $((s2 - s1)) -lt 1500 ] || bad "second InitCmsReport moved the start ($s1 -> $s2)"
finish
