#!/usr/bin/env python3
"""Writes the values the frame-limit installer reads, one a line: the number
of full parameters N, the length of the pad parameter, then N + 2 lines of 1,000 letters and digits that
compression can hardly shrink (a fixed seed, so every run sends the same
text), then the tail lengths to send, one a line.
Usage: gen_values.py OUT N PAD LENGTH..."""
import random
import sys

rng = random.Random(20261225)
alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
with open(sys.argv[1], "w", newline="\r\n") as out:
    full = int(sys.argv[2])
    out.write(f"{full}\n{sys.argv[3]}\n")
    for _ in range(full + 2):
        out.write("".join(rng.choice(alphabet) for _ in range(1000)) + "\n")
    for length in sys.argv[4:]:
        out.write(length + "\n")
