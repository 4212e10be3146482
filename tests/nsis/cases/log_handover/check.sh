#!/usr/bin/env bash
# Every line reached the file in a write of its own, in order, and nothing
# forced the log file to the disk.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
log=$(ls -t "$ZH_LOGDIR"/t_log_handover_*.log 2>/dev/null | head -1)
[ -n "$log" ] || { echo "no installer log"; exit 1; }
calls="$ZH_WORK/syscalls.txt"
name=$(basename "$log")
on_log() { grep -E "^[0-9]+ +$1\([0-9]+<[^>]*/$name>" "$calls"; }

expect "|info    |"
for text in "handover line one" "handover line two" "set current version: 3.8.0" \
  "handover line three"; do
  expect "$text"
  n=$(on_log 'p?write(64)?' | grep -cF -- "$text")
  [ "$n" = 1 ] || { echo "want one write holding '$text', got $n"; fail=1; }
done
# One write for the new-process line, one per line after it.
[ "$(on_log 'p?write(64)?' | wc -l)" = 5 ] || {
  echo "writes to the log:"; on_log 'p?write(64)?'; fail=1; }
flushes=$(on_log 'f(data)?sync' | wc -l)
[ "$flushes" = 0 ] || { echo "the log file was flushed to the disk $flushes times"; fail=1; }
finish
