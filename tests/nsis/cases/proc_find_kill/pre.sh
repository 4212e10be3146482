#!/usr/bin/env bash
# Two processes of one name in different folders, under a name no other test
# uses.
set -euo pipefail
for d in a b; do
  mkdir -p "$ZH_WORK/$d"
  cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/$d/pfk_sleeper.exe"
done
