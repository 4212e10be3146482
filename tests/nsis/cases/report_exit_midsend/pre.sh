#!/usr/bin/env bash
# The first run sends nothing; check.sh starts the service for the rounds.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_dir_clear
collector_stop
