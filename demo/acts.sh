#!/usr/bin/env bash
# The demo's three runs, inside a private network namespace with a Wine
# prefix of its own (scripts/demo.sh starts it through private_wine.sh):
#   act 1: the service is up; the run delivers its events;
#   act 2: the service is down for one run (its events wait in the database,
#          as zh_inspect shows), and up for the next, which delivers them.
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
rm -f "$out"/events*.jsonl "$out"/inspect*.txt "$out"/run*.ms

collector_pid=
start_collector() { # start_collector EVENTS-FILE
  rm -f "$out/collector.port"
  "$collector" --out "$1" --quiet --port-file "$out/collector.port" >"$out/collector.log" 2>&1 &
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
run() { # run N: one silent run; its wall time (Wine's start-up included) in runN.ms
  local t0
  t0=$(date +%s%N)
  wine "$exe" /S
  echo $(( ($(date +%s%N) - t0) / 1000000 )) >"$out/run$1.ms"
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
