"""Tells what the demo's three runs did, from what they left behind: the
events the collection service received (its JSON lines), the installer log
and zh_inspect's listings of the report database.

Usage: story.py OUT-DIR   (the folder demo/acts.sh filled)"""
import datetime
import json
import os
import re
import sys
import time

# Fields every event carries: the plug-in's report fields and the client's.
DEFAULTS = ["zarazi_version", "os_ver", "dev_edition", "oversea", "device_id", "sdk_id", "mac",
            "time_stamp", "time_consume"]
PLUGIN = ["target_version", "is_overseas"]
CLIENT = ["A3", "seq", "log_id", "log_version", "event_time", "report_count", "event_code"]
# Fields that differ from event to event by nature; they are not "common".
PER_EVENT = {"time_stamp", "time_consume", "event_time", "seq", "log_id", "report_count",
             "event_code"}
LINE = re.compile(r"^(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3})\|(\w+)\s*\|[^|]*\|[^|]*\|[^|]*\|"
                  r"([^|]*)\|(.*)$")


def load_events(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def log_runs(path):
    """The installer log split into runs: lists of (epoch ms, level, function, message)."""
    runs = []
    if not os.path.exists(path):
        return runs
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            raw = raw.rstrip("\n")
            if raw.startswith("****** new process"):
                runs.append([])
                continue
            m = LINE.match(raw)
            if not m or not runs:
                continue
            stamp = datetime.datetime.strptime(m.group(1), "%Y/%m/%d %H:%M:%S.%f")
            ms = int(time.mktime(stamp.timetuple()) * 1000) + stamp.microsecond // 1000
            runs[-1].append((ms, m.group(2), m.group(3).strip(), m.group(4)))
    return runs


def start_of(event):
    """The run's LogInit time: the event's time stamp minus the time since LogInit."""
    p = event["params"]
    return int(p["time_stamp"]) - int(p["time_consume"])


def own_fields(p):
    return {k: v for k, v in p.items() if k not in DEFAULTS + PLUGIN + CLIENT}


def explain(key, value):
    if value == "":
        return "(empty)"
    if key == "os_ver" and value.isdigit() and int(value) >= 10000000:
        n = int(value) - 10000000
        return f"{value} (Windows {n // 10000}.{n // 100 % 100}, service pack {n % 100})"
    if key == "mac" and value == "":
        return "(empty)"
    return value


def common_fields(events):
    keys = [k for k in DEFAULTS + PLUGIN + CLIENT if k not in PER_EVENT]
    common, varying = {}, set()
    for k in keys:
        values = {e["params"].get(k) for e in events}
        if len(values) == 1 and None not in values:
            common[k] = values.pop()
        elif any(k in e["params"] for e in events):
            varying.add(k)
    return common, varying


def companion_note(runs):
    """Why sdk_id is empty, in the plug-in's own words when its log gives them."""
    for run in runs:
        for _, level, _, msg in run:
            if "companion library" in msg and level == "warning":
                return "the installer log says: " + msg
    return "the companion library rezurade.dll was not there to ask"


def print_common(events, runs):
    common, varying = common_fields(events)
    print("  Fields every event carried (the same in each):")
    notes = {"device_id": "Wine reports no disk serial number",
             "A3": "device id, added by the report client",
             "sdk_id": companion_note(runs)}
    for k, v in common.items():
        note = f"   ({notes[k]})" if k in notes and (v == "" or k == "A3") else ""
        first, *rest = wrap(f"    {k:<15} {explain(k, v)}{note}", 100, 30)
        print(first)
        for line in rest:
            print(line)
    return varying


def wrap(text, width, indent):
    """Breaks a long line at blanks or path separators, never cutting a word out."""
    lines = []
    while len(text) > width:
        cut = max(text.rfind(" ", indent + 1, width), text.rfind("\\", indent + 1, width))
        if cut <= indent:
            cut = width
        lines.append(text[:cut].rstrip())
        text = " " * indent + text[cut:].lstrip(" ")
    lines.append(text)
    return lines


def table(rows):
    """rows: dicts with event, fields, outcome, tries, since."""
    head = ("event", "script's fields, and defaults that differ", "outcome", "report_count",
            "ms since LogInit")
    cells = [head] + [(r["event"], r["fields"], r["outcome"], str(r["tries"]), str(r["since"]))
                      for r in rows]
    widths = [max(len(c[i]) for c in cells) for i in range(len(head))]
    sep = "  +" + "+".join("-" * (w + 2) for w in widths) + "+"
    print(sep)
    for n, c in enumerate(cells):
        print("  | " + " | ".join(c[i].ljust(widths[i]) if i < 3 else c[i].rjust(widths[i])
                                  for i in range(len(c))) + " |")
        if n == 0:
            print(sep)
    print(sep)


def event_row(e, varying, outcome, start):
    p = e["params"]
    fields = dict(own_fields(p))
    for k in sorted(varying):
        if k in p:
            fields[k] = p[k] or "(empty)"
    return {"event": e["event_code"], "fields": " ".join(f"{k}={v}" for k, v in fields.items()),
            "outcome": outcome, "tries": p.get("report_count", "?"),
            "since": int(p["event_time"]) - start}


def timeline(log, events, start, outcome_of):
    """The run's log lines and its events on one time line, in ms since LogInit."""
    items = [(ms - start, 0, f"{level:<7} {msg}", "") for ms, level, _, msg in log]
    items += [(int(e["params"]["event_time"]) - start, 1, "", f"{e['event_code']} {outcome_of(e)}")
              for e in events]
    items.sort(key=lambda i: (i[0], i[1]))
    width = 72
    print(f"  {'+ms':>6}  {'installer log':<{width}}  event (at its event time)")
    for ms, _, left, right in items:
        # A long log line goes on over further lines: a path is never cut.
        parts = wrap(left, width, 8) if left else [""]
        print(f"  {ms:>6}  {parts[0]:<{width}}  {right}".rstrip())
        for part in parts[1:]:
            print(f"  {'':>6}  {part}".rstrip())


def timings(log, start, wall_ms):
    if not log:
        return
    last = log[-1][0] - start
    sends = []
    for i, (ms, _, _, msg) in enumerate(log):
        if msg.startswith("sending "):
            after = [t for t, _, _, m in log[i + 1:] if m == "sent " + msg[8:]]
            if after:
                sends.append(f"{msg[8:]} {after[0] - ms} ms")
    print(f"  The plug-in's own work, LogInit to the last log line: {last} ms"
          " (the installer log's time stamps).")
    if sends:
        print("  Each send, from the script's 'sending' line to its 'sent' line (the 10 ms"
              " pause and the wait for delivery included):\n    " + ", ".join(sends))
    if wall_ms is not None:
        print(f"  The whole run as the shell saw it, Wine's start-up included: {wall_ms} ms.")


def read(path):
    return open(path, encoding="utf-8").read() if os.path.exists(path) else ""


def wall(out, n):
    text = read(os.path.join(out, f"run{n}.ms")).strip()
    return int(text) if text.isdigit() else None


def indented(text):
    for line in text.rstrip("\n").split("\n"):
        print("    " + line)


def main(out):
    runs = log_runs(os.path.join(out, "installer.log"))
    ev1 = load_events(os.path.join(out, "events1.jsonl"))
    ev3 = load_events(os.path.join(out, "events3.jsonl"))
    log = lambda n: runs[n - 1] if len(runs) >= n else []

    # Run 3 delivered run 2's events too: those are the ones made before run 3's
    # installer log began (an event's own time, not its time fields, which a
    # plug-in event may carry over from an earlier send).
    run3_begin = log(3)[0][0] if log(3) else None
    ev2 = sorted((e for e in ev3
                  if run3_begin is not None and int(e["params"]["event_time"]) < run3_begin),
                 key=lambda e: int(e["params"]["event_time"]))
    ev3_own = [e for e in ev3 if e not in ev2]
    run2_start = (log(2)[0][0] if log(2) else start_of(ev2[0])) if ev2 else None

    print("\n== Act 1: the service is up")
    if not ev1:
        print("  (no events received)")
    else:
        varying = print_common(ev1 + ev3, runs)
        print()
        table([event_row(e, varying, "delivered", start_of(ev1[0])) for e in ev1])
        print("\n  Run 1 on one time line:")
        timeline(log(1), ev1, start_of(ev1[0]), lambda e: "-> delivered")
        timings(log(1), start_of(ev1[0]), wall(out, 1))

    print("\n== Act 2: the service is down for run 2, up again for run 3")
    if log(2):
        start2 = run2_start if run2_start is not None else log(2)[0][0]
        print("  Run 2 on one time line (nothing listens on the collection port):")
        timeline(log(2), ev2, start2, lambda e: "-> not delivered, waits in the database")
        timings(log(2), start2, wall(out, 2))
    print("\n  zh_inspect after run 2 (the database, opened read-only):")
    indented(read(os.path.join(out, "inspect2.txt")) or "(no output)")
    print("  (\"attempts this run\" is the row's count in the last run of the report client;"
          " it starts\n   at 0 each time, so a row the last send of a run did not get to shows 0."
          " The event\n   itself carries report_count, its attempts when it was last stored:"
          " the tables show that.)")
    rows = sorted(f for f in os.listdir(out) if re.fullmatch(r"inspect2_row\d+\.txt", f))
    if rows:
        first = read(os.path.join(out, rows[0])).rstrip("\n").split("\n")
        print(f"\n  zh_inspect --params: {first[0]}")
        for line in first[1:]:
            if line.split(" = ")[0] in ("channel", "step", "result", "report_count",
                                         "time_consume", "zarazi_version"):
                print("    " + line)
        print("    ...")
    print("\n  Run 3 with the service up: its own events, and run 2's that waited:")
    if ev3:
        varying = common_fields(ev1 + ev3)[1]
        table([event_row(e, varying, "waited, delivered by run 3", run2_start) for e in ev2] +
              [event_row(e, varying, "delivered", start_of(ev3_own[0])) for e in ev3_own])
        if ev3_own:
            print("\n  Run 3 on one time line:")
            timeline(log(3), ev3_own, start_of(ev3_own[0]), lambda e: "-> delivered")
            print("  (run 2's events went out with run 3's first send: every start of the"
                  " report client loads the waiting rows, their attempts reset to 0)")
            timings(log(3), start_of(ev3_own[0]), wall(out, 3))
    else:
        print("  (no events received)")
    print("\n  zh_inspect after run 3:")
    indented(read(os.path.join(out, "inspect3.txt")) or "(no output)")

    print("\n== Act 3: a morning of installs, and the install funnel")
    print("  Seven more runs: 4 and 10 go through; 5 stops at the copy (/FAIL=copy); 6 and 7")
    print("  run offline (7 also stops at the copy), so their events arrive late, with run 8;")
    print("  9 ends before its last step (/FAIL=finish). The service kept every event once in")
    print("  its store (events.db); over all ten runs, zh_collector funnel says:")
    print()
    indented(read(os.path.join(out, "funnel.txt")) or "(no output)")


main(sys.argv[1])
