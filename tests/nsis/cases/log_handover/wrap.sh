#!/usr/bin/env bash
# Records the installer's writes and disk flushes, each with the file it went to.
exec strace -f -qq -y -s 512 -e trace=write,pwrite64,fsync,fdatasync \
  -o "$ZH_WORK/syscalls.txt" "$@"
