#!/usr/bin/env bash
# Rounds with the exit at times spread over the first sends (the store's
# opening, the uploads and their outcomes, Stop's wait), where the report
# client's threads are inside SQLite and their condition variables: every
# round must end by the exit, with its code, well inside the bound (a hang is
# killed there). Before the client left its objects alone at such an exit,
# one round in ten to twenty hung or crashed; before the module's entry left
# out the C runtime's exit list there, about one in 500 on a loaded machine
# hung, its exiting thread spinning inside free() in the system's heap.
set -uo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
trap report_ns_down EXIT
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
collector_start --fault refuse || exit 1
rounds=${ZH_EXIT_ROUNDS:-60}
# How a round ended: "ok" (with the exit's code), "crashed" (Wine reported an
# unhandled exception: code of the process faulted during the exit), "hung"
# (still running at the bound) or "other" (ended, with another code).
verdict() {  # verdict RC LOG
  if [ "$1" = 7 ]; then echo ok
  elif grep -q 'wine: Unhandled' "$2"; then echo crashed
  elif [ "$1" = 124 ]; then echo hung
  else echo other; fi
}
# A round that hangs or ends with another code is run once more at the same
# moment, and fails the case only when it does not end with the exit's code
# then; each such round is named here, so that it stays visible. Under Wine,
# a process whose threads are being started while it exits can end with the
# code of one of those threads, or its launcher with a fault of its own
# (seen: 0, 1 after "wine client error", 2, 53 and a segmentation fault,
# about once in 150 rounds on a loaded machine, with this plug-in and with one
# whose exit runs none of its code); and the exiting thread can deadlock in
# Wine's own NtTerminateProcess, a signal handler waiting for a lock of the
# server call it interrupted (seen once in about 1,500 rounds, with no frame
# of this plug-in on any thread).
again=0
for i in $(seq 0 $((rounds - 1))); do
  ms=$((i * ${ZH_EXIT_SPAN:-320} / rounds))
  for try in 1 2; do
    log="$ZH_WORK/wine.$i.$try.log"
    in_ns timeout 20 wine "$ZH_WORK/report_exit_midsend.exe" /S "/EXITMS=$ms" >"$log" 2>&1
    rc=$?
    v=$(verdict $rc "$log")
    [ "$v" = hung ] || [ "$v" = other ] || break
    [ $try = 1 ] || break
    again=$((again + 1))
    echo "note: exit after $ms ms: $v (code $rc; wine.$i.1.log); run again"
    tail -3 "$log" | sed 's/^/  wine: /'
  done
  if [ "$v" != ok ]; then
    bad "exit after $ms ms: the installer $v with code $rc, want 7 (124: still running at the bound)"
    tail -15 "$log" | sed 's/^/  wine: /'
  fi
done
echo "rounds run again: $again of $rounds"
finish
