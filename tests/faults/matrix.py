#!/usr/bin/env python3
"""The report path on a broken machine: installer rounds under Wine against
the local collection service, one fault per row, then healthy rounds until
the request store is empty; and a soak of back-to-back installer runs.

Started by scripts/fault-matrix.sh, which builds what it needs first.

  matrix.py [--full] [--rows a,b] [--jobs N]   the matrix (short form by default)
  matrix.py --soak [--runs N]                   the soak

Every row runs in a private network namespace of its own (the DLL reaches the
service at 127.0.0.1:8081) with a Wine prefix of its own slot and an empty
report directory. Each event carries a marker ("fm_mark"); the installer
writes what it reported and how long each SendDataReport blocked, the
service writes what it received as JSON lines, and the service deduplicates
by "log_id": reported, received unique, duplicates and lost follow from
those two files.

Four rows try the machine's limits: a store another process holds 40 s, a
report folder on a disk with 0 to 96 KB free (its own memory file system in
the row's mount namespace), events swept across the frame limit (those
refused at once as too large are counted apart, never as lost), and 6
installers at once with the client log at its rotation size.

A row fails when an event is lost (except where the service never took the
event in and the collection contract still counts it delivered: drop and
service killed; and, in the rows that kill installers at once, an event
whose SendDataReport the kill cut short: those are counted apart as in
flight, only an event whose call completed must never be lost), when one SendDataReport blocks longer than BOUND_MS (4500),
when the store is not empty after the healthy rounds, or when an installer
does not finish. Each row leaves its files (installer results, the events,
the client log) under <build>/faults/<short|full>/<row>/.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import queue
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
from pathlib import Path

# The longest a SendDataReport may hold the installer: the stop wait of
# 1000 ms, plus one receive time-out (3000 ms) of an upload already under way
# when that wait ends (Stop then waits for the pool's uploads to end by their
# own time-outs), plus 500 ms for the cycle's start-up (store opened on the
# worker, threads started, the 10 ms pause).
BOUND_MS = 1000 + 3000 + 500

SRC = Path(__file__).resolve().parents[2]


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- the rows
#
# kind: how the faulty round is made; service: collector options during it;
# delivered: the contract counts the outcome as delivered although the
# service never took the event in (the connection closes without an answer),
# so an event lost there is the contract's, not the client's.

def rows(full):
    trickle_ms = 20000 if full else 8000
    flood = ["--flood-ms", "20000" if full else "8000", "--flood-mb", "256" if full else "64"]
    sends = 3 if full else 1
    repeat = 2 if full else 1
    table = [
        ("refuse", "service answers result -1", "service", ["--fault", "refuse"]),
        ("close", "service closes without answering", "service", ["--fault", "close"]),
        ("garbage", "service answers bytes that do not decode", "service", ["--fault", "garbage"]),
        ("hang", "service keeps the connection, no answer", "service",
         ["--fault", "hang", "--hang-ms", "30000"]),
        ("trickle", f"answer one byte per 250 ms for {trickle_ms // 1000} s", "service",
         ["--fault", "trickle", "--trickle-ms", str(trickle_ms), "--trickle-gap-ms", "250"]),
        ("flood", f"answer, then filler at full speed ({flood[1]} ms, {flood[3]} MiB)", "service",
         ["--fault", "flood"] + flood),
        ("not-listening", "port bound, never accepted (refused)", "service", ["--no-listen"]),
        ("drop", "service resets the connection mid-request", "service", ["--fault", "drop"]),
        ("installer-killed", "installer killed inside SendDataReport", "kill-installer",
         ["--fault", "hang", "--hang-ms", "30000"]),
        ("service-killed", "service killed mid-request", "kill-service",
         ["--fault", "stall", "--hang-ms", "30000"]),
        ("db-damaged", "database overwritten between runs", "damage", ["--fault", "refuse"]),
        ("two-at-once", "2 installers at once, service refusing", "concurrent", ["--fault", "refuse"]),
        ("three-at-once", "3 installers at once, service refusing", "concurrent",
         ["--fault", "refuse"]),
        ("many-killed", f"{'4-8' if full else '4 and 8'} installers at once, 2 of each round killed "
         "inside a send, service refusing", "concurrent-kill", ["--fault", "refuse"]),
    ]
    if full:
        table += [
            ("two-at-once-up", "2 installers at once, service up", "concurrent", []),
            ("three-at-once-up", "3 installers at once, service up", "concurrent", []),
        ]
    table += limit_rows(full)
    out = []
    for name, label, kind, service in table:
        # many-killed: one round per count of installers at once.
        crowds = [4, 5, 6, 7, 8] if full else [4, 8]
        out.append({
            "name": name, "label": label, "kind": kind, "service": service,
            "sends": sends if kind != "concurrent" else sends + 1, "repeat": repeat,
            "installers": 3 if name.startswith("three") else 2 if name.startswith("two") else
                          6 if name.startswith("six") else 1,
            "delivered": name in ("drop", "service-killed"),
            "cap": 6 if full else 3,
            "timeout": 180 if full else 60,  # one installer run, then it is killed
        })
        if kind == "concurrent-kill":
            out[-1].update({"sends": 4 if full else 3, "repeat": len(crowds), "crowds": crowds,
                            "kills": 2})
    for r in out:
        r.update(LIMIT_SETTINGS.get(r["kind"], lambda full: {})(full))
    return out


# The machine's limits: a store another process holds, a disk with almost no
# room, events at the frame limit, the client log rotated by one of several
# installers at once.
def limit_rows(full):
    free = "/".join(map(str, disk_free_kb(full)))
    extra = []
    if full:
        # An event that finds neither room nor a service has nowhere to
        # wait: the lost column counts those, the row fails on what else
        # goes wrong (a crash, a stored row not delivered once room is back).
        extra = [("small-disk-refusing", f"report folder's disk with {free} KB free, service "
                  "refusing; then room again (lost: events with nowhere to wait)", "small-disk",
                  ["--fault", "refuse"])]
    return [
        ("busy-store", f"another process holds the store {BUSY_HOLD_S} s, service up", "busy-store", []),
        ("small-disk", f"report folder's disk with {free} KB free, service up; then room again",
         "small-disk", []),
    ] + extra + [
        ("frame-limit", "events at and just over the frame limit, service refusing", "frame-limit",
         ["--fault", "refuse"]),
        ("six-rotate-log", "6 installers at once rotating the client log, service refusing",
         "log-rotation", ["--fault", "refuse"]),
    ]


BUSY_HOLD_S = 40


def disk_free_kb(full):
    return [0, 8, 16, 24, 32, 48, 64, 96] if full else [0, 16, 64, 96]


# Tail lengths of the frame-limit events: with 84 values of 1,000 bytes and
# one more, a tail near 350 bytes takes the longest build to the bound, near
# 690 the first build to the frame limit.
def frame_tails(full):
    step = 2 if full else 8
    return [0, 100] + list(range(200, 360, step)) + list(range(640, 760, step))


LIMIT_SETTINGS = {
    "busy-store": lambda full: {"sends": 30 if full else 12, "timeout": 240},
    "small-disk": lambda full: {"sends": 2, "free_kb": disk_free_kb(full)},
    "frame-limit": lambda full: {"sends": len(frame_tails(full)), "tails": frame_tails(full),
                                 "timeout": 240},
    "log-rotation": lambda full: {"sends": 3},
}


# ---------------------------------------------------------------- one row

def winpath(path):
    return "Z:" + str(path).replace("/", "\\")


class Installer:
    """One installer process and what it wrote."""

    def __init__(self, row, mark, sends):
        self.mark = mark
        self.out = row.work / f"{mark}.txt"
        self.started = time.monotonic()
        self.peak_kb = 0
        self.killed = False
        # A temporary folder of its own (round.nsi says why).
        self.argv = ["wine", str(row.exe), "/S", f"/MARK={mark}", f"/SENDS={sends}",
                     f"/OUT={winpath(self.out)}",
                     f"/TEMP={winpath(row.work / ('tmp-' + mark))}"] + row.extra_args
        self.row = row
        self.launch()

    def launch(self):
        with open(self.row.work / "wine.log", "ab") as wine_log:
            self.proc = subprocess.Popen(
                self.argv, cwd=self.row.work, env=self.row.env, stdout=wine_log,
                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def never_began(self):
        """Ended with an error before the script's first line: the host itself
        failed to start (seen under Wine with several installers starting at
        once), before any plug-in call."""
        if self.killed or self.proc.returncode == 0:
            return False
        try:
            return not self.out.read_text(errors="replace").strip()
        except OSError:
            return True

    def sample(self):
        try:
            for line in open(f"/proc/{self.proc.pid}/status"):
                if line.startswith("VmHWM:"):
                    self.peak_kb = max(self.peak_kb, int(line.split()[1]))
        except OSError:
            pass

    def kill(self):
        self.killed = True
        self.proc.kill()

    def results(self):
        """(reported marks, {mark: blocked ms}, finished)"""
        reported, blocked, freq, done = [], {}, 0, False
        try:
            text = self.out.read_text(errors="replace")
        except OSError:
            text = ""
        for line in text.splitlines():
            f = line.split()
            if f[:1] == ["frequency"]:
                freq = int(f[1])
            elif f[:1] == ["reported"]:
                reported.append(f[1])
            elif f[:1] == ["blocked"] and freq:
                blocked[f[1]] = int(f[2]) * 1000.0 / freq
            elif f[:1] == ["done"]:
                done = True
        return reported, blocked, done


class Row:
    def __init__(self, spec, prefix, work, exe, collector, app_key):
        self.spec = spec
        self.work = Path(work)
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)
        self.exe = self.work / "round.exe"
        shutil.copy(exe, self.exe)
        self.collector = collector
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEARCH="win32",
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        for k in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(k, None)
        user = os.environ.get("USER") or subprocess.run(
            ["id", "-un"], capture_output=True, text=True).stdout.strip()
        self.upgrade = (Path(prefix) / "drive_c/users" / user /
                        "AppData/Roaming/Ruzavor/ZaraziPrivate/Global/Upgrade")
        self.db = self.upgrade / f"sv_{app_key}_05.db"
        shutil.rmtree(self.upgrade, ignore_errors=True)
        self.events = self.work / "events.jsonl"
        self.service_proc = None
        self.installers = []
        self.notes = []
        self.recoveries = []
        self.db_max = 0
        self.log_max = 0
        self.extra_args = []
        self.refused = set()
        self.failures = []
        self.more_events = []

    # -- the service
    def service(self, options):
        self.stop_service()
        port_file = self.work / "collector.port"
        port_file.unlink(missing_ok=True)
        self.collector_log = self.work / "collector.log"
        # What this service notes starts here (the log is the row's).
        self.collector_log_from = self.collector_log.stat().st_size if self.collector_log.exists() else 0
        with open(self.collector_log, "ab") as err:
            self.service_proc = subprocess.Popen(
                [str(self.collector), "--listen", "127.0.0.1:8081", "--out", str(self.events),
                 "--quiet", "--port-file", str(port_file)] + options,
                stdout=subprocess.DEVNULL, stderr=err, stdin=subprocess.DEVNULL)
        for _ in range(200):
            if port_file.exists() or self.service_proc.poll() is not None:
                break
            time.sleep(0.02)
        if not port_file.exists():
            raise RuntimeError("collector did not start: " + self.collector_log.read_text())

    def stop_service(self):
        if self.service_proc and self.service_proc.poll() is None:
            self.service_proc.terminate()
            self.service_proc.wait()
        self.service_proc = None

    # -- installers
    def start(self, mark, sends):
        run = Installer(self, mark, sends)
        self.installers.append(run)
        return run

    def wait(self, runs, tick=None):
        self.wait_all(runs, tick)
        # An installer that never began says nothing about the report path:
        # it runs once more, and the note says so.
        again = [r for r in runs if r.never_began()]
        for r in again:
            self.notes.append(f"{r.mark} exited with {r.proc.returncode} before its first line: run again")
            r.launch()
        if again:
            self.wait_all(again, tick)
        for r in runs:
            if not r.killed and r.proc.returncode != 0:
                self.notes.append(f"{r.mark} exited with {r.proc.returncode}")
        self.measure_files()

    def wait_all(self, runs, tick=None):
        timeout = self.spec["timeout"]
        end = time.monotonic() + timeout
        while any(r.proc.poll() is None for r in runs):
            for r in runs:
                r.sample()
            if tick:
                tick()
            if time.monotonic() > end:
                for r in runs:
                    if r.proc.poll() is None:
                        self.notes.append(f"{r.mark} still running after {timeout} s: killed")
                        r.kill()
            # A row that acts inside a send looks often: a send with the
            # service refusing lasts little more than its 10 ms pause.
            time.sleep(0.005 if tick else 0.05)
        for r in runs:
            r.proc.wait()

    def round(self, mark, sends, count=1):
        runs = [self.start(f"{mark}{'abcdef'[i] if count > 1 else ''}", sends) for i in range(count)]
        self.wait(runs)
        return runs

    def measure_files(self):
        size = lambda p: p.stat().st_size if p.exists() else 0
        self.db_max = max(self.db_max, size(self.db) + size(Path(str(self.db) + "-journal")))
        for folder in (self.upgrade, self.work):
            log_path = folder / "dovaze_report.log"
            self.log_max = max(self.log_max, size(log_path) + size(Path(str(log_path) + ".bak")))

    def keep_client_log(self):
        # The report directory is the slot's: keep the row's client log.
        for name in ("dovaze_report.log", "dovaze_report.log.bak"):
            if (self.upgrade / name).exists():
                shutil.copy(self.upgrade / name, self.work / name)

    # -- the store
    def store_rows(self):
        """Rows in the store; 0 when there is no file; None when unreadable."""
        if not self.db.exists():
            return 0
        try:
            con = sqlite3.connect(str(self.db), timeout=5)
            try:
                return con.execute("SELECT COUNT(*) FROM dovaze_events").fetchone()[0]
            finally:
                con.close()
        except sqlite3.Error:
            return None

    def recover(self):
        """Healthy rounds until the store is empty, at most `cap`."""
        self.service([])
        left = self.store_rows()
        n = 0
        while left != 0 and n < self.spec["cap"]:
            n += 1
            self.round(f"h{len(self.recoveries) + 1}.{n}", 1)
            left = self.store_rows()
        self.stop_service()
        self.recoveries.append(n if left == 0 else None)
        if left != 0:
            self.notes.append(
                f"store {'unreadable' if left is None else f'holds {left} rows'} after {n} healthy rounds")

    # -- the faulty rounds
    def faulty(self, rep):
        s = self.spec
        kind = s["kind"]
        mark = f"f{rep}"
        if kind == "service":
            self.service(s["service"])
            self.round(mark, s["sends"])
        elif kind == "concurrent":
            self.service(s["service"])
            self.round(mark, s["sends"], s["installers"])
        elif kind == "damage":
            self.service([])
            self.round(f"d{rep}", 1)
            self.stop_service()
            Path(str(self.db) + "-journal").unlink(missing_ok=True)
            self.db.write_bytes(b"this file is not a database any more\n" * 256)
            self.service(s["service"])
            self.round(mark, s["sends"])
        elif kind == "kill-installer":
            self.service(s["service"])
            run = self.start(mark, s["sends"])
            # The first send's upload runs while the transport runs, so it
            # waits a whole receive time-out on the hanging service: a window
            # the kill cannot miss (a later send may be tried only as Stop
            # begins, with its short time-outs).
            target = f"{mark}-1"
            seen = {"done": False}

            def tick():
                # Kill once the service holds that event's request: its row
                # is in the store, the upload hangs, SendDataReport is waiting.
                if not seen["done"] and self.events.exists() and \
                        f'"fm_mark":"{target}"' in self.events.read_text(errors="replace"):
                    seen["done"] = True
                    run.kill()
                    self.notes.append(f"{run.mark} killed {time.monotonic() - run.started:.1f} s "
                                      f"after it started, inside the send of {target}")
            self.wait([run], tick)
            if not run.killed:
                self.notes.append("the installer ended before its request reached the service")
        elif kind in LIMIT_KINDS:
            LIMIT_KINDS[kind](self, rep, mark)
        elif kind == "concurrent-kill":
            self.service(s["service"])
            count = s["crowds"][rep - 1]
            runs = [self.start(f"{mark}{chr(ord('a') + i)}", s["sends"]) for i in range(count)]
            # The last ones are killed, each inside another of its sends (the
            # second, the third, ...; or a later one, should the polling miss
            # that one): its "reported" line is written and its "blocked" line
            # is not yet.
            victims = {r: 2 + i % (s["sends"] - 1) for i, r in enumerate(runs[-s["kills"]:])}

            def tick():
                for r, send in list(victims.items()):
                    if r.proc.poll() is not None:
                        del victims[r]
                        self.notes.append(f"{r.mark} ended before its send {send} could be cut")
                        continue
                    try:
                        lines = r.out.read_text(errors="replace").splitlines()
                    except OSError:
                        continue
                    last = lines[-1].split() if lines else []
                    if last[:1] == ["reported"] and int(last[1].rsplit("-", 1)[1]) >= send:
                        r.kill()
                        del victims[r]
            self.wait(runs, tick)
        elif kind == "kill-service":
            self.service(s["service"])
            run = self.start(mark, s["sends"])
            seen = {"done": False}

            def tick():
                noted = self.collector_log.read_bytes()[self.collector_log_from:]
                if not seen["done"] and b"stalled" in noted:
                    seen["done"] = True
                    self.service_proc.kill()
                    self.service_proc.wait()
                    self.notes.append(f"service killed {time.monotonic() - run.started:.1f} s "
                                      f"after {run.mark} started, holding its request half read")
            self.wait([run], tick)
            if not seen["done"]:
                self.notes.append("the service never saw a request to stall")
        self.stop_service()

    def run(self):
        begun = time.monotonic()
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        try:
            for rep in range(1, self.spec["repeat"] + 1):
                self.faulty(rep)
                self.recover()
        finally:
            self.keep_client_log()
            self.stop_service()
            for r in self.installers:
                if r.proc.poll() is None:
                    r.kill()
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL)
        result = self.count()
        result["seconds"] = round(time.monotonic() - begun, 1)
        return result

    def count(self):
        reported, blocked, unfinished, inflight = [], {}, [], []
        for r in self.installers:
            rep, blk, done = r.results()
            reported += rep
            blocked.update(blk)
            # Reported, and its SendDataReport never returned: the installer
            # was killed inside the call.
            inflight += [m for m in rep if m not in blk and r.killed]
            if not done and not r.killed:
                unfinished.append(r.mark)
        # Only what the service kept counts as received: a refused or
        # unanswered request asks the client to send the event again.
        seen = collections.defaultdict(set)
        lines = attempts = 0
        text = ""
        for path in [self.events] + self.more_events:
            try:
                text += path.read_text(errors="replace")
            except OSError:
                pass
        for line in text.splitlines():
            if not line.strip():
                continue
            event = json.loads(line)
            params = event.get("params", {})
            if "fm_mark" not in params:
                continue
            attempts += 1
            if event.get("taken", True):
                lines += 1
                seen[params["fm_mark"]].add(params.get("log_id", ""))
        unique = sum(len(ids) for ids in seen.values())
        lost = [m for m in reported if m not in seen and m not in self.refused]
        # Completed: its SendDataReport returned; in flight: the installer
        # was killed inside it.
        lost_inflight = [m for m in lost if m not in blocked]
        stray = [m for m in seen if m not in reported]
        s = self.spec
        recovered = [r for r in self.recoveries if r is not None]
        res = {
            "name": s["name"], "label": s["label"], "delivered": s["delivered"],
            "reported": len(reported), "seen": attempts, "unique": unique, "duplicates": lines - unique,
            "lost": len(lost) - len(lost_inflight), "lost_inflight": len(lost_inflight),
            "lost_marks": lost, "refused": len(self.refused),
            "recover": None if len(recovered) < len(self.recoveries) else max(recovered, default=0),
            "cap": s["cap"],
            "max_block_ms": round(max(blocked.values(), default=0.0)),
            "peak_kb": max((r.peak_kb for r in self.installers), default=0),
            "db_max": self.db_max, "log_max": self.log_max,
            "notes": self.notes + ([f"unreported events received: {stray}"] if stray else []) +
                     ([f"installers that did not finish: {unfinished}"] if unfinished else []),
        }
        reasons = []
        if res["lost"] and not s["delivered"] and s["name"] != "small-disk-refusing":
            reasons.append(f"{res['lost']} completed lost")
        if res["max_block_ms"] > BOUND_MS:
            reasons.append(f"blocked {res['max_block_ms']} ms > {BOUND_MS}")
        if res["recover"] is None:
            reasons.append(f"store not empty after {s['cap']} healthy rounds")
        if stray or unfinished or any("exited" in n or "still running" in n or "never" in n
                                      or "ended before" in n for n in self.notes):
            reasons.append("see notes")
        reasons += self.failures
        res["reasons"] = reasons
        res["ok"] = not reasons
        return res


# ---------------------------------------------------------------- the limit rows

HOLD_SCRIPT = r"""
import sqlite3, sys, time
con = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
con.execute("BEGIN EXCLUSIVE")
open(sys.argv[3], "w").close()
time.sleep(float(sys.argv[2]))
con.execute("COMMIT")
con.close()
"""


def client_log_text(row):
    try:
        return (row.upgrade / "dovaze_report.log").read_text(errors="replace")
    except OSError:
        return ""


def busy_store_round(row, rep, mark):
    """A healthy round makes the store; then another process holds it with a
    write lock for BUSY_HOLD_S while one installer sends, the service up."""
    row.service([])
    row.round(f"b{rep}", 1)
    ready = row.work / "hold.ready"
    ready.unlink(missing_ok=True)
    before = client_log_text(row).count("database is locked")
    holder = subprocess.Popen([sys.executable, "-c", HOLD_SCRIPT, str(row.db), str(BUSY_HOLD_S),
                               str(ready)], stdin=subprocess.DEVNULL)
    for _ in range(200):
        if ready.exists() or holder.poll() is not None:
            break
        time.sleep(0.05)
    if not ready.exists():
        row.failures.append("the holder never took the store")
    held_from = time.monotonic()
    row.service(row.spec["service"])
    run = row.round(mark, row.spec["sends"])[0]
    holder.wait(timeout=BUSY_HOLD_S + 60)
    busy = client_log_text(row).count("database is locked") - before
    row.notes.append(f"store held {BUSY_HOLD_S} s from {held_from - run.started:+.1f} s; "
                     f"the round took {time.monotonic() - run.started:.1f} s; "
                     f"{busy} client log lines met the lock")
    if busy == 0:
        row.failures.append("the installer never met the lock")


def small_disk_round(row, rep, mark):
    """For each amount of free space: the user's roaming folder on a memory
    file system of 512 KB filled up to it, a round with the service
    refusing, then the filler removed and healthy rounds until the store is
    empty, on the same file system."""
    roaming = row.upgrade.parents[3]
    for free in row.spec["free_kb"]:
        subprocess.run(["wineserver", "-k"], env=row.env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=row.env, stderr=subprocess.DEVNULL)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k,mode=0755", "zh-fm-disk",
                        str(roaming)], check=True)
        try:
            row.upgrade.mkdir(parents=True, exist_ok=True)
            (row.upgrade.parent / "Logs").mkdir(parents=True, exist_ok=True)
            # Wine starts before the folder is full (a cold start without room
            # can fail before the installer runs at all).
            subprocess.run(["wine", "cmd.exe", "/c", "exit", "0"], env=row.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            filler = roaming / ".filler"
            st = os.statvfs(roaming)
            fill = st.f_bavail * st.f_frsize - free * 1024
            if fill > 0:
                with open(filler, "wb") as f:
                    try:
                        f.write(b"\0" * fill)
                    except OSError:
                        pass
            row.service(row.spec["service"])
            row.round(f"{mark}.{free}k", row.spec["sends"])
            filler.unlink(missing_ok=True)
            row.recover()
            row.keep_client_log()
        finally:
            subprocess.run(["wineserver", "-k"], env=row.env, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=row.env, stderr=subprocess.DEVNULL)
            subprocess.run(["umount", str(roaming)])


def frame_limit_round(row, rep, mark):
    """Events with about 85 KB of parameters that hardly compress and a tail
    that takes them across the frame limit, the service refusing: the ones
    refused are named in the installer log; every other one waits for the
    healthy rounds."""
    import random
    rng = random.Random(20261225)
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    values = ["".join(rng.choice(alphabet) for _ in range(1000)) for _ in range(86)]
    tails = row.spec["tails"]
    big = row.work / f"big{rep}.txt"
    big.write_text("\r\n".join(["85"] + values + [str(t) for t in tails]) + "\r\n")
    logs = row.upgrade.parent / "Logs"
    for old in logs.glob("fm_round_*.log"):
        old.unlink()
    row.extra_args = [f"/BIG={winpath(big)}"]
    # A file of their own: a service reads its whole file at start, and
    # these events would make the next one slow to start.
    plain_events = row.events
    row.events = row.work / f"events-big{rep}.jsonl"
    row.more_events.append(row.events)
    row.service(row.spec["service"])
    try:
        row.round(mark, len(tails))
    finally:
        row.stop_service()
        row.events = plain_events
        row.extra_args = []
    refused = []
    for log_file in logs.glob("fm_round_*.log"):
        for line in log_file.read_text(errors="replace").splitlines():
            head = "event too large to send, not stored: fm_"
            if head in line:
                refused.append(line.split(head, 1)[1].split(" ", 1)[0])
    row.refused.update(refused)
    row.notes.append(f"{len(set(refused))} of {len(tails)} events refused as too large")


ROTATE_BYTES = 8388608


def log_rotation_round(row, rep, mark):
    """The client log just under its rotation size, then 6 installers at
    once: whichever rotates, the old lines stay in the backup and every
    process's start and end line is in one of the two files, once."""
    row.upgrade.mkdir(parents=True, exist_ok=True)
    log_path = row.upgrade / "dovaze_report.log"
    bak = Path(str(log_path) + ".bak")
    bak.unlink(missing_ok=True)
    marker = f"old line kept through the rotation {rep}"
    filler = "x" * 100 + "\r\n"
    with open(log_path, "w", newline="") as f:
        f.write(marker + "\r\n")
        f.write(filler * ((ROTATE_BYTES - 4096) // len(filler)))
    row.service(row.spec["service"])
    runs = row.round(mark, row.spec["sends"], row.spec["installers"])
    text = ""
    for p in (bak, log_path):
        try:
            # As stored: line ends are counted.
            text += p.read_bytes().decode("utf-8", errors="replace")
        except OSError:
            pass
    # Each process's first and last line, each once: lines that processes
    # appended at the same moment could land on one offset, one over the
    # other (seen: 5 of 6).
    starts = text.count("] Start...\r\n")
    ends = text.count(" End...\r\n")
    row.notes.append(f"backup {'made' if bak.exists() else 'missing'}; old lines "
                     f"{'kept' if marker in text else 'LOST'}; start lines {starts}, end lines "
                     f"{ends}, of {len(runs)} installers")
    if marker not in text or not bak.exists():
        row.failures.append("client log lost its old lines at rotation")
    if starts != len(runs) or ends != len(runs):
        row.failures.append(f"client log lost lines of installers at once: {starts} start and "
                            f"{ends} end lines of {len(runs)}")


LIMIT_KINDS = {
    "busy-store": busy_store_round,
    "small-disk": small_disk_round,
    "frame-limit": frame_limit_round,
    "log-rotation": log_rotation_round,
}


def enter_namespace():
    # Called inside `unshare -n`: the loopback of the new namespace is down.
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


# ---------------------------------------------------------------- the soak

SOAK_FAULTS = [
    ("refuse", ["--fault", "refuse"]),
    ("close", ["--fault", "close"]),
    ("garbage", ["--fault", "garbage"]),
    ("hang", ["--fault", "hang", "--hang-ms", "30000"]),
    ("trickle", ["--fault", "trickle", "--trickle-ms", "2000", "--trickle-gap-ms", "250"]),
    ("flood", ["--fault", "flood", "--flood-ms", "2000", "--flood-mb", "16"]),
    ("not-listening", ["--no-listen"]),
]


def soak(args, prefix, work, exe, collector, app_key):
    spec = {"name": "soak", "label": f"{args.runs} runs, every other one against a faulty service",
            "kind": "soak", "service": [], "sends": 1, "repeat": 0, "installers": 1,
            "delivered": False, "cap": 5, "timeout": 180}
    row = Row(spec, prefix, work, exe, collector, app_key)
    begun = time.monotonic()
    # One wineserver for the whole soak: back-to-back runs, as on a machine.
    subprocess.run(["wineserver", "-k"], env=row.env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], env=row.env, stderr=subprocess.DEVNULL)
    by_fault = collections.Counter()
    try:
        for i in range(args.runs):
            if i % 2:
                name, options = SOAK_FAULTS[(i // 2) % len(SOAK_FAULTS)]
            else:
                name, options = "healthy", []
            by_fault[name] += 1
            row.service(options)
            row.round(f"s{i:03d}.{name}", 1)
            if (i + 1) % 20 == 0:
                log(f"  soak: {i + 1}/{args.runs} runs, {round(time.monotonic() - begun)} s")
        row.stop_service()
        row.recover()
    finally:
        row.keep_client_log()
        row.stop_service()
        subprocess.run(["wineserver", "-k"], env=row.env, stderr=subprocess.DEVNULL)
    res = row.count()
    res["seconds"] = round(time.monotonic() - begun, 1)
    res["runs"] = by_fault
    over = 0
    kinds = {}
    for r in row.installers:
        blocked = r.results()[1].values()
        over += sum(1 for ms in blocked if ms > BOUND_MS)
        kind = r.mark.split(".")[1] if r.mark.startswith("s") else "recovery"
        peak, block = kinds.get(kind, (0, 0))
        kinds[kind] = (max(peak, r.peak_kb), max([block] + [round(ms) for ms in blocked]))
    res["over_bound"] = over
    res["kinds"] = kinds
    return res


# ---------------------------------------------------------------- the parent

def prepare_slot(template, slot):
    """A prefix of its own for one slot: the system files linked, the registry
    and the user folders (which Wine writes) copied."""
    if (slot / ".zh-ready").exists():
        return
    shutil.rmtree(slot, ignore_errors=True)
    subprocess.run(["cp", "-al", str(template), str(slot)], check=True)
    for reg in ("system.reg", "user.reg", "userdef.reg"):
        if (slot / reg).exists():
            (slot / reg).unlink()
            shutil.copy2(template / reg, slot / reg)
    users = slot / "drive_c/users"
    shutil.rmtree(users)
    shutil.copytree(template / "drive_c/users", users, symlinks=True)
    (slot / "wineserver").unlink(missing_ok=True)


def run_child(argv, timeout):
    """Runs this script again inside a private network namespace (and mount
    namespace: the small-disk row mounts its own file system)."""
    cmd = ["unshare", "-n", "-m", "--propagation", "private", sys.executable, __file__] + argv
    return subprocess.run(cmd, timeout=timeout)


def mib(kb):
    return f"{kb / 1024:.0f}"


def print_table(results, full):
    head = ("fault", "reported", "seen", "unique", "dup", "lost c/i", "refused", "recover",
            "max block ms", "peak MiB", "result")
    body = []
    for r in results:
        rec = "never" if r["recover"] is None else str(r["recover"])
        lost = f"{r['lost']}/{r.get('lost_inflight', 0)}" + (" (c)" if r["delivered"] and r["lost"] else "")
        body.append((r["name"], str(r["reported"]), str(r["seen"]), str(r["unique"]), str(r["duplicates"]), lost,
                     str(r.get("refused", 0)), rec, str(r["max_block_ms"]), mib(r["peak_kb"]),
                     "ok" if r["ok"] else "FAIL: " + "; ".join(r["reasons"])))
    widths = [max(len(x[i]) for x in [head] + body) for i in range(len(head))]
    line = lambda cells: "  ".join(c.ljust(w) if i in (0, 10) else c.rjust(w)
                                   for i, (c, w) in enumerate(zip(cells, widths))).rstrip()
    print(f"\nFault matrix ({'full' if full else 'short'} form): "
          f"bound on one SendDataReport {BOUND_MS} ms")
    print(line(head))
    print(line(["-" * w for w in widths]))
    for cells in body:
        print(line(cells))
    print("\nseen: requests' events the service decoded, kept or not; unique: events it kept\n"
          "(answered with success, or closed / answered garbage after reading), by log_id;\n"
          "dup: kept again under a log_id already kept; lost: reported, never kept, whose\n"
          "SendDataReport completed / was in flight when the installer was killed;\n"
          "refused: too large to send, named in the installer log at once, never stored.")
    print("(c): the service never took the event in, but the connection closed without an\n"
          "    answer, which the collection contract counts as delivered (drop, service killed);\n"
          "    close and garbage are delivered by the contract too, after the service recorded.\n"
          "recover: healthy rounds until the store was empty (the most over the faulty rounds).")
    for r in results:
        for n in r["notes"]:
            print(f"  {r['name']}: {n}")
        if r["lost_marks"]:
            print(f"  {r['name']}: lost {', '.join(r['lost_marks'])}")
        print(f"  {r['name']}: {r['label']}; largest database {r['db_max']} B, "
              f"client log {r['log_max']} B, {r['seconds']} s")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--full", action="store_true", help="every round of the matrix")
    ap.add_argument("--soak", action="store_true", help="the soak instead of the matrix")
    ap.add_argument("--runs", type=int, default=200, help="installer runs of the soak")
    ap.add_argument("--rows", help="only these rows (comma-separated names)")
    ap.add_argument("--jobs", type=int, default=3, help="rows at once (default 3)")
    ap.add_argument("--build", default=str(SRC / "build/win32"))
    ap.add_argument("--collector", default=str(SRC / "build/native/tools/collector/zh_collector"))
    ap.add_argument("--exe", help="the round installer (default <build>/faults/round.exe)")
    ap.add_argument("--child-row", help=argparse.SUPPRESS)
    ap.add_argument("--child-soak", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--prefix", help=argparse.SUPPRESS)
    ap.add_argument("--work", help=argparse.SUPPRESS)
    ap.add_argument("--result", help=argparse.SUPPRESS)
    args = ap.parse_args()
    build = Path(args.build)
    exe = Path(args.exe or build / "faults/round.exe")
    app_key = "0ZRZ1DEV2APP3KEY"
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("ZH_APP_KEY:"):
            app_key = line.split("=", 1)[1]

    if args.child_row or args.child_soak:
        enter_namespace()
        if args.child_soak:
            res = soak(args, args.prefix, args.work, exe, args.collector, app_key)
        else:
            spec = next(r for r in rows(args.full) if r["name"] == args.child_row)
            res = Row(spec, args.prefix, args.work, exe, args.collector, app_key).run()
        Path(args.result).write_text(json.dumps(res))
        return 0

    base = build / "faults"
    template = Path(os.environ.get("ZH_WINEPREFIX", build / "wineprefix"))
    common = ["--build", str(build), "--collector", args.collector, "--exe", str(exe)]

    if args.soak:
        slot = base / "prefix-soak"  # its own: the soak may run beside the matrix
        prepare_slot(template, slot)
        out = base / "soak"
        result = base / "soak.json"
        result.unlink(missing_ok=True)
        log(f"soak: {args.runs} installer runs in one namespace ...")
        run_child(common + ["--child-soak", "--runs", str(args.runs), "--prefix", str(slot),
                            "--work", str(out), "--result", str(result)], timeout=3600)
        res = json.loads(result.read_text())
        print(f"\nSoak: {res['label']}, {res['seconds']} s")
        print("  runs: " + ", ".join(f"{k} {v}" for k, v in sorted(res["runs"].items())))
        print(f"  events reported {res['reported']}, received unique {res['unique']}, "
              f"duplicates {res['duplicates']}, lost {res['lost']}")
        print(f"  store empty after {res['recover']} healthy rounds" if res["recover"] is not None
              else f"  store not empty after {res['cap']} healthy rounds")
        print(f"  longest SendDataReport {res['max_block_ms']} ms (bound {BOUND_MS}); "
              f"{res['over_bound']} calls over the bound")
        print(f"  largest database {res['db_max']} B; largest client log {res['log_max']} B")
        print(f"  installer peak memory {mib(res['peak_kb'])} MiB ({res['peak_kb']} kB VmHWM)")
        print("  by kind of run, peak memory MiB / longest SendDataReport ms: " +
              ", ".join(f"{k} {mib(p)}/{b}" for k, (p, b) in sorted(res["kinds"].items())))
        for n in res["notes"]:
            print(f"  note: {n}")
        ok = res["lost"] == 0 and res["recover"] is not None
        print("soak: " + ("ok" if ok else "FAIL"))
        return 0 if ok else 1

    specs = rows(args.full)
    if args.rows:
        wanted = args.rows.split(",")
        specs = [s for s in specs if s["name"] in wanted]
    slots = queue.Queue()
    for i in range(max(1, args.jobs)):
        slot = base / f"prefix-{i}"
        prepare_slot(template, slot)
        slots.put(slot)
    form = "full" if args.full else "short"
    begun = time.monotonic()

    def one(spec):
        slot = slots.get()
        try:
            result = base / form / f"{spec['name']}.json"
            result.parent.mkdir(parents=True, exist_ok=True)
            result.unlink(missing_ok=True)
            extra = ["--full"] if args.full else []
            try:
                run_child(common + extra + ["--child-row", spec["name"], "--prefix", str(slot),
                                            "--work", str(base / form / spec["name"]),
                                            "--result", str(result)], timeout=900)
            except subprocess.TimeoutExpired:
                pass
            if not result.exists():
                return {"name": spec["name"], "label": spec["label"], "delivered": False,
                        "reported": 0, "seen": 0, "unique": 0, "duplicates": 0, "lost": 0,
                        "lost_inflight": 0, "refused": 0, "lost_marks": [],
                        "recover": None, "cap": spec["cap"], "max_block_ms": 0, "peak_kb": 0,
                        "db_max": 0, "log_max": 0, "seconds": 0, "notes": ["the row did not finish"],
                        "reasons": ["harness"], "ok": False}
            res = json.loads(result.read_text())
            log(f"  {spec['name']}: {'ok' if res['ok'] else 'FAIL ' + '; '.join(res['reasons'])}"
                f" ({res['seconds']} s)")
            return res
        finally:
            slots.put(slot)

    log(f"fault matrix, {form} form: {len(specs)} rows, {args.jobs} at a time ...")
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        results = list(pool.map(one, specs))
    print_table(results, args.full)
    bad = [r["name"] for r in results if not r["ok"]]
    print(f"\n{len(results) - len(bad)} of {len(results)} rows ok in "
          f"{round(time.monotonic() - begun)} s" + (f"; failing: {', '.join(bad)}" if bad else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
