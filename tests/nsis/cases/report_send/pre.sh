#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_dir_clear
# The install version folder belongs to the user (as every folder does under
# Wine), so the companion library is loaded only because it carries the
# publisher's signature.
"$ZH_SRC/tests/signing/sign.sh" "$ZH_BUILD" publisher "$ZH_BUILD/companion/rezurade.dll" \
  "$ZH_WORK/inst/3.8.0/rezurade.dll"
collector_start
