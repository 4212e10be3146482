#!/usr/bin/env bash
# The installer runs with the trace on while a debugger listener of the same
# session collects what processes send it.
set -u
heard="$ZH_WORK/debugger.txt"
wine "$ZH_BUILD/helpers/s_debug_listen.exe" "Z:$(echo "$heard" | tr '/' '\\')" &
listener=$!
for _ in $(seq 600); do [ -e "$heard.ready" ] && break; sleep 0.1; done
ZARAZIHELPER_TRACE=1 "$@"
rc=$?
touch "$heard.stop"
wait $listener
exit $rc
