"""Prints the events a collection service received (its JSON lines) for a
reader: one block per event, the event's own parameters apart from the fields
every event carries."""
import datetime
import json
import sys

# Fields the plug-in adds to every general report, and those of the client.
DEFAULTS = ["zarazi_version", "os_ver", "dev_edition", "oversea", "device_id", "sdk_id", "mac",
            "time_stamp", "time_consume"]
PLUGIN = ["target_version", "is_overseas"]
CLIENT = ["A3", "seq", "log_id", "log_version", "event_time", "report_count", "event_code"]


def explain(key, value):
    if value == "":
        return "(empty)"
    if key in ("time_stamp", "event_time") and value.isdigit():
        t = datetime.datetime.fromtimestamp(int(value) / 1000, datetime.timezone.utc)
        return f"{value}  ({t:%Y-%m-%d %H:%M:%S.%f}"[:-3] + " UTC)"
    if key == "time_consume" and value.isdigit():
        return f"{value}  (ms since LogInit)"
    if key == "os_ver" and value.isdigit() and int(value) >= 10000000:
        n = int(value) - 10000000
        return f"{value}  (Windows {n // 10000}.{n // 100 % 100}, service pack {n % 100})"
    return value


def block(title, params, keys):
    shown = [k for k in keys if k in params]
    if not shown:
        return
    print(f"    {title}")
    for k in shown:
        print(f"      {k or '(empty key)':<15} {explain(k, params[k])}")


def main(path):
    try:
        with open(path, encoding="utf-8") as f:
            events = [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        events = []
    if not events:
        print("  (no events received)")
        return
    for n, e in enumerate(events, 1):
        p = e["params"]
        answer = "answered normally" if e["fault"] == "none" else f"fault: {e['fault']}"
        print(f"  #{n} {e['event_code']}   (app key {e['app_key']}, {answer})")
        own = [k for k in p if k not in DEFAULTS + PLUGIN + CLIENT]
        block("set by the script:", p, own)
        block("plug-in report fields:", p, PLUGIN)
        block("default fields:", p, DEFAULTS)
        block("added by the report client:", p, CLIENT)
        print()


main(sys.argv[1])
