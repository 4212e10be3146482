"""Checks over the JSON lines the collection service wrote, one event a line.

Usage: report_events.py EVENTS_FILE COMMAND [ARGS]
  count                       number of events received
  codes                       event codes in arrival order, one a line
  get N KEY                   parameter KEY of event N (0-based); exit 3 if absent
  has N KEY                   exit 0 when event N has KEY
  keys N                      parameter keys of event N, one a line
"""
import json
import sys


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def main():
    events = load(sys.argv[1])
    cmd, args = sys.argv[2], sys.argv[3:]
    if cmd == "count":
        print(len(events))
    elif cmd == "codes":
        for e in events:
            print(e["event_code"])
    elif cmd in ("get", "has", "keys"):
        n = int(args[0])
        if n >= len(events):
            sys.exit(4)
        params = events[n]["params"]
        if cmd == "keys":
            for k in params:
                print(k)
        elif args[1] not in params:
            sys.exit(3)
        elif cmd == "get":
            print(params[args[1]])
    else:
        sys.exit(f"unknown command {cmd}")


main()
