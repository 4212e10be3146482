#!/usr/bin/env bash
# The first run: the report namespace, with /etc/resolv.conf and /etc/hosts
# replaced in a mount namespace of the installer's own.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/report_lib.sh"
. "$(dirname "$0")/env.sh"
report_ns_up
silent_dns_start
rc=0
nsenter --net="$ZH_REPORT_NS" unshare --mount --propagation private bash -c '
  mount --bind "$ZH_WORK/resolv.conf" /etc/resolv.conf
  mount --bind "$ZH_WORK/hosts.silent" /etc/hosts
  exec "$@"' bash "$@" || rc=$?
silent_dns_stop
exit $rc
