#!/usr/bin/env bash
# Keeps one wineserver (and one idle Wine process) alive for a whole test run,
# so that each Wine test does not pay a cold start-up.
# Usage: server.sh start|stop [build-dir]
set -u
. "$(dirname "$0")/env.sh" "${2:-}"
pidfile="$WINEPREFIX.idle.pid"
case "$1" in
  start)
    zh_ensure_prefix
    wineserver -p </dev/null >/dev/null 2>&1
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then exit 0; fi
    setsid nohup wine "$ZH_BUILD/helpers/idle.exe" </dev/null >/dev/null 2>&1 &
    echo $! >"$pidfile"
    ;;
  stop)
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
    # Collection services that a crashed test program left behind: their
    # files live in this prefix.
    pkill -f "zh_collector .*$WINEPREFIX/" 2>/dev/null || true
    rm -f "$pidfile"
    wineserver -k 2>/dev/null || true
    ;;
  *) echo "usage: $0 start|stop [build-dir]" >&2; exit 2 ;;
esac
