#!/usr/bin/env bash
# Namesakes of one program in every variant the publisher check tells apart.
set -euo pipefail
for kind in publisher other untrusted unsigned tampered; do
  "$ZH_SRC/tests/signing/sign.sh" "$ZH_BUILD" "$kind" "$ZH_BUILD/helpers/p_sleeper.exe" \
    "$ZH_WORK/$kind/pkp_sleeper.exe"
done
# This installer runs in the prefix of with_test_root.sh: start its log anew.
rm -f "$("$ZH_SRC/tests/signing/trust_prefix.sh" "$ZH_BUILD")"/t_proc_kill_publisher_*.log
