#!/usr/bin/env bash
# No service for the runs on the small disk.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_dir_clear
collector_stop
rm -rf "$ZH_WORK/disk"
