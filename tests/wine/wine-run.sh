#!/usr/bin/env bash
# Runs a Windows program in the test prefix: wine-run.sh program.exe [args...]
# Its output goes through a file: Wine services that the program happens to
# start (and any service it spawns) would otherwise inherit the caller's pipe
# and keep ctest waiting for an end of output that never comes.
. "$(dirname "$0")/env.sh" ""
zh_ensure_prefix
out=$(mktemp "${TMPDIR:-/tmp}/zh-wine-run.XXXXXX")
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
exit $rc
