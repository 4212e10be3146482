#!/usr/bin/env bash
# Stand-ins for the client's programs: sleepers, and a window holder as
# zurirideve.exe, each in a folder of its own so the names are exact. On a
# 64-bit host two sleepers and the window holder are of the other bitness than
# the plug-in: names, windows and termination work across bitness.
set -euo pipefail
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
for n in zaraziapp_new veruvivu ravuzovodev zaraziplauncher; do
  mkdir -p "$ZH_WORK/$n"
done
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/zaraziapp_new/zaraziapp_new.exe"
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/zaraziplauncher/zaraziplauncher.exe"
cp "$(zh_other_helper p_sleeper.exe)" "$ZH_WORK/veruvivu/veruvivu.exe"
cp "$(zh_other_helper p_sleeper.exe)" "$ZH_WORK/ravuzovodev/ravuzovodev.exe"
mkdir -p "$ZH_WORK/zurirideve"
cp "$(zh_other_helper p_window.exe)" "$ZH_WORK/zurirideve/zurirideve.exe"
# A namesake with a different case and a near-miss name: only exact table
# names count (base names are lower-cased first).
mkdir -p "$ZH_WORK/upper" "$ZH_WORK/near"
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/upper/VeruVivu.EXE"
cp "$ZH_BUILD/helpers/p_sleeper.exe" "$ZH_WORK/near/veruvivu2.exe"
