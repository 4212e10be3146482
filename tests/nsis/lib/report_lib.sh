# Sourced by the report acceptance scripts: the native collection service on
# 127.0.0.1:8081 (every such test holds the lock collector-8081), the report
# directory of the Wine user, and small readers of what the service received.
# The collector: $ZH_NATIVE_COLLECTOR, else the build's cache entry of that
# name, else the one scripts/test.sh builds.
_zh_cached=$(sed -n 's/^ZH_NATIVE_COLLECTOR:[A-Z]*=//p' "$ZH_BUILD/CMakeCache.txt" 2>/dev/null || true)
ZH_COLLECTOR=${ZH_NATIVE_COLLECTOR:-${_zh_cached:-$ZH_SRC/build/native/tools/collector/zh_collector}}
ZH_UPGRADE="$ZH_APPDATA/Ruzavor/ZaraziPrivate/Global/Upgrade"
# One collector per prefix at a time; a run that failed before its check
# leaves its pid here and the next test ends that collector.
ZH_COLLECTOR_PID="$ZH_BUILD/nsis/collector-8081.pid"
ZH_EVENTS="$ZH_WORK/events.jsonl"

collector_stop() {
  if [ -f "$ZH_COLLECTOR_PID" ]; then
    local pid
    pid=$(cat "$ZH_COLLECTOR_PID")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$ZH_COLLECTOR_PID"
  fi
}

# collector_start [collector options...]: listens on 127.0.0.1:8081 and
# appends the events it receives to $ZH_EVENTS. It ends itself after 5
# minutes should nobody stop it.
collector_start() {
  collector_stop
  [ -x "$ZH_COLLECTOR" ] || { echo "no collector at $ZH_COLLECTOR (set ZH_NATIVE_COLLECTOR)"; return 1; }
  local portfile="$ZH_WORK/collector.port"
  rm -f "$portfile"
  setsid timeout 300 "$ZH_COLLECTOR" --listen 127.0.0.1:8081 --out "$ZH_EVENTS" --quiet \
    --port-file "$portfile" "$@" >"$ZH_WORK/collector.log" 2>&1 </dev/null &
  echo $! >"$ZH_COLLECTOR_PID"
  for _ in $(seq 100); do
    [ -s "$portfile" ] && return 0
    kill -0 "$(cat "$ZH_COLLECTOR_PID")" 2>/dev/null || break
    sleep 0.05
  done
  echo "collector did not start:"; cat "$ZH_WORK/collector.log"; return 1
}

# Every report test starts from an empty report directory.
report_dir_clear() { rm -rf "$ZH_UPGRADE"; }

# The installer log of this test (newest hourly file).
installer_log() { ls -t "$ZH_LOGDIR"/t_"$1"_*.log 2>/dev/null | head -1; }

# events.py <command>: queries over the received JSON lines.
events() { python3 "$ZH_SRC/tests/nsis/lib/report_events.py" "$ZH_EVENTS" "$@"; }
