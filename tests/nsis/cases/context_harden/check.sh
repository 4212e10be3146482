#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
log=$(ls "$ZH_LOGDIR"/t_context_harden_*.log)
grep -qF "set current install dir: " "$log" || { echo "no setter line"; exit 1; }
[ "$(grep -c 'set current install dir: ' "$log")" = 2 ] || { echo "expected two setter lines"; exit 1; }
