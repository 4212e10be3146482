#!/usr/bin/env bash
# A tree with nested directories, an excluded top-level member and its
# namesakes, links that lead out of the tree, and no restart operations yet.
set -euo pipefail
t="$ZH_WORK/tree"
mkdir -p "$t/keep" "$t/sub/deeper/keep" "$t/sub/empty" "$t/emptytree" "$ZH_WORK/outside/inner" "$ZH_WORK/outside_empty"
echo kept >"$t/keep/inner.txt"
echo other-case >"$t/KEEP"
echo depth >"$t/sub/keep"
echo a >"$t/sub/a.txt"
echo b >"$t/sub/deeper/b.txt"
echo c >"$t/c.txt"
echo held >"$t/sub/deeper/locked.bin"
echo precious >"$ZH_WORK/outside/precious.txt"
echo precious >"$ZH_WORK/outside/inner/deep.txt"
ln -s "$ZH_WORK/outside" "$t/sub/outlink"
ln -s "$ZH_WORK/outside_empty" "$t/emptylink"
# Wine lists a file link as a plain file, and deleting it by name deletes
# its target.
echo precious >"$ZH_WORK/outside_file.txt"
ln -s "$ZH_WORK/outside_file.txt" "$t/sub/filelink"
echo file >"$ZH_WORK/plainfile"
wine "$ZH_BUILD/helpers/f_pending.exe" delete
