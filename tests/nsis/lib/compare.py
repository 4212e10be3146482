#!/usr/bin/env python3
"""Compares recorded observations with the expected ones, line by line.

An expected line is either "label=value" (exact) or "label~regex" (the value
must match the regex in full). Lines starting with "#" are comments."""
import re
import sys


def parse_expected(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            m = re.match(r"^([^=~]+)([=~])(.*)$", line)
            if not m:
                sys.exit(f"{path}:{n}: not 'label=value' or 'label~regex': {line}")
            out.append((m.group(1), m.group(2), m.group(3), n))
    return out


def main():
    expected = parse_expected(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        actual = [l.rstrip("\n") for l in f if l.strip()]
    failures = []
    for i, (label, op, want, n) in enumerate(expected):
        got = actual[i] if i < len(actual) else None
        if got is None:
            failures.append(f"line {n}: expected {label}{op}{want}, but nothing more was recorded")
            continue
        glabel, _, gvalue = got.partition("=")
        ok = glabel == label and (gvalue == want if op == "=" else re.fullmatch(want, gvalue, re.S))
        if not ok:
            failures.append(f"line {n}: expected {label}{op}{want!r}\n          got      {got!r}")
    for extra in actual[len(expected):]:
        failures.append(f"unexpected extra observation: {extra!r}")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"{len(expected)} observations as expected")


main()
