#!/usr/bin/env bash
# The user renames their own roaming folder away and puts a link to a machine
# folder in its place (on Windows a junction, which needs no privilege), where
# the publisher keeps machine-wide data of the same relative layout.
set -euo pipefail
. "$(dirname "$0")/env_root.sh"
zh_ensure_prefix
wineserver -k 2>/dev/null || true
if [ ! -L "$ROOT_ROAMING" ]; then
  rm -rf "$ROOT_ROAMING.real"
  mv "$ROOT_ROAMING" "$ROOT_ROAMING.real"
fi
rm -rf "$ROOT_VICTIM"
mkdir -p "$ROOT_VICTIM/App/deep"
echo precious >"$ROOT_VICTIM/App/precious.txt"
echo deep >"$ROOT_VICTIM/App/deep/deep.txt"
ln -sfn "$WINEPREFIX/drive_c/ProgramData" "$ROOT_ROAMING"
