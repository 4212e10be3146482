#!/usr/bin/env bash
# Restart-operation lists for each case, in f_pending's text form: every line
# break stands for a terminator.
set -euo pipefail
cd "$ZH_WORK"
# Deletion pairs; one of them mentions the fragment.
printf '%s\n\n' '\??\C:\Zarazi\App\a.dll' '\??\C:\Other\b.dll' '\??\C:\Zarazi\App\c.dll' >one.in; printf '\n' >>one.in
printf '%s\n\n' '\??\C:\Other\b.dll' >one.want; printf '\n' >>one.want
# Only the letter case differs: untouched, even its surplus terminators.
printf '%s\n\n\n\n\n' '\??\C:\ZARAZI\APP\a.dll' >case.in
cp case.in case.want
# Everything mentions it: an empty list remains.
printf '%s\n\n' '\??\C:\Zarazi\App\a.dll' '\??\C:\Zarazi\App\b.dll' >all.in; printf '\n' >>all.in
printf '\n' >all.want
# Rename pairs: source only, destination only, both; one unrelated rename.
{
  printf '%s\n' '\??\C:\Zarazi\App\old.exe' '!\??\C:\Elsewhere\new.exe'
  printf '%s\n' '\??\C:\Elsewhere\old.exe' '!\??\C:\Zarazi\App\new.exe'
  printf '%s\n' '\??\C:\Zarazi\App\x.tmp' '!\??\C:\Zarazi\App\x.dll'
  printf '%s\n' '\??\C:\Keep\from.txt' '!\??\C:\Keep\to.txt'
  printf '\n'
} >rename.in
printf '%s\n' '\??\C:\Keep\from.txt' '!\??\C:\Keep\to.txt' >rename.want; printf '\n' >>rename.want
wine "$ZH_BUILD/helpers/f_pending.exe" delete
