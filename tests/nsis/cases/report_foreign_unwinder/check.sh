#!/usr/bin/env bash
# The damaged store was set aside and the event waits in a new one.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
trap report_ns_down EXIT
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
db="$ZH_UPGRADE/sv_0ZRZ1DEV2APP3KEY_05.db"
if [ "$ZH_DLL_ARCH" = x86 ]; then
  [ "$(cat "$ZH_WORK/libgcc.txt")" = loaded ] || bad "the installer did not load libgcc's DLL"
fi
[ -f "$db.damaged" ] || bad "the damaged store was not set aside"
rows=$(python3 -c 'import sqlite3,sys; print(" ".join(r[0] for r in sqlite3.connect(sys.argv[1]).execute("select event_code from dovaze_events")))' "$db" 2>&1)
[ "$rows" = after_damage ] || bad "waiting rows: '$rows'"
finish
