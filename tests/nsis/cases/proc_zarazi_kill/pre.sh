#!/usr/bin/env bash
# Stand-ins for the client's programs: sleepers, and a window holder as
# zurirideve.exe, each in a folder of its own so the names are exact.
set -euo pipefail
for n in zaraziapp_new veruvivu ravuzovodev zaraziplauncher; do
  mkdir -p "$ZH_WORK/$n"
  cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/$n/$n.exe"
done
mkdir -p "$ZH_WORK/zurirideve"
cp "$ZH_BUILD/helpers/p_window.exe" "$ZH_WORK/zurirideve/zurirideve.exe"
# A namesake with a different case and a near-miss name: only exact table
# names count (base names are lower-cased first).
mkdir -p "$ZH_WORK/upper" "$ZH_WORK/near"
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/upper/VeruVivu.EXE"
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/near/veruvivu2.exe"
