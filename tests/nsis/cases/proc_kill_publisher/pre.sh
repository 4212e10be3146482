#!/usr/bin/env bash
# Namesakes of one program in every variant the publisher check tells apart.
# On a 64-bit host the publisher's and the other signer's namesakes are of the
# other bitness than the plug-in: their image paths are read, their files
# checked and the process ended across bitness.
set -euo pipefail
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
for kind in publisher other untrusted unsigned tampered; do
  program=$ZH_BUILD/helpers/p_sleeper.exe
  case $kind in publisher | other) program=$(zh_other_helper p_sleeper.exe) ;; esac
  "$ZH_SRC/tests/signing/sign.sh" "$ZH_BUILD" "$kind" "$program" "$ZH_WORK/$kind/pkp_sleeper.exe"
done
# This installer runs in the prefix of with_test_root.sh: start its log anew.
rm -f "$("$ZH_SRC/tests/signing/trust_prefix.sh" "$ZH_BUILD")"/t_proc_kill_publisher_*.log
