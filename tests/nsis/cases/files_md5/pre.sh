#!/usr/bin/env bash
# Files with known digests; a random one checked against md5sum.
set -euo pipefail
cd "$ZH_WORK"
printf 'abc' >abc.txt
: >empty.bin
head -c 100003 /dev/urandom >random.bin
md5sum random.bin | cut -c1-32 | tr 'a-f' 'A-F' | tr -d '\n' >random.md5
mkdir folder
