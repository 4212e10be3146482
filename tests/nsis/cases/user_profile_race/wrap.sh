#!/usr/bin/env bash
# Runs the installer in this case's prefix, with no network: the event stays
# in the database.
set -euo pipefail
. "$(dirname "$0")/env_race.sh"
exec unshare -n "$@"
