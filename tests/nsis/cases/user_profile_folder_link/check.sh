#!/usr/bin/env bash
# Nothing was created in the folder the link leads to.
set -uo pipefail
. "$(dirname "$0")/env_pf.sh"
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
made=$(find "$PF_OUT" -mindepth 1)
[ -z "$made" ] || bad "created through the publisher folder's link: $made"
rm -f "$PF_PUBLISHER"
finish
