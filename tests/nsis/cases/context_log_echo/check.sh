#!/usr/bin/env bash
# The echoed lines reached standard output whole, in order, with the line end
# the C runtime's text mode gives them, gathered into few writes: each call's
# lines were out before the next call, and the removal's went in batches.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
echoed="$ZH_WORK/echoed.txt"
summary=$(python3 "$ZH_SRC/tests/nsis/lib/echo_writes.py" "$ZH_WORK/syscalls.txt" /dev/null "$echoed") ||
  bad "a write to standard output holds part of a line"
echo "$summary" | head -1
read -r _ writes _ lines _ <<<"$(echo "$summary" | head -1)"
for n in one two; do
  c=$(grep -caF -- "|LogWithLevel|echoed line $n"$'\r' "$echoed")
  [ "$c" = 1 ] || bad "want the line 'echoed line $n' once, got $c"
done
# A call's own write: the first two writes are the two log calls' lines.
echo "$summary" | grep -qxF "write 1 lines 1: echoed line one" || bad "the first call's line was not a write of its own"
echo "$summary" | grep -qxF "write 2 lines 1: echoed line two" || bad "the second call's line was not a write of its own"
deleted=$(grep -caE -- '\|EnsureDeleteFile\|delete file successfully: .*\\file[1-5]\.txt'$'\r$' "$echoed")
[ "$deleted" = 15 ] || bad "want 15 lines of deleted files, got $deleted"
# Each folder's files before the folder itself goes: the removal's order.
for d in one two three; do
  last_file=$(grep -naF -- "\\$d\\file" "$echoed" | tail -1 | cut -d: -f1)
  gone=$(grep -naF -- "|deleting directory: " "$echoed" | grep -aF -- "\\$d"$'\r' | cut -d: -f1)
  [ -n "$last_file" ] && [ -n "$gone" ] && [ "$last_file" -lt "$gone" ] ||
    bad "the lines of folder $d are out of order"
done
removal=$((lines - 2))
[ $((writes - 2)) -lt "$removal" ] || bad "the removal's $removal lines took $((writes - 2)) writes: one a line"
finish
