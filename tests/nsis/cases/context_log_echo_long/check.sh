#!/usr/bin/env bash
# The writes held whole lines, the file holds exactly what they wrote, and
# the removal's lines went in batches of at most one batch's size (a line
# past it), several while the call ran.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
echoed="$ZH_WORK/echoed.txt"
summary=$(python3 "$ZH_SRC/tests/nsis/lib/echo_writes.py" "$ZH_WORK/syscalls.txt" \
  "$ZH_WORK/stdout.txt" "$echoed") || bad "a write to standard output holds part of a line"
echo "$summary" | head -1
read -r _ writes _ lines _ bytes _ largest <<<"$(echo "$summary" | head -1)"
cmp -s "$echoed" "$ZH_WORK/stdout.txt" || bad "the output file holds other bytes than were written"
read_back=$(sed -n 's/^lines=//p' "$RESULTS")
[ "$read_back" = "$lines" ] || bad "the script read $read_back lines back after the call, $lines were written"
deleted=$(grep -caE -- '\|EnsureDeleteFile\|delete file successfully: .*\\folder[0-9]{2}\\file[0-9]{2}\.txt'$'\r$' "$echoed")
[ "$deleted" = 600 ] || bad "want 600 lines of deleted files, got $deleted"
[ "$bytes" -gt 65536 ] || bad "the removal logged only $bytes bytes: not enough for batches"
[ "$largest" -lt $((65536 + 1024)) ] || bad "one write held $largest bytes: past the batch's size"
[ "$writes" -ge 2 ] || bad "the removal's lines went in $writes write(s): none while it ran"
[ "$writes" -lt $((lines / 2)) ] || bad "$lines lines took $writes writes"
finish
