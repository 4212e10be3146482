#!/usr/bin/env bash
# Runs a command in a private network namespace (only a loopback of its own,
# so port 8081 there is free whatever the machine runs) with a Wine prefix
# and wineserver of its own: processes, named objects and the registry of
# other tests are out of sight. Tests that use it share the lock
# wineprefix-docs (ZH_PRIVATE_PREFIX picks another prefix folder).
# Usage: private_wine.sh BUILD-DIR COMMAND [ARGS...]
set -euo pipefail
build=$(cd "$1" && pwd); shift
if [ -z "${ZH_PRIVATE_WINE:-}" ]; then
  exec env ZH_PRIVATE_WINE=1 unshare -n "$0" "$build" "$@"
fi
ip link set lo up
export ZH_WINEPREFIX="${ZH_PRIVATE_PREFIX:-$build/wineprefix-docs}"
. "$(dirname "$0")/../wine/env.sh" "$build"
zh_ensure_prefix
wineserver -p || true  # one already running serves as well
trap 'wineserver -k 2>/dev/null || true' EXIT
"$@"
