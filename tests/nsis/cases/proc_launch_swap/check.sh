#!/usr/bin/env bash
# The swapper really raced the launches: some swaps went through between
# them, and some were refused while a launch held the file.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
report=$(cat "$ZH_WORK/swap.report")
echo "swapper: $report"
swaps=$(echo "$report" | sed -n 's/.*swaps=\([0-9]*\).*/\1/p')
refused=$(echo "$report" | sed -n 's/.*refused=\([0-9]*\).*/\1/p')
[ "${swaps:-0}" -gt 0 ] || { echo "no swap went through: the race never ran"; fail=1; }
[ "${refused:-0}" -gt 0 ] || { echo "no swap was refused: the file was never held"; fail=1; }
finish
