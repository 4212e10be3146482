#!/usr/bin/env bash
# Three folders of five files each.
set -euo pipefail
for d in one two three; do
  mkdir -p "$ZH_WORK/tree/$d"
  for f in 1 2 3 4 5; do echo "$d $f" >"$ZH_WORK/tree/$d/file$f.txt"; done
done
