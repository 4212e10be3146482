#!/usr/bin/env bash
# Records the installer's writes, each with the file it went to and its bytes
# whole; its standard output is /dev/null, a character device like a console.
exec strace -f -qq -y -xx -s 1000000 -e trace=write,writev -o "$ZH_WORK/syscalls.txt" "$@" >/dev/null
