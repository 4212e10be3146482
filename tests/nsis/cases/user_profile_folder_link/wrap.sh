#!/usr/bin/env bash
# No network: the event stays where it would be stored.
set -euo pipefail
. "$(dirname "$0")/env_pf.sh"
exec unshare -n "$@"
