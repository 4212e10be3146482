#!/usr/bin/env bash
# The installer runs in the report tests' own network namespace and prefix.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_ns_up
exec nsenter --net="$ZH_REPORT_NS" "$@"
