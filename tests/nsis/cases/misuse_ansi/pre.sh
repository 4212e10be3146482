#!/usr/bin/env bash
# No old lines: the ANSI run logs under the name its bytes read as.
set -euo pipefail
. "$(dirname "$0")/env.sh"
rm -f "$ZH_LOGDIR/${garbled}_2"*.log
