#!/usr/bin/env bash
# A drive of its own with content, a folder outside reached by a link, and a
# plain tree.
set -euo pipefail
mkdir -p "$ZH_WORK/drive/sub" "$ZH_WORK/outside/inner" "$ZH_WORK/plain/a"
echo root >"$ZH_WORK/drive/root.txt"
echo sub >"$ZH_WORK/drive/sub/sub.txt"
echo precious >"$ZH_WORK/outside/precious.txt"
echo precious >"$ZH_WORK/outside/inner/deep.txt"
echo a >"$ZH_WORK/plain/a/a.txt"
ln -s "$ZH_WORK/outside" "$ZH_WORK/toplink"
rm -f "$WINEPREFIX/dosdevices/r:"
ln -s "$ZH_WORK/drive" "$WINEPREFIX/dosdevices/r:"
