#!/usr/bin/env bash
# The demo's three runs, inside a private network namespace with a Wine
# prefix of its own (scripts/demo.sh starts it through private_wine.sh):
#   act 1: the service is up; the run delivers its events;
#   act 2: the service is down for one run (its events wait in the database,
#          as zh_inspect shows), and up for the next, which delivers them;
#   act 3: a morning of installs: runs that stop at a step, runs offline whose
#          events arrive late with a later run; then the install funnel over
#          every event the service kept (its store, events.db).
# Usage: acts.sh OUT-DIR INSTALLER COLLECTOR INSPECTOR
set -euo pipefail
out=$1 exe=$2 collector=$3 inspect=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/wine/env.sh" "$ZH_BUILD"
appdata=$(zh_wine_appdata)
logdir="$appdata/Ruzavor/ZaraziPrivate/Global/Logs"
upgrade="$appdata/Ruzavor/ZaraziPrivate/Global/Upgrade"
rm -rf "$logdir" "$upgrade" "$appdata/../Local/ZaraziDemo"
# One network adapter for the "mac" field: the namespace has only a loopback.
ip link add zh0 address 02:5a:52:5a:00:01 type veth peer name zh1
ip addr add 10.200.0.1/24 dev zh0
ip link set zh0 up
ip link set zh1 up
rm -f "$out"/events*.jsonl "$out"/inspect*.txt "$out"/run*.ms "$out"/events.db* "$out"/funnel*

collector_pid=
start_collector() { # start_collector EVENTS-FILE
  rm -f "$out/collector.port"
  "$collector" --out "$1" --store "$out/events.db" --quiet --port-file "$out/collector.port" >"$out/collector.log" 2>&1 &
  collector_pid=$!
  for _ in $(seq 100); do [ -s "$out/collector.port" ] && return 0; sleep 0.05; done
  cat "$out/collector.log"; echo "the collector did not start"; exit 1
}
stop_collector() {
  [ -n "$collector_pid" ] || return 0
  kill "$collector_pid" 2>/dev/null || true
  wait "$collector_pid" 2>/dev/null || true
  collector_pid=
}
trap stop_collector EXIT
run() { # run N [ARGS...]: one silent run; its wall time (Wine's start-up included) in runN.ms
  local t0 n=$1; shift
  # Runs of one machine that start within a second are one run to the
  # funnel (its events' start times differ by a few ms): keep them apart.
  sleep 1
  t0=$(date +%s%N)
  wine "$exe" /S "$@" || true  # a run stopped at a step ends with its own code
  echo $(( ($(date +%s%N) - t0) / 1000000 )) >"$out/run$n.ms"
}
db() { ls "$upgrade"/sv_*_05.db 2>/dev/null | head -1; }

start_collector "$out/events1.jsonl"
run 1
stop_collector

run 2 # nothing listens on the collection port in this namespace
"$inspect" "$(db)" >"$out/inspect2.txt" || true
for id in $(awk '$1 ~ /^[0-9]+$/ && $2 !~ /^rows?$/ {print $1}' "$out/inspect2.txt"); do
  "$inspect" --params "$id" "$(db)" | sed -n '/^parameters of row/,$p' >"$out/inspect2_row$id.txt"
done

start_collector "$out/events3.jsonl"
run 3
stop_collector
"$inspect" "$(db)" >"$out/inspect3.txt" || true
cat "$logdir"/demo_installer_*.log >"$out/installer.log"

# Act 3: seven more runs on this machine, each its own installer run.
start_collector "$out/events4.jsonl"
run 4
run 5 /FAIL=copy
stop_collector
run 6              # offline: its events wait
run 7 /FAIL=copy   # offline, and stopped at the copy
start_collector "$out/events4.jsonl"
run 8              # delivers run 6's and 7's events, late
run 9 /FAIL=finish
run 10
stop_collector
steps=install_start,install_finish,plugin_loaded
"$collector" funnel --store "$out/events.db" --steps "$steps" >"$out/funnel.txt" 2>&1 || true
"$collector" funnel --store "$out/events.db" --steps "$steps" --json >"$out/funnel.json" 2>&1 || true
