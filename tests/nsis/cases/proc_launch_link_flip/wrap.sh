#!/usr/bin/env bash
# The link flipper runs on the Linux side for as long as the installer does;
# the installer trusts the test root (its own mount namespace only).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
w=$ZH_WORK
rm -f "$w/flip.ready" "$w/flip.stop" "$w/flip.report"
python3 "$here/flip.py" "$w/current" signed impostor "$w/flip.ready" "$w/flip.stop" \
  "$w/flip.report" &
flipper=$!
"$ZH_SRC/tests/signing/with_test_root.sh" "$ZH_BUILD" "$@"
rc=$?
touch "$w/flip.stop"
wait "$flipper"
exit $rc
