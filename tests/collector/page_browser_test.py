#!/usr/bin/env python3
"""The funnel page in a real browser: Debian's Chromium, headless, driven by
chromedriver over W3C WebDriver. A known data set goes into a real SQLite
store; the page must show the numbers `zh_collector funnel --json` prints for
it, follow new events as they arrive, filter the newest events, and show a
hostile event code as text. The page's HTTP bounds are checked over plain
sockets. A screenshot is kept in the output folder (funnel.png).

  page_browser_test.py --collector ZH_COLLECTOR --data ZH_FUNNEL_DATA --out DIR
Exits 77 (skipped) when chromium or chromedriver is not installed.
"""
import argparse
import base64
import json
import math
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import time
import urllib.request

STEPS = "setup_start,setup_download,setup_install,setup_finish"
HOSTILE_CODE = '<script>window.__pwned=1</script><img src=x onerror="window.__pwned=2">'
WAIT_S = 30  # longest wait for anything to appear; never a measured time


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def check(cond, message):
    if not cond:
        fail(message)
    print("ok: " + message, flush=True)


def wait_for(what, probe):
    end = time.monotonic() + WAIT_S
    last = None
    while time.monotonic() < end:
        last = probe()
        if last:
            return last
        time.sleep(0.2)
    fail("gave up waiting for " + what + " (last: %r)" % (last,))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


# The page's wording for numbers, as funnel_report.cpp writes it.
def c_round(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def duration(ms):
    if ms is None:
        return "-"
    if abs(ms) < 1000:
        return "%.0f ms" % ms
    if abs(ms) < 60000:
        return "%.1f s" % (ms / 1000)
    s = c_round(ms / 1000)
    if s < 3600:
        return "%d min %02d s" % (s // 60, s % 60)
    m = c_round(ms / 60000)
    if m < 24 * 60:
        return "%d h %02d min" % (m // 60, m % 60)
    h = c_round(ms / 3600000)
    return "%d d %d h" % (h // 24, h % 24)


def percent(ratio):
    return "-" if ratio is None else "%.1f%%" % (ratio * 100)


def expected_view(data):
    """What the page must show for the funnel's JSON."""
    funnel = data["funnel"]
    view = {
        "bars": ["%d runs \u00b7 %s" % (s["reached"], percent(s["from_first"])) for s in funnel],
        "drops": ["\u25bc %d dropped (%s)" % (s["dropped"],
                                              percent(None if s["from_previous"] is None
                                                      else 1 - s["from_previous"]))
                  for s in funnel[1:]],
        "timing": ["median %s \u00b7 p90 %s" % (duration(s["median_to_next_ms"]),
                                                duration(s["p90_to_next_ms"])) for s in funnel[:-1]],
        "head": ["step", "all runs"] + [b["value"] for b in data["breakdown"]],
        "rows": [],
        "delay": [str(b["count"]) for b in data["lateness"]["delay"]],
        "attempts": [str(b["count"]) for b in data["lateness"]["attempts"]],
        "started": str(funnel[0]["reached"]),
    }
    for k, s in enumerate(funnel):
        row = [s["step"], "%d %s" % (s["reached"], percent(s["from_first"]))]
        for b in data["breakdown"]:
            t = b["funnel"][k]
            row.append("%d %s" % (t["reached"], percent(t["from_first"])))
        view["rows"].append(row)
    return view


SHOWN = """
const texts = sel => Array.from(document.querySelectorAll(sel)).map(e => e.textContent);
return {
  bars: texts('#funnel .bar-label'),
  drops: texts('#funnel .drop'),
  timing: texts('#timing .timing-label'),
  head: texts('#breakdown thead th'),
  rows: Array.from(document.querySelectorAll('#breakdown tbody tr')).map(
      tr => Array.from(tr.children).map(c => c.textContent)),
  delay: texts('#lateness svg.delay .count'),
  attempts: texts('#lateness svg.attempts .count'),
  started: document.querySelector('#kpi-started .v').textContent,
};
"""


class Browser:
    def __init__(self, port, profile):
        self.base = "http://127.0.0.1:%d" % port
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {
                "binary": shutil.which("chromium"),
                "args": ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--window-size=1280,2300",
                         "--user-data-dir=" + profile, "--no-first-run"]}}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=60) as r:
                return json.loads(r.read() or b"{}").get("value")
        except urllib.error.HTTPError as e:
            fail("webdriver %s %s: %s" % (method, path, e.read()[:500]))

    def s(self, method, path, body=None):
        return self.call(method, "/session/%s%s" % (self.session, path), body)

    def go(self, url):
        self.s("POST", "/url", {"url": url})

    def js(self, script, *args):
        return self.s("POST", "/execute/sync", {"script": script, "args": list(args)})

    def find(self, css):
        found = self.s("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def text(self, css):
        return self.s("GET", "/element/%s/text" % self.find(css))

    def type(self, css, keys):
        self.s("POST", "/element/%s/value" % self.find(css), {"text": keys})

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.s("GET", "/screenshot")))

    def close(self):
        self.s("DELETE", "")


def raw_http(port, request, read_all=True):
    s = socket.create_connection(("127.0.0.1", port), timeout=WAIT_S)
    s.sendall(request)
    if not read_all:
        return s
    data = b""
    with s:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return data
            data += chunk


def status_of(answer):
    return int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/1.1 ") else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--collector", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("SKIP: Debian's chromium and chromium-driver are not installed (scripts/deps.sh)")
        return 77

    out = args.out
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    db = os.path.join(out, "events.db")
    subprocess.run([args.data, "--store", db, "--runs", "300", "--seed", "7", "--hostile"],
                   check=True)

    def cli():
        r = subprocess.run([args.collector, "funnel", "--store", db, "--steps", STEPS, "--by",
                            "os_ver", "--json"], check=True, capture_output=True, text=True)
        return json.loads(r.stdout)

    first = cli()
    check(first["funnel"][0]["reached"] > 250 and first["funnel"][-1]["reached"] < 250,
          "the data set has drop-offs (%s)" % [s["reached"] for s in first["funnel"]])
    check(len(first["breakdown"]) >= 5, "several OS versions")
    check(sum(b["count"] for b in first["lateness"]["delay"][4:]) > 20, "late deliveries")

    port_file = os.path.join(out, "page.port")
    procs = []
    try:
        # The page as the running report service serves it, beside its listener...
        procs.append(subprocess.Popen(
            [args.collector, "--listen", "127.0.0.1:0", "--out", os.path.join(out, "events.jsonl"),
             "--quiet", "--store", db, "--steps", STEPS, "--by", "os_ver",
             "--http", "127.0.0.1:0", "--http-port-file", port_file]))
        port = int(wait_for("the page's port", lambda: os.path.exists(port_file) and
                            open(port_file).read().strip()))
        host = b"Host: 127.0.0.1:%d\r\n" % port
        # ...and alone, with no report listener.
        alone_file = os.path.join(out, "alone.port")
        procs.append(subprocess.Popen(
            [args.collector, "serve-page", "--store", db, "--steps", STEPS, "--by", "os_ver",
             "--http", "127.0.0.1:0", "--port-file", alone_file]))
        alone = int(wait_for("serve-page's port", lambda: os.path.exists(alone_file) and
                             open(alone_file).read().strip()))
        got = raw_http(alone, b"GET /api/funnel HTTP/1.1\r\nHost: localhost:%d\r\n\r\n" % alone)
        check(json.loads(got.split(b"\r\n\r\n", 1)[1]) == first,
              "serve-page answers the terminal's JSON too")

        # The page's HTTP bounds, over plain sockets.
        got = raw_http(port, b"GET /api/funnel HTTP/1.1\r\n" + host + b"\r\n")
        body = json.loads(got.split(b"\r\n\r\n", 1)[1])
        check(status_of(got) == 200 and body == first, "/api/funnel is the terminal's JSON")
        check(status_of(raw_http(port, b"POST / HTTP/1.1\r\n" + host + b"\r\n")) == 405,
              "POST is refused")
        check(status_of(raw_http(port, b"GET / HTTP/1.1\r\nHost: rebound.example:%d\r\n\r\n"
                                 % port)) == 421, "a foreign Host name is refused")
        check(status_of(raw_http(port, b"GET / HTTP/1.1\r\n" + host + b"X: " +
                                 b"a" * 9000 + b"\r\n\r\n")) == 431, "an oversized head is refused")
        check(status_of(raw_http(port, b"GET /?window=x HTTP/1.1\r\n" + host + b"\r\n")) == 400,
              "a bad parameter is refused")
        # A head that never ends is answered and closed by the server itself.
        slow = raw_http(port, b"GET / HTTP/1.1\r\n" + host, read_all=False)
        answer = b""
        while True:
            chunk = slow.recv(4096)
            if not chunk:
                break
            answer += chunk
        slow.close()
        check(status_of(answer) == 408, "an unfinished head is cut off by the server")

        driver_port = free_port()
        procs.append(subprocess.Popen(["chromedriver", "--port=%d" % driver_port],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("chromedriver", lambda: _ready(driver_port))
        browser = Browser(driver_port, os.path.join(out, "profile"))
        try:
            browser.go("http://127.0.0.1:%d/" % port)
            wait_for("the funnel bars", lambda: browser.js(
                "return document.querySelectorAll('#funnel .bar-label').length") == 4)
            want = expected_view(first)
            shown = browser.js(SHOWN)
            for key in want:
                check(shown[key] == want[key], "the page's %s match the terminal's: %s"
                      % (key, shown[key] if key != "rows" else shown[key][0]))
            check(browser.text("#kpi-started .v") == want["started"],
                  "the runs started are rendered (WebDriver element text)")

            # Stored text is shown as text, never run.
            check(browser.js("return window.__pwned === undefined"), "no stored script ran")
            codes = browser.js("return Array.from(document.querySelectorAll('#newest td.code'))"
                               ".map(e => e.textContent)")
            check(HOSTILE_CODE in codes, "the hostile event code is shown as text")
            check(browser.js("return document.querySelectorAll('#newest img, #newest script, "
                             "#breakdown i, #newest b').length") == 0,
                  "no stored markup became elements")
            check("<i>os</i>" in shown["head"], "a hostile OS value is a column name, as text")
            browser.screenshot(os.path.join(out, "funnel.png"))

            # More installers report: the page follows without a reload.
            refreshes = int(browser.js("return document.body.dataset.refreshes || '0'"))
            subprocess.run([args.data, "--store", db, "--runs", "60", "--first", "300",
                            "--seed", "7"], check=True)
            second = cli()
            check(second["funnel"][0]["reached"] > first["funnel"][0]["reached"],
                  "the new runs change the terminal's funnel")
            want = expected_view(second)
            wait_for("the page to show the new runs",
                     lambda: browser.js(SHOWN)["bars"] == want["bars"])
            shown = browser.js(SHOWN)
            for key in want:
                check(shown[key] == want[key], "after new events, the page's %s match" % key)
            check(int(browser.js("return document.body.dataset.refreshes")) > refreshes,
                  "the page polled for the update")

            # The newest events' filter, against the store read directly.
            os_value = "6.1.7601"
            con = sqlite3.connect(db)
            expect = [r[0] for r in con.execute(
                "SELECT event_code FROM events WHERE os_ver=? ORDER BY received_ms DESC LIMIT 50",
                (os_value,))]
            con.close()
            browser.type("#f-os", os_value)
            wait_for("the filtered list", lambda: browser.js(
                "return Array.from(document.querySelectorAll('#newest td.os'))"
                ".map(e => e.textContent)") == [os_value] * len(expect))
            got_codes = browser.js("return Array.from(document.querySelectorAll('#newest td.code'))"
                                   ".map(e => e.textContent)")
            check(got_codes == expect, "the filtered newest events are the store's (%d)"
                  % len(expect))
            browser.screenshot(os.path.join(out, "funnel_filtered.png"))
        finally:
            browser.close()
    finally:
        for p in procs:
            p.kill()
            p.wait()
    print("page test passed; screenshot: " + os.path.join(out, "funnel.png"))
    return 0


def _ready(port):
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d/status" % port, timeout=2) as r:
            return json.loads(r.read())["value"]["ready"]
    except OSError:
        return False


if __name__ == "__main__":
    sys.exit(main())
