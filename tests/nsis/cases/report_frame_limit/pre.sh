#!/usr/bin/env bash
# No service for the first run; the values and the tail lengths to send:
# with 84 parameters of 1,000 bytes and one of 1,000, a tail of about 350
# bytes takes the longest build to the bound (65,279), one of about 690 the
# first build to the frame limit (65,535); around there a later build may
# pass the limit while the first did not.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_dir_clear
collector_stop
"$(dirname "$0")/gen_values.py" "$ZH_WORK/values.txt" 84 1000 \
  ${ZH_FRAME_TAILS:-0 150 300 $(seq 340 4 380) $(seq 640 2 760)}
