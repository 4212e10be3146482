# Sourced by the report acceptance scripts (pre.sh, wrap.sh, check.sh): the
# native collection service on 127.0.0.1:8081, the report directory of the
# Wine user, and small readers of what the service received.
#
# The plug-in's collection port is a build setting (8081), so these tests do
# not assume it is free on the machine: they run in a network namespace of
# their own, kept in a file under /run while a case's steps run, where only
# our collector listens. A socket belongs to the wineserver that creates it,
# so the installers run in that namespace with a Wine prefix and wineserver of
# their own (wineprefix-report; the cases share the lock collector-8081).
# The collector: $ZH_NATIVE_COLLECTOR, else the build's cache entry of that
# name, else the one scripts/test.sh builds.
_zh_cached=$(sed -n 's/^ZH_NATIVE_COLLECTOR:[A-Z]*=//p' "$ZH_BUILD/CMakeCache.txt" 2>/dev/null || true)
ZH_COLLECTOR=${ZH_NATIVE_COLLECTOR:-${_zh_cached:-$ZH_SRC/build/native/tools/collector/zh_collector}}
export ZH_WINEPREFIX="$ZH_BUILD/wineprefix-report"
. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
ZH_APPDATA=$(zh_wine_appdata)
ZH_LOGDIR="$ZH_APPDATA/Ruzavor/ZaraziPrivate/Global/Logs"
ZH_UPGRADE="$ZH_APPDATA/Ruzavor/ZaraziPrivate/Global/Upgrade"
ZH_REPORT_NS=/run/zh-netns/$(printf %s "$ZH_BUILD" | md5sum | cut -c1-12)-report

# in_ns COMMAND...: runs it in the report namespace.
in_ns() { nsenter --net="$ZH_REPORT_NS" "$@"; }

# Creates the namespace (a loopback, and one adapter so the "mac" field has
# something to report), the prefix and its wineserver; does nothing when they
# are up.
report_ns_up() {
  mkdir -p "$(dirname "$ZH_REPORT_NS")"
  if ! nsenter --net="$ZH_REPORT_NS" true 2>/dev/null; then
    rm -f "$ZH_REPORT_NS"; touch "$ZH_REPORT_NS"
    unshare --net="$ZH_REPORT_NS" sh -c 'ip link set lo up &&
      ip link add zh0 address 02:5a:48:52:00:01 type veth peer name zh1 &&
      ip addr add 10.200.1.1/24 dev zh0 && ip link set zh0 up && ip link set zh1 up' || return 1
  fi
  in_ns bash -c '. "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD" && zh_ensure_prefix && { wineserver -p || true; }' \
    </dev/null >/dev/null 2>&1
}

# Ends the wineserver and drops the namespace (check.sh, at its end).
report_ns_down() {
  collector_stop
  nsenter --net="$ZH_REPORT_NS" true 2>/dev/null || return 0
  in_ns wineserver -k 2>/dev/null || true
  umount "$ZH_REPORT_NS" 2>/dev/null || true
  rm -f "$ZH_REPORT_NS"
}

ZH_COLLECTOR_PID="$ZH_BUILD/nsis/collector-8081.pid"
ZH_EVENTS="$ZH_WORK/events.jsonl"

# stop_pid_file FILE: ends the process FILE names (waiting up to 5 s) and
# removes FILE; nothing when there is no FILE.
stop_pid_file() {
  if [ -f "$1" ]; then
    local pid
    pid=$(cat "$1")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$1"
  fi
}

collector_stop() { stop_pid_file "$ZH_COLLECTOR_PID"; }

# collector_start [collector options...]: listens on 127.0.0.1:8081 in the
# namespace and appends the events it receives to $ZH_EVENTS. It ends itself
# after 5 minutes should nobody stop it.
collector_start() {
  collector_stop
  report_ns_up || { echo "cannot set up the report namespace"; return 1; }
  [ -x "$ZH_COLLECTOR" ] || { echo "no collector at $ZH_COLLECTOR (set ZH_NATIVE_COLLECTOR)"; return 1; }
  local portfile="$ZH_WORK/collector.port"
  rm -f "$portfile"
  setsid nsenter --net="$ZH_REPORT_NS" timeout 300 "$ZH_COLLECTOR" --listen 127.0.0.1:8081 --out "$ZH_EVENTS" --quiet \
    --port-file "$portfile" "$@" >"$ZH_WORK/collector.log" 2>&1 </dev/null &
  echo $! >"$ZH_COLLECTOR_PID"
  for _ in $(seq 100); do
    [ -s "$portfile" ] && return 0
    kill -0 "$(cat "$ZH_COLLECTOR_PID")" 2>/dev/null || break
    sleep 0.05
  done
  echo "collector did not start:"; cat "$ZH_WORK/collector.log"; return 1
}

# Every report test starts from an empty report directory and no old log.
report_dir_clear() {
  rm -rf "$ZH_UPGRADE"
  rm -f "$ZH_LOGDIR/t_$(basename "$ZH_WORK")_"*.log
}

# The installer log of this test (newest hourly file).
installer_log() { ls -t "$ZH_LOGDIR"/t_"$1"_*.log 2>/dev/null | head -1; }

# events.py <command>: queries over the received JSON lines.
events() { python3 "$ZH_SRC/tests/nsis/lib/report_events.py" "$ZH_EVENTS" "$@"; }

# report_check_begin: the start of a report case's check.sh: the service
# stopped, the namespace dropped when the check ends, the shared checks loaded.
report_check_begin() {
  collector_stop
  trap report_ns_down EXIT
  . "$ZH_SRC/tests/nsis/lib/check_lib.sh"
}
