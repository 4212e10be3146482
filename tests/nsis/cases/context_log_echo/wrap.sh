#!/usr/bin/env bash
# Records the installer's writes, each with the file it went to; its
# standard output is /dev/null, a character device like a console.
exec strace -f -qq -y -s 512 -e trace=write,writev -o "$ZH_WORK/syscalls.txt" "$@" >/dev/null
