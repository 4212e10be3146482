#!/usr/bin/env bash
# Two copies of the shell stand-in under the name explorer.exe: a decoy and
# the one that takes the shell window.
set -euo pipefail
for d in decoy shell; do
  mkdir -p "$ZH_WORK/$d"
  cp "$ZH_BUILD/helpers/p_shell.exe" "$ZH_WORK/$d/explorer.exe"
done
