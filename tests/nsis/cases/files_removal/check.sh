#!/usr/bin/env bash
# What is left of the tree, the restart operations in their order, the log.
set -euo pipefail
. "$ZH_SRC/tests/nsis/lib/check_lib.sh"
t="$ZH_WORK/tree"
present "$t/keep/inner.txt"
present "$t/sub/deeper/locked.bin"
absent "$t/KEEP"
absent "$t/sub/keep"
absent "$t/sub/deeper/keep"
absent "$t/sub/a.txt"
absent "$t/sub/deeper/b.txt"
absent "$t/sub/empty"
absent "$t/c.txt"
# Links out of the tree: their targets are untouched.
present "$ZH_WORK/outside/precious.txt"
present "$ZH_WORK/outside/inner/deep.txt"
present "$ZH_WORK/outside_empty"
present "$ZH_WORK/outside_file.txt"
present "$t/sub/outlink"
present "$t/emptylink"
present "$t/sub/filelink"

# The locked file first, then each directory that holds it, innermost first.
wine "$ZH_BUILD/helpers/f_pending.exe" dump "$(win "$ZH_WORK/pending.txt")"
# On a 64-bit host the list is carried out by the 64-bit system: a 64-bit
# reader must see the same list (HKLM\SYSTEM has one view for both bitnesses).
if [ "$ZH_WINE_ARCH" = win64 ]; then
  . "$ZH_SRC/tests/wine/env.sh" "$ZH_BUILD"
  if [ "$ZH_DLL_ARCH" = amd64 ]; then reader64=$ZH_BUILD/helpers/f_pending.exe; else reader64=$(zh_other_helper f_pending.exe); fi
  wine "$reader64" dump "$(win "$ZH_WORK/pending64.txt")"
else
  cp "$ZH_WORK/pending.txt" "$ZH_WORK/pending64.txt"
fi
wine "$ZH_BUILD/helpers/f_pending.exe" delete
w=$(win "$t")
{
  printf '%s\n\n' "\\??\\$w\\sub\\deeper\\locked.bin" "\\??\\$w\\sub\\deeper" "\\??\\$w\\sub" "\\??\\$w"
  printf '\n'
} >"$ZH_WORK/pending.expected"
cmp -s "$ZH_WORK/pending.txt" "$ZH_WORK/pending.expected" || {
  echo "restart operations differ:"; diff <(cat -A "$ZH_WORK/pending.expected") <(cat -A "$ZH_WORK/pending.txt") || true; fail=1; }
cmp -s "$ZH_WORK/pending64.txt" "$ZH_WORK/pending.expected" || {
  echo "a 64-bit reader sees other restart operations:"; diff <(cat -A "$ZH_WORK/pending.expected") <(cat -A "$ZH_WORK/pending64.txt") || true; fail=1; }

# A run that crosses an hour writes two files.
log="$ZH_WORK/installer.log"
cat "$ZH_LOGDIR"/t_files_removal_2*.log >"$log" 2>/dev/null || true
expect "|error   |"
expect "|RemoveDirectoryRecursively|remove directory path too short: C:"
expect "|RemoveDirectoryRecursively|path is not directory: $(win "$ZH_WORK/plainfile")"
expect "|RemoveDirectoryRecursively|path is not directory: $(win "$ZH_WORK/missing")"
expect "|RemoveDirectoryRecursively|will remove directory: $w"
expect "|RemoveDirectoryRecursively|exclude: keep"
expect "|EnsureRemoveDirectory|removing directory: $w"
expect "|EnsureRemoveDirectory|skip file(directory) because exclude: keep"
expect "|EnsureDeleteFile|delete file successfully: $w\\KEEP"
expect "|EnsureDeleteFile|delete file successfully: $w\\sub\\keep"
expect "|EnsureRemoveDirectory|removing directory: $w\\sub\\deeper\\keep"
expect "|EnsureDeleteFile|file is used[32]: $w\\sub\\deeper\\locked.bin"
expect "|EnsureRemoveDirectory|deleting directory: $w\\sub\\deeper"
expect "|EnsureRemoveDirectory|directory is used[145]: $w\\sub\\deeper"
expect "|EnsureRemoveDirectory|directory is used[145]: $w\\sub"
expect "|EnsureRemoveDirectory|directory is used[145]: $w"
# Wine opens a link's target whatever is asked, so a link cannot be unlinked
# here without touching the target: it is left, and its folder waits for the
# restart. (Windows opens the link itself and removes it at once.)
expect "|EnsureRemoveDirectory|link leads out of the tree, left: $w\\sub\\outlink"
expect "|EnsureRemoveDirectory|link leads out of the tree, left: $w\\sub\\filelink"
expect "|EnsureRemoveDirectory|link leads out of the tree, left: $w\\emptylink"
! grep -qF "remove directory failed" "$log" || { echo "the scheduled removal counts as success"; fail=1; }
grep -q "|error   |.*|EnsureDeleteFile|file is used" "$log" || { echo "file-in-use line not at error level"; fail=1; }
finish
