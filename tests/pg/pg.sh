#!/usr/bin/env bash
# A throw-away PostgreSQL server for tests and benchmarks: Debian's server
# binaries, a cluster in a folder of its own, run as an unprivileged user
# (nobody when started as root, which the server refuses to run as), on a
# free port of the loopback.
#   tests/pg/pg.sh start DIR   makes DIR (it must not exist yet) and starts the
#                              server; prints its address, postgresql://...
#   tests/pg/pg.sh stop DIR    stops it (fast: sessions are ended) and keeps DIR
#   tests/pg/pg.sh kill DIR    stops it at once (immediate: as if it crashed)
#   tests/pg/pg.sh resume DIR  starts it again on the same port (after kill or
#                              stop)
#   tests/pg/pg.sh url DIR     prints the address again
#   tests/pg/pg.sh psql DIR ARGS...  runs psql on it
#   tests/pg/pg.sh run CMD ARGS...   runs CMD with ZH_PG_URL set to a server
#                              started for it in a temporary folder, stopped
#                              and removed afterwards whatever CMD does
# DIR/port holds the port. Callers remove DIR themselves (after stop).
set -euo pipefail
cmd=${1:?start, stop, kill, resume, url, psql or run}
dir=${2:?folder or command}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "pg.sh: no PostgreSQL server binaries under /usr/lib/postgresql" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
url() { echo "postgresql://zh@127.0.0.1:$(cat "$dir/port")/zh"; }
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
start_server() {
  # -w: returns once the server takes connections.
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $(cat "$dir/port") -k $dir -c listen_addresses=127.0.0.1" start >/dev/null
}

if [ "$cmd" = run ]; then
  shift
  tmp=$(mktemp -d /tmp/zh-pg-XXXXXX)
  chmod 755 "$tmp"
  trap '"$0" stop "$tmp/server"; rm -rf "$tmp"' EXIT
  ZH_PG_URL=$("$0" start "$tmp/server")
  export ZH_PG_URL
  status=0
  "$@" || status=$?
  exit $status
fi

case $cmd in
start)
  [ ! -e "$dir" ] || { echo "pg.sh: $dir exists" >&2; exit 1; }
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [ "$(id -u)" = 0 ] && chown nobody "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U zh --auth=trust -E UTF8 --no-locale \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  # Durable as in production (fsync and synchronous_commit stay on); small.
  cat >>"$dir/data/postgresql.conf" <<CONF
max_connections = 60
shared_buffers = 32MB
CONF
  for attempt in 1 2 3; do
    free_port >"$dir/port"
    if start_server; then
      as_owner "$bin/psql" -q -h 127.0.0.1 -p "$(cat "$dir/port")" -U zh -d postgres \
        -c "CREATE DATABASE zh" >/dev/null
      url
      exit 0
    fi
  done
  cat "$dir/server.log" >&2
  exit 1
  ;;
stop)
  [ -d "$dir/data" ] || exit 0
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  ;;
kill) as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null ;;
resume) start_server ;;
url) url ;;
psql)
  shift 2
  "$bin/psql" -X -q -h 127.0.0.1 -p "$(cat "$dir/port")" -U zh -d zh "$@"
  ;;
*) echo "pg.sh: unknown command $cmd" >&2; exit 2 ;;
esac
