#!/usr/bin/env bash
set -euo pipefail
. "$(dirname "$0")/env_root.sh"
exec "$@"
