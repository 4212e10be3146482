#!/usr/bin/env bash
# Each namesake left running is logged with the path of its file.
set -euo pipefail
logdir=$("$ZH_SRC/tests/signing/trust_prefix.sh" "$ZH_BUILD")
log=$(ls -t "$logdir"/t_proc_kill_publisher_*.log | head -1)
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
work=$(echo "Z:$ZH_WORK" | tr '/' '\\' | sed 's/\\/\\\\/g')
for kind in other untrusted unsigned tampered; do
  grep -qE "\|error   \|.*\|KillProcessByName\|same name pkp_sleeper\.exe process, path: $work\\\\$kind\\\\pkp_sleeper\.exe$" "$log" ||
    { echo "log lacks the path of the $kind namesake"; fail=1; }
done
! grep -q 'process, path: .*\\publisher\\' "$log" || { echo "the publisher's program was refused"; fail=1; }
finish
