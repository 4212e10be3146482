#!/usr/bin/env bash
# Runs the installer in this case's prefix with the flipper beside it; the
# installer tells it when to start and stop (files in the work folder).
set -uo pipefail
. "$(dirname "$0")/env.sh"
python3 "$(dirname "$0")/flip.py" "$PINNED" "$PINNED_OTHER" "$ADMIN_RACE" "$ZH_WORK/flip.go" \
  "$ZH_WORK/flip.ready" "$ZH_WORK/flip.stop" "$ZH_WORK/flip.count" &
flipper=$!
"$@"
rc=$?
touch "$ZH_WORK/flip.stop"
wait "$flipper" || { echo "the flipper failed"; rc=1; }
exit "$rc"
