#!/usr/bin/env bash
# The installer runs under a debugger that keeps what it sends to the
# debugger output.
set -u
shift # wine
program="Z:$(echo "$1" | tr '/' '\\')"
shift
wine "$ZH_BUILD/helpers/s_debug_attach.exe" "Z:$(echo "$ZH_WORK/debugger.txt" | tr '/' '\\')" \
  "$program" "$@"
