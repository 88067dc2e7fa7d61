#!/usr/bin/env python3
"""Runs the chapter passes of a whole-novel review through the service and prints the
estimate and the service's time per pass outside the provider (the reply's timing)."""
import http.client
import json
import statistics
import sys
import time

port, doc_id, provider = int(sys.argv[1]), sys.argv[2], sys.argv[3]
conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)


def call(action, params):
    conn.request("POST", "/api/" + action, json.dumps(params),
                 {"Content-Type": "application/json", "Host": f"127.0.0.1:{port}"})
    reply = json.loads(conn.getresponse().read())
    if not reply.get("success"):
        sys.exit(f"{action} failed: {reply}")
    return reply["data"]


call("settings.update", {"apiBaseUrl": provider, "model": "fake-novel", "contextBudget": 60000})
started = time.perf_counter()
plan = call("novelReview.plan", {"docId": doc_id})
plan_ms = (time.perf_counter() - started) * 1000
print(f"estimate shown: {plan['requests']} requests, {plan['chars']:,} characters "
      f"(full text {plan['fullChars']:,} characters, budget {plan['budget']:,}, "
      f"{plan['chapters']} chapters in {plan['passes']} passes); plan took {plan_ms:.0f} ms")

for label in ("first run", "rerun (all cached)"):
    outside, wall = [], []
    for unit in plan["units"]:
        t0 = time.perf_counter()
        r = call("novelReview.readChapter", {"docId": doc_id, "chapterId": unit["chapterId"], "part": unit["part"]})
        wall.append((time.perf_counter() - t0) * 1000)
        if "timing" in r:
            outside.append((r["timing"]["totalUs"] - r["timing"]["providerUs"]) / 1000)
    line = f"{label}: {len(wall)} passes, round trip median {statistics.median(wall):.1f} ms, max {max(wall):.1f} ms"
    if outside:
        line += (f"; service time outside the provider per pass: median {statistics.median(outside):.1f} ms, "
                 f"max {max(outside):.1f} ms")
    print(line)
