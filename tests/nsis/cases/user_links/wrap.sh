#!/usr/bin/env bash
# Runs the installer in this case's prefix, with no network: the events stay
# in the database.
set -euo pipefail
. "$(dirname "$0")/env_links.sh"
exec unshare -n "$@"
