#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_dir_clear
mkdir -p "$ZH_WORK/inst/3.8.0"
cp "$ZH_BUILD/companion/rezurade.dll" "$ZH_WORK/inst/3.8.0/"
collector_start
