#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
log="$ZH_WORK/wine.log"
expect 'ZaraziHelper::FindProcessByName pushed: "0"'
finish
