#!/usr/bin/env python3
"""Checks of the collection service's fault modes that the matrix relies on:
which events it counts as kept and as duplicates (across restarts too), and
what a trickled, flooded or stalled answer carries.

Usage: collector_check.py ZH_COLLECTOR ZH_REPORT_RUN
ZH_COLLECTOR may be a command line, e.g. "wine .../zh_collector.exe" for the
Windows build (started from a Linux folder, Wine reads the Linux paths given
to it on its Z: drive).
One real request is captured from the native report client and replayed, so
every case sends the same log_id.
"""
import json
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import wire_capture

collector, report_run = shlex.split(sys.argv[1]), sys.argv[2]
work = Path(tempfile.mkdtemp(prefix="zh-collector-check-"))
failures = []


def check(what, ok, detail=""):
    print(f"  {'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail and not ok else ""))
    if not ok:
        failures.append(what)


def capture_request():
    return wire_capture.capture_request(report_run, work / "client")


class Service:
    def __init__(self, out, *options):
        port_file = work / "port"
        port_file.unlink(missing_ok=True)
        self.err = work / "collector.err"
        self.proc = subprocess.Popen(
            collector + ["--listen", "127.0.0.1:0", "--out", str(out), "--quiet",
             "--port-file", str(port_file)] + list(options),
            stdout=subprocess.DEVNULL, stderr=open(self.err, "wb"))
        # A Windows build under Wine takes a while longer to start.
        for _ in range(1500):
            if port_file.exists():
                break
            time.sleep(0.02)
        self.port = int(port_file.read_text())

    def send(self, request, read_for=10.0):
        """The whole answer, read until the service closes (or read_for s)."""
        with socket.create_connection(("127.0.0.1", self.port)) as s:
            s.sendall(request)
            s.shutdown(socket.SHUT_WR)
            s.settimeout(read_for)
            answer = b""
            try:
                while chunk := s.recv(65536):
                    answer += chunk
            except (socket.timeout, ConnectionResetError):
                pass
            return answer

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def lines(out):
    return [json.loads(l) for l in out.read_text().splitlines() if l.strip()]


request = capture_request()
print(f"collector checks (one captured request, {len(request)} bytes):")

# Kept and duplicate flags: a refusal keeps nothing; a kept log_id is a
# duplicate the next time, also for a service started again on the same file.
out = work / "events.jsonl"
table = [
    # options, taken, duplicate
    (["--fault", "refuse"], False, False),
    (["--fault", "hang", "--hang-ms", "100"], False, False),
    ([], True, False),
    (["--fault", "close"], True, True),
    (["--fault", "refuse"], False, True),
]
for n, (options, taken, duplicate) in enumerate(table):
    service = Service(out, *options)
    service.send(request)
    service.stop()
    last = lines(out)[-1]
    name = " ".join(options) or "none"
    check(f"{name} after {n} earlier sends: taken {taken}, duplicate {duplicate}",
          (last["taken"], last["duplicate"]) == (taken, duplicate),
          f"taken {last['taken']}, duplicate {last['duplicate']}")
check("every send wrote one line", len(lines(out)) == len(table), f"{len(lines(out))} lines")

# What the answers carry.
service = Service(work / "plain.jsonl")
normal = service.send(request)
service.stop()
check("a normal answer is a frame ending in CR LF", len(normal) > 4 and normal.endswith(b"\r\n"))

# Long enough that the whole normal answer goes out even where a sleep lasts a
# timer tick (about 16 ms under Wine on a busy machine), not just 5 ms.
service = Service(work / "t.jsonl", "--fault", "trickle", "--trickle-ms", "3000",
                  "--trickle-gap-ms", "1")
trickled = service.send(request)
service.stop()
check("a trickled answer starts with the normal answer and goes on with filler",
      trickled.startswith(normal) and len(trickled) > len(normal),
      f"{len(trickled)} bytes, normal {len(normal)}")

service = Service(work / "f.jsonl", "--fault", "flood", "--flood-mb", "3", "--flood-ms", "30000")
flooded = service.send(request, read_for=30)
service.stop()
check("a flood is the normal answer and then exactly --flood-mb MiB",
      flooded.startswith(normal) and len(flooded) == len(normal) + (3 << 20),
      f"{len(flooded)} bytes")

service = Service(work / "s.jsonl", "--fault", "stall", "--hang-ms", "300")
stalled = service.send(request)
service.stop()
err = service.err.read_text()
check("a stalled request is noted, not decoded, not answered",
      "request 1 stalled after 8 bytes" in err and stalled == b"" and
      not (work / "s.jsonl").read_text().strip(), err.strip())

service = Service(work / "d.jsonl", "--fault", "drop")
try:
    dropped = service.send(request)
except (BrokenPipeError, ConnectionResetError):
    dropped = b""
service.stop()
check("a dropped request is cut, not decoded, not answered",
      dropped == b"" and not (work / "d.jsonl").read_text().strip())

service = Service(work / "n.jsonl", "--no-listen")
try:
    socket.create_connection(("127.0.0.1", service.port), timeout=10).close()
    refused = False
except ConnectionRefusedError:
    refused = True
service.stop()
check("--no-listen holds the port and refuses connections", refused)

shutil.rmtree(work, ignore_errors=True)
print("collector checks: " + ("ok" if not failures else f"{len(failures)} FAILED"))
sys.exit(1 if failures else 0)
