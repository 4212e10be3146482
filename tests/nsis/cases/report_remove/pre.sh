#!/usr/bin/env bash
# No service on 127.0.0.1:8081 for the first run.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_dir_clear
collector_stop
