#!/usr/bin/env bash
# Only the sends made while the switch was on reached the service.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
collector_stop
trap report_ns_down EXIT
codes=$(events codes | tr '\n' ' ')
[ "$codes" = "hex_on octal_on negative_on " ] || { echo "received: '$codes'"; cat "$ZH_EVENTS"; exit 1; }
# Reporting off never started the client, so it left no log beside the installer.
[ ! -e "$ZH_WORK/dovaze_report.log" ] || { echo "client log beside the installer"; exit 1; }
