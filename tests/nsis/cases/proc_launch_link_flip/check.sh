#!/usr/bin/env bash
# The link really flipped while the installer ran.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
report=$(cat "$ZH_WORK/flip.report" 2>/dev/null || true)
echo "flipper: $report"
flips=$(echo "$report" | sed -n 's/^flips=\([0-9]*\).*/\1/p')
[ "${flips:-0}" -gt 0 ] || bad "the link never flipped"
finish
