#!/usr/bin/env python3
"""Flips a folder link between two folders as fast as it can, the way a user
who owns the folder would between a program's check and its start.

flip.py <link> <first> <second> <ready-file> <stop-file> <report-file>
Each flip replaces the link in one step (a new link renamed over it), so the
path through it always leads to one of the two folders. Runs until the stop
file exists, at most two minutes; leaves the link at <first> and writes
"flips=N" to the report file."""
import os
import sys
import time

link, first, second, ready, stop, report = sys.argv[1:7]
staged = link + ".next"
flips = 0
deadline = time.monotonic() + 120
targets = (second, first)
while time.monotonic() < deadline and not os.path.exists(stop):
    for _ in range(200):
        for target in targets:
            try:
                os.remove(staged)
            except FileNotFoundError:
                pass
            os.symlink(target, staged)
            os.replace(staged, link)
            flips += 1
    if flips == 400:
        open(ready, "w").close()
try:
    os.remove(staged)
except FileNotFoundError:
    pass
os.symlink(first, staged)
os.replace(staged, link)
with open(report, "w") as f:
    f.write(f"flips={flips}\n")
