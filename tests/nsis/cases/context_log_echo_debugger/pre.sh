#!/usr/bin/env bash
# Three folders of 30 files: the removal's lines are several times what a
# debugger listener's buffer holds.
set -euo pipefail
for d in one two three; do
  mkdir -p "$ZH_WORK/tree/$d"
  for f in $(seq -w 1 30); do echo "$d $f" >"$ZH_WORK/tree/$d/file$f.txt"; done
done
