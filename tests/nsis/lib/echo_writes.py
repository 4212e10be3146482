#!/usr/bin/env python3
"""The installer's writes to one output, read from an strace -xx record.

Usage: echo_writes.py CALLS TARGET OUT
Checks that every write to TARGET (the file strace -y names, e.g. /dev/null)
holds whole installer-log lines, each with the C runtime's text-mode line end,
writes their text in order to OUT, and prints "writes N lines M bytes B
largest L" (L: the most bytes one write held), then for each write "write K
lines N: <message of its first line>". Exits 1 when a write holds part of a
line.
"""
import re
import sys

calls, target, out = sys.argv[1:4]
write = re.compile(r'^\d+ +write\(\d+<([^>]*)>, "((?:\\x[0-9a-f]{2})*)"')


def hexed(text):
    return bytes.fromhex(text.replace("\\x", "")) if text.startswith("\\x") else text.encode()


line = re.compile(rb"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}\|[a-z ]{8}\|[^\r\n]*\r\n$")
writes, lines, text, bad, largest, each = 0, 0, b"", 0, 0, []
for record in open(calls, encoding="utf-8", errors="replace"):
    m = write.match(record)
    if not m or hexed(m.group(1)).decode("utf-8", "replace") != target:
        continue
    data = hexed(m.group(2))
    writes += 1
    parts = data.split(b"\r\n")
    if parts[-1] != b"":
        print(f"write {writes} ends inside a line: ...{data[-60:]!r}")
        bad += 1
    for part in parts[:-1]:
        if not line.match(part + b"\r\n"):
            print(f"write {writes} holds a piece of a line: {part[:80]!r}")
            bad += 1
        lines += 1
    text += data
    first = parts[0].split(b"|", 6)[-1].decode("utf-8", "replace")
    each.append(f"write {writes} lines {len(parts) - 1}: {first}")
    largest = max(largest, len(data))
open(out, "wb").write(text)
print(f"writes {writes} lines {lines} bytes {len(text)} largest {largest}")
print("\n".join(each))
sys.exit(1 if bad else 0)
