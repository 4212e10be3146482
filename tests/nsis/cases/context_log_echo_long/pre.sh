#!/usr/bin/env bash
# 24 folders of 25 files: the removal logs well over one batch of lines.
set -euo pipefail
for d in $(seq -w 1 24); do
  mkdir -p "$ZH_WORK/tree/folder$d"
  for f in $(seq -w 1 25); do echo "$d $f" >"$ZH_WORK/tree/folder$d/file$f.txt"; done
done
