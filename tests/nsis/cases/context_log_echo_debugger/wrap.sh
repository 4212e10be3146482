#!/usr/bin/env bash
# The installer runs while a debugger listener of the same session collects
# what processes send it; its standard output is /dev/null.
set -u
heard="$ZH_WORK/debugger.txt"
wine "$ZH_BUILD/helpers/s_debug_listen.exe" "Z:$(echo "$heard" | tr '/' '\\')" &
listener=$!
for _ in $(seq 600); do [ -e "$heard.ready" ] && break; sleep 0.1; done
"$@" >/dev/null
rc=$?
touch "$heard.stop"
wait $listener
exit $rc
