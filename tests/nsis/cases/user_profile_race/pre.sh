#!/usr/bin/env bash
# A plain profile folder with no profile in it, and a protected folder with a
# profile of its own, reached through the link that check.sh exchanges with
# the plain folder.
set -euo pipefail
. "$(dirname "$0")/env_race.sh"
zh_ensure_prefix
rm -rf "$RACE_RUZAVOR" "$ZH_WORK/aside" "$PROTECTED"
mkdir -p "$RACE_DIR" "$PROTECTED" "$ZH_WORK/aside"
printf "%s\r\n" "$PRECIOUS" >"$ZH_WORK/protected.ref"
cp "$ZH_WORK/protected.ref" "$PROTECTED/GlobalMgr.db"
ln -s "$PROTECTED" "$RACE_ASIDE"
