#!/usr/bin/env python3
"""Swaps two names again and again, the way an attacker flips a folder
between the user's own and a link to somewhere else.

flip.py <name> <other-name> <link-target> <go-file> <ready-file> <stop-file> <count-file>
Waits for the go file (at most a minute), re-points the link at <name> to
<link-target>, then swaps the two names atomically until the stop file
appears (at most two minutes in all), and writes how many swaps went
through. At the end the link is at <name> and the real folder at
<other-name> again."""
import ctypes
import os
import sys
import time

name, other, target, go, ready, stop, count_file = sys.argv[1:8]
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2


def swap():
    if libc.renameat2(AT_FDCWD, name.encode(), AT_FDCWD, other.encode(), RENAME_EXCHANGE) != 0:
        raise OSError(ctypes.get_errno(), "renameat2")


start = time.monotonic()
while not os.path.exists(go) and time.monotonic() - start < 60:
    time.sleep(0.05)
os.symlink(target, name + ".new")
os.replace(name + ".new", name)
open(ready, "w").close()
swaps = 0
while not os.path.exists(stop) and time.monotonic() - start < 120:
    swap()
    swaps += 1
if os.path.islink(other):
    swap()
with open(count_file, "w") as out:
    out.write(f"{swaps}\n")
