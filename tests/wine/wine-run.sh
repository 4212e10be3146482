#!/usr/bin/env bash
# Runs a Windows program in the test prefix: wine-run.sh program.exe [args...]
. "$(dirname "$0")/env.sh" ""
zh_ensure_prefix
exec wine "$@"
