#!/usr/bin/env python3
"""Holds many idle connections open to the service, then reports its resident memory and the
latency of paragraphDrafts.list on a connection of its own meanwhile.

    idle_connections.py <port> <service pid> <connections> <json body> [calls]

The service closes a connection idle for 15 s, so everything is measured within that time.
"""
import http.client
import resource
import socket
import sys
import time

port, pid, count, body = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
calls = int(sys.argv[5]) if len(sys.argv) > 5 else 2000

soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def rss_mb():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return float("nan")


before = rss_mb()
t0 = time.monotonic()
idle = []
for _ in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    idle.append(s)
opened = time.monotonic() - t0
time.sleep(0.5)  # let the service take them all in
held = rss_mb()

conn = http.client.HTTPConnection("127.0.0.1", port)
headers = {"Content-Type": "application/json"}
times = []
failed = 0
for _ in range(calls):
    t = time.monotonic()
    conn.request("POST", "/api/paragraphDrafts.list", body, headers)
    r = conn.getresponse()
    r.read()
    times.append((time.monotonic() - t) * 1000)
    failed += r.status != 200
elapsed = time.monotonic() - t0
times.sort()
# How many of the idle ones are still open (a closed one reads as end of stream).
alive = 0
for s in idle:
    s.setblocking(False)
    try:
        alive += s.recv(1) != b""
    except BlockingIOError:
        alive += 1
    except OSError:
        pass
print(f"{count} idle connections opened in {opened:.1f} s; service RSS {before:.1f} MB before, {held:.1f} MB holding them")
print(f"paragraphDrafts.list meanwhile ({calls} calls, one connection): p50 {times[len(times) // 2]:.2f} ms, "
      f"p99 {times[int(len(times) * 0.99)]:.2f} ms, max {times[-1]:.2f} ms, failed {failed}")
print(f"still open at the end ({elapsed:.1f} s after the first): {alive} of {count}")
for s in idle:
    s.close()
