#!/usr/bin/env bash
# The program to launch in every variant the publisher check must tell apart.
set -euo pipefail
for kind in publisher other untrusted unsigned tampered; do
  "$ZH_SRC/tests/signing/sign.sh" "$ZH_BUILD" "$kind" "$ZH_BUILD/helpers/p_exit.exe" \
    "$ZH_WORK/$kind/pl_exit.exe"
done
