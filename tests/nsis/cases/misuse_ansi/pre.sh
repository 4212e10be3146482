#!/usr/bin/env bash
# The ANSI run's log has a name no one can predict: it is found as the file
# written after this mark.
set -euo pipefail
mkdir -p "$ZH_LOGDIR"
touch "$ZH_WORK/start.mark"
