#!/usr/bin/env bash
# Standard output is a file the installer reads back itself; every write to
# it is recorded with its bytes whole.
exec strace -f -qq -y -xx -s 1000000 -e trace=write -o "$ZH_WORK/syscalls.txt" "$@" \
  >"$ZH_WORK/stdout.txt"
