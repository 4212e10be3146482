#!/usr/bin/env bash
# Each echoed line reached standard output in one write, whole, with the
# line end the C runtime's text mode gives it.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
calls="$ZH_WORK/syscalls.txt"
log="$ZH_WORK/echo-writes.txt"
grep -E '^[0-9]+ +writev?\([0-9]+</dev/null>' "$calls" >"$log" || true
line='"[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:.]{12}\|[a-z ]{8}\|'
for text in "|LogWithLevel|echoed line one" "|LogWithLevel|echoed line two"; do
  n=$(grep -E -- "$line" "$log" | grep -cF -- "$text\\r\\n\"")
  [ "$n" = 1 ] || bad "want one whole write of '$text', got $n"
done
n=$(grep -E -- "$line" "$log" | grep -E -- '\|EnsureDeleteFile\|delete file successfully: .*\\\\file[1-5]\.txt\\r\\n"' | wc -l)
[ "$n" = 15 ] || bad "want 15 whole writes of a deleted file's line, got $n"
# Nothing else of the echo: no write holds a piece of a line.
pieces=$(grep -cvE -- "$line" "$log")
[ "$pieces" = 0 ] || { bad "$pieces writes to standard output hold part of a line:"; grep -vE -- "$line" "$log" | head -5; }
finish
