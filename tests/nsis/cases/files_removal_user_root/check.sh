#!/usr/bin/env bash
# The machine folder the link led to keeps its files; the roaming folder is
# put back for later runs.
set -uo pipefail
. "$(dirname "$0")/env_root.sh"
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
present "$ROOT_VICTIM/App/precious.txt"
present "$ROOT_VICTIM/App/deep/deep.txt"
rm -f "$ROOT_ROAMING"
mv "$ROOT_ROAMING.real" "$ROOT_ROAMING"
rm -rf "$ROOT_VICTIM"
finish
