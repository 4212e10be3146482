#!/usr/bin/env python3
"""The collector's store end to end, with the real report client (zh_report_run:
its own SQLite queue, its retries) sending to real collectors, the store
made unavailable in the ways it is in production, then brought back.

Usage: store_cases.py --collector CMD --report-run PATH [--pg PG_SH] CASE...
CMD may be a command line ("wine .../zh_collector.exe"). Cases:
  sqlite_basic      one collector on an SQLite file; a captured request sent
                    again (to the collector, then to one started again on the
                    same file) is refused as a duplicate
  faults_with_store --store beside --out and each fault mode: stored exactly
                    when the answer counts the event as delivered
  sqlite_locked     another process holds the file's write lock while clients
                    send (answers -1), then lets go
  collector_killed  the collector is killed (SIGKILL) during a burst and
                    started again on the same port
  disk_full         the SQLite file on a small file system that fills up
                    while clients send, then gets room (root only: a tmpfs in
                    a mount namespace of its own; skipped otherwise)
  pg_shared         three collectors on one PostgreSQL server, clients spread
                    over them, a captured request sent to each
  pg_restarted      the PostgreSQL server stopped at once (as if killed) during
                    a burst and started again two seconds later
Each case prints events sent / stored once / duplicates refused / lost /
stored twice, and fails unless every event arrived exactly once. An event
the store could not take stays in its client's queue; the clients are run
once more afterwards (an installer's next run) and must end with none left.
"""
import argparse
import json
import os
import shlex
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

# The request capture the collector checks use too.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "faults"))
import wire_capture  # noqa: E402

ap = argparse.ArgumentParser()
ap.add_argument("--collector", required=True)
ap.add_argument("--report-run", required=True)
ap.add_argument("--pg", default=str(Path(__file__).resolve().parent.parent / "pg" / "pg.sh"))
ap.add_argument("cases", nargs="+")
args = ap.parse_args()
collector_cmd = shlex.split(args.collector)
report_run = args.report_run
failures = []


def check(what, ok, detail=""):
    print(f"  {'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail and not ok else ""),
          flush=True)
    if not ok:
        failures.append(what)
    return ok


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Collector:
    def __init__(self, work, store, port=0, name="c", extra=()):
        self.work, self.store, self.name, self.extra = work, store, name, list(extra)
        self.port = port
        self.start()

    def start(self):
        port_file = self.work / f"{self.name}.port"
        port_file.unlink(missing_ok=True)
        self.err = open(self.work / f"{self.name}.err", "ab")
        for _ in range(200):  # a killed one's port may take a moment to be free
            self.proc = subprocess.Popen(
                collector_cmd + ["--listen", f"127.0.0.1:{self.port}", "--store", self.store,
                                 "--quiet", "--port-file", str(port_file)] + self.extra,
                stdout=subprocess.DEVNULL, stderr=self.err)
            for _ in range(3000):  # Wine takes a while to start
                if port_file.exists() or self.proc.poll() is not None:
                    break
                time.sleep(0.01)
            if port_file.exists():
                self.port = int(port_file.read_text())
                return
            time.sleep(0.05)
        raise SystemExit(f"collector {self.name} does not start: "
                         f"{(self.work / (self.name + '.err')).read_text()}")

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.kill()


class Clients:
    """Simulated installers: each a report directory of its own and a device
    id ("A3") of its own; event "n" runs 0..N-1 per device."""

    def __init__(self, work, count, events):
        self.work, self.events = work, events
        self.machines = [f"m{i:03d}" for i in range(count)]
        for m in self.machines:
            (work / "clients" / m).mkdir(parents=True)

    def run(self, ports, events=None, until_empty=False, stop_wait=1000):
        """One run of every client at once; client i sends to ports[i % len]."""
        procs = []
        for i, m in enumerate(self.machines):
            cmd = [report_run, "--data-dir", str(self.work / "clients" / m) + "/",
                   "--port", str(ports[i % len(ports)]), "--machine", m,
                   "--events", str(self.events if events is None else events),
                   "--stop-wait", str(stop_wait)]
            if until_empty:
                cmd.append("--until-empty")
            procs.append(subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                          text=True))
        left = 0
        for p in procs:
            out, _ = p.communicate(timeout=120)
            for line in out.splitlines():
                if line.startswith("rows left:"):
                    left += max(0, int(line.split(":")[1]))
        return left

    def waiting(self):
        """Rows still in the clients' own queues."""
        n = 0
        for m in self.machines:
            for db in (self.work / "clients" / m).glob("*.db"):
                with sqlite3.connect(f"file:{db}?mode=ro", uri=True) as c:
                    n += c.execute("SELECT COUNT(*) FROM dovaze_events").fetchone()[0]
        return n

    def sent(self):
        return len(self.machines) * self.events


def capture_request(work):
    """One real request of the report client, as bytes on the wire."""
    (work / "capture").mkdir()
    return wire_capture.capture_request(report_run, work / "capture", "--machine", "captured")


def send(port, request):
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(request)
        s.shutdown(socket.SHUT_WR)
        s.settimeout(10)
        try:
            while s.recv(65536):
                pass
        except (socket.timeout, ConnectionResetError):
            pass


class SqliteView:
    def __init__(self, path):
        self.path = path

    def rows(self):
        with sqlite3.connect(f"file:{self.path}?mode=ro", uri=True, timeout=10) as c:
            return c.execute("SELECT machine, json_extract(params, '$.n') FROM events").fetchall()

    def counts(self):
        with sqlite3.connect(f"file:{self.path}?mode=ro", uri=True, timeout=10) as c:
            return dict(c.execute("SELECT name, value FROM ingest_counts").fetchall())


class PgView:
    def __init__(self, pg_dir):
        self.pg_dir = pg_dir

    def psql(self, sql):
        out = subprocess.run([args.pg, "psql", str(self.pg_dir), "-At", "-F", "\t", "-c", sql],
                             capture_output=True, text=True, timeout=60, check=True).stdout
        return [tuple(l.split("\t")) for l in out.splitlines() if l]

    def rows(self):
        return self.psql("SELECT machine, params::json->>'n' FROM events")

    def counts(self):
        return {k: int(v) for k, v in self.psql("SELECT name, value FROM ingest_counts")}


def verify(name, view, clients, extra=None):
    """Every client event stored once; `extra` {machine: events} for others."""
    expected = {m: clients.events for m in clients.machines}
    expected.update(extra or {})
    rows = view.rows()
    seen = {}
    for machine, n in rows:
        seen[(machine, n)] = seen.get((machine, n), 0) + 1
    sent = sum(expected.values())
    once = sum(1 for (m, n), k in seen.items() if m in expected and k >= 1)
    twice = sum(k - 1 for k in seen.values() if k > 1)
    lost = sum(1 for m, count in expected.items() for n in range(count)
               if (m, str(n)) not in seen and (m, None) not in seen)
    stray = len(rows) - sum(seen.get((m, str(n)), 0) for m, c in expected.items() for n in range(c))
    counts = view.counts()
    print(f"  {name}: sent {sent} / stored once {once} / duplicates refused "
          f"{counts.get('duplicates')} / lost {lost} / stored twice {twice}", flush=True)
    check(f"{name}: every event stored, none twice", lost == 0 and twice == 0 and once == sent,
          f"lost {lost}, twice {twice}, once {once} of {sent}")
    check(f"{name}: nothing stored that was not sent", stray == 0 or extra is None, f"{stray}")
    check(f"{name}: the store's count of stored events matches its rows",
          counts.get("stored") == len(rows), f"{counts.get('stored')} vs {len(rows)} rows")
    left = clients.waiting()
    check(f"{name}: no client has an event left", left == 0, f"{left} rows")
    return counts


def deliver_rest(clients, ports):
    """The installers' next run: what the store refused goes now."""
    return clients.run(ports, events=0, until_empty=True)


def case_sqlite_basic(work):
    db = str(work / "events.db")
    c = Collector(work, db)
    clients = Clients(work, 4, 50)
    clients.run([c.port], until_empty=True)
    request = capture_request(work)
    for _ in range(3):
        send(c.port, request)
    c.stop()
    c = Collector(work, db)  # the same file, opened again
    send(c.port, request)
    c.stop()
    counts = verify("sqlite_basic", SqliteView(db), clients, {"captured": 1})
    check("sqlite_basic: the request sent four times is stored once, three copies refused "
          "(one by a collector started again)", counts.get("duplicates") == 3,
          f"{counts.get('duplicates')}")


def case_faults_with_store(work):
    """--store beside --out and a fault mode: an event is stored exactly when
    the answer counts it as delivered, and the JSON lines are as without a
    store."""
    request = capture_request(work)
    table = [  # options, stored, a JSON line written
        ([], 1, True),
        (["--fault", "close"], 1, True),
        (["--fault", "garbage"], 1, True),
        (["--fault", "trickle", "--trickle-ms", "300", "--trickle-gap-ms", "1"], 1, True),
        (["--fault", "flood", "--flood-mb", "1", "--flood-ms", "1000"], 1, True),
        (["--fault", "refuse"], 0, True),
        (["--fault", "hang", "--hang-ms", "100"], 0, True),
        (["--fault", "drop"], 0, False),
        (["--fault", "stall", "--hang-ms", "100"], 0, False),
    ]
    for n, (options, stored, line) in enumerate(table):
        db, out = work / f"f{n}.db", work / f"f{n}.jsonl"
        c = Collector(work, str(db), name=f"f{n}", extra=["--out", str(out)] + options)
        send(c.port, request)
        c.stop()
        rows = len(SqliteView(str(db)).rows())
        lines = [json.loads(l) for l in out.read_text().splitlines()] if out.exists() else []
        name = " ".join(options[:2]) or "no fault"
        check(f"faults_with_store: {name}: {stored} stored", rows == stored, f"{rows} rows")
        check(f"faults_with_store: {name}: JSON line {'written' if line else 'none'}, taken "
              f"{bool(stored)}", len(lines) == int(line) and
              all(l["taken"] == bool(stored) for l in lines), f"{lines}")


def case_sqlite_locked(work):
    db = str(work / "events.db")
    c = Collector(work, db)
    clients = Clients(work, 6, 40)
    # Another writer keeps the lock far longer than the store waits for it.
    locker = sqlite3.connect(db, timeout=10, isolation_level=None)
    locker.execute("BEGIN IMMEDIATE")
    clients.run([c.port], stop_wait=500)
    waiting = clients.waiting()
    check("sqlite_locked: the clients keep what was refused while the file was locked",
          waiting == clients.sent(), f"{waiting} of {clients.sent()} waiting")
    locker.execute("ROLLBACK")
    locker.close()
    deliver_rest(clients, [c.port])
    c.stop()
    verify("sqlite_locked", SqliteView(db), clients)


def case_collector_killed(work):
    db = str(work / "events.db")
    c = Collector(work, db)
    clients = Clients(work, 8, 400)
    view = SqliteView(db)
    burst = threading.Thread(target=lambda: clients.run([c.port], until_empty=True))
    burst.start()
    while burst.is_alive():  # kill once the burst is well under way
        if len(view.rows()) >= clients.sent() // 4:
            break
        time.sleep(0.005)
    at_kill = len(view.rows())
    c.kill()
    time.sleep(0.2)
    c.start()  # same file, same port
    burst.join(120)
    deliver_rest(clients, [c.port])
    c.stop()
    check("collector_killed: killed during the burst", 0 < at_kill < clients.sent(),
          f"{at_kill} of {clients.sent()} stored at the kill")
    verify("collector_killed", view, clients)


def case_disk_full(work):
    if os.geteuid() != 0:
        print("  skipped disk_full: mounting a small file system needs root")
        return
    if os.environ.get("ZH_STORE_MOUNT_NS") != "1":
        # Again in a mount namespace of its own, where the small file system
        # is seen by this case alone.
        env = dict(os.environ, ZH_STORE_MOUNT_NS="1")
        r = subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                            __file__, "--collector", args.collector, "--report-run", report_run,
                            "--pg", args.pg, "disk_full"], env=env)
        if r.returncode != 0:
            failures.append("disk_full")
        return
    disk = work / "disk"
    disk.mkdir()
    # Room enough, once the filler is gone, for the write-ahead log to reach
    # its checkpoint size (4 MB) beside the database.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", str(disk)], check=True)
    try:
        db = str(disk / "events.db")
        c = Collector(work, db)
        clients = Clients(work, 6, 200)
        filler = disk / "filler"
        with open(filler, "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 65536)
                    f.flush()
            except OSError:
                pass
        clients.run([c.port], stop_wait=500)
        waiting = clients.waiting()
        check("disk_full: the clients keep what the full disk refused", waiting > 0,
              f"{waiting} of {clients.sent()} waiting")
        filler.unlink()
        deliver_rest(clients, [c.port])
        c.stop()
        verify("disk_full", SqliteView(db), clients)

    finally:
        subprocess.run(["umount", "-l", str(disk)])


def pg_server(work):
    pg_dir = work / "pg"
    url = subprocess.run([args.pg, "start", str(pg_dir)], capture_output=True, text=True,
                         timeout=120)
    if url.returncode != 0:
        raise SystemExit(f"PostgreSQL does not start: {url.stderr}")
    return pg_dir, url.stdout.strip()


def case_pg_shared(work):
    pg_dir, url = pg_server(work)
    try:
        collectors = [Collector(work, url, name=f"c{i}") for i in range(3)]
        ports = [c.port for c in collectors]
        clients = Clients(work, 9, 60)
        clients.run(ports, until_empty=True)
        request = capture_request(work)
        for port in ports + ports:
            send(port, request)
        for c in collectors:
            c.stop()
        counts = verify("pg_shared", PgView(pg_dir), clients, {"captured": 1})
        check("pg_shared: one request sent to each of three collectors twice is stored once",
              counts.get("duplicates") == 5, f"{counts.get('duplicates')} duplicates")
    finally:
        subprocess.run([args.pg, "stop", str(pg_dir)])


def case_pg_restarted(work):
    pg_dir, url = pg_server(work)
    try:
        collectors = [Collector(work, url, name=f"c{i}") for i in range(3)]
        ports = [c.port for c in collectors]
        clients = Clients(work, 9, 300)
        view = PgView(pg_dir)
        # Each run waits in its Stop for what is still on its way; what the
        # store refused stays in its queue for the next run.
        burst = threading.Thread(target=lambda: clients.run(ports, stop_wait=5000))
        burst.start()
        at_stop = 0
        while burst.is_alive():
            at_stop = int(view.psql("SELECT COUNT(*) FROM events")[0][0])
            if at_stop >= clients.sent() // 4:
                break
            time.sleep(0.01)
        subprocess.run([args.pg, "kill", str(pg_dir)], check=True, timeout=60)
        time.sleep(2)
        subprocess.run([args.pg, "resume", str(pg_dir)], check=True, timeout=120)
        burst.join(120)
        deliver_rest(clients, ports)
        for c in collectors:
            c.stop()
        check("pg_restarted: stopped during the burst", 0 < at_stop < clients.sent(),
              f"{at_stop} of {clients.sent()} stored at the stop")
        verify("pg_restarted", view, clients)
    finally:
        subprocess.run([args.pg, "stop", str(pg_dir)])


cases = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}
for name in args.cases:
    if name not in cases:
        raise SystemExit(f"unknown case {name}; cases: {' '.join(cases)}")
    if os.environ.get("ZH_STORE_MOUNT_NS") != "1":
        print(f"{name}:", flush=True)
    work = Path(tempfile.mkdtemp(prefix=f"zh-store-{name}-"))
    os.chmod(work, 0o755)
    try:
        cases[name](work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("all store checks passed")
