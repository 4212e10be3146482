#!/usr/bin/env bash
# The installer runs in the report tests' own network namespace and prefix,
# with the loader traced: the trace shows whether the host could free the
# plug-in before the process ended.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
report_ns_up
WINEDEBUG=+module exec nsenter --net="$ZH_REPORT_NS" "$@"
