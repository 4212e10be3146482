#!/usr/bin/env bash
# The publisher's folder in the user's roaming folder is a link to a folder
# outside the user's folders (on Windows a junction the user made).
set -euo pipefail
. "$(dirname "$0")/env_pf.sh"
zh_ensure_prefix
rm -rf "$PF_PUBLISHER" "$PF_OUT"
mkdir -p "$PF_OUT"
ln -s "$PF_OUT" "$PF_PUBLISHER"
