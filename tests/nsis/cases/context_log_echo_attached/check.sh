#!/usr/bin/env bash
# The long line reached the debugger whole, once, with the line after it;
# no text was longer than a listener's buffer.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
heard="$ZH_WORK/debugger.txt"
[ -s "$heard" ] || { bad "the debugger heard nothing"; finish; }
long=$(printf '中%.0s' $(seq 900))
want="|md5 check error,file not found file path:$(win "$ZH_WORK")\\missing\\P$long cur file md5: origin file md5:E$long"
got=$(grep -caF -- "$want" "$heard")
[ "$got" = 1 ] || {
  bad "the long line was heard $got times whole; the texts' lengths:"
  cat "$heard.texts"
}
[ "$(tail -1 "$heard" | LC_ALL=C sed 's/.*|//')" = "after the long line" ] || bad "the last line heard is not the script's"
longest=$(sort -n "$heard.texts" | tail -1)
[ "$longest" -le 4091 ] || bad "a text of $longest bytes is longer than a listener's buffer"
finish
