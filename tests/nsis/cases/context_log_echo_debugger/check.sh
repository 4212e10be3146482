#!/usr/bin/env bash
# Every line the listener heard is a whole log line; each deleted file's
# line came once, each folder's files before the folder, the script's line
# after the removal's.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
all="$ZH_WORK/debugger.txt"
[ -s "$all" ] || { bad "the listener heard nothing"; finish; }
# The listener hears every process of the prefix (the Windows test program
# and other cases' installers send at the same time): the rest looks at the
# texts this installer sent, found by the process id of the removal's first
# line.
work_win="Z:$(echo "$ZH_WORK" | tr '/' '\\')"
pid=$(grep -aF -- "|will remove directory: $work_win\\tree" "$all" | head -1 | cut -d'|' -f3 | tr -d ' ')
[ -n "$pid" ] || { bad "the removal's first line was not heard"; finish; }
heard="$all.$pid"
[ -s "$heard" ] || { bad "no texts heard from process $pid"; finish; }
line='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:.]{12}\|[a-z ]{8}\|'
pieces=$(grep -cavE -- "$line" "$heard")
[ "$pieces" = 0 ] || { bad "$pieces lines heard are pieces of a line:"; grep -avE -- "$line" "$heard" | head -3; }
deleted=$(grep -caE -- '\|EnsureDeleteFile\|delete file successfully: .*\\(one|two|three)\\file[0-9]{2}\.txt$' "$heard")
if [ "$deleted" != 90 ]; then
  bad "want 90 lines of deleted files, got $deleted; the texts heard (ms, process, bytes):"
  cat "$all.texts"
fi
dupes=$(grep -a '|EnsureDeleteFile|' "$heard" | sed 's/^[^|]*|//' | sort | uniq -d | wc -l)
[ "$dupes" = 0 ] || bad "$dupes lines were heard twice"
for d in one two three; do
  last_file=$(grep -naF -- "\\$d\\file" "$heard" | tail -1 | cut -d: -f1)
  gone=$(grep -naE -- "\\|deleting directory: .*\\\\$d\$" "$heard" | cut -d: -f1)
  [ -n "$last_file" ] && [ -n "$gone" ] && [ "$last_file" -lt "$gone" ] ||
    bad "the lines of folder $d are out of order"
done
[ "$(tail -1 "$heard" | sed 's/.*|//')" = "after the removal" ] || {
  bad "the script's line is not the last heard; the last three heard:"
  tail -3 "$heard" | cut -c1-200
}
finish
