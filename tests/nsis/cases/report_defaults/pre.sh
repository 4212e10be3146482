#!/usr/bin/env bash
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_dir_clear
mkdir -p "$ZH_WORK/empty_version_dir"
collector_start
