#!/usr/bin/env python3
"""Creates the benchmark article through the service's own actions: 20 chapters of 50
paragraphs, each paragraph with 3 versions of 1000 characters (1,000,000 characters of
current text). Prints the ids of one paragraph as JSON for the load test."""
import http.client
import json
import sys

port = int(sys.argv[1])
conn = http.client.HTTPConnection("127.0.0.1", port)


def call(action, params):
    conn.request("POST", "/api/" + action, json.dumps(params),
                 {"Content-Type": "application/json", "Host": f"127.0.0.1:{port}"})
    reply = json.loads(conn.getresponse().read())
    if not reply.get("success"):
        sys.exit(f"{action} failed: {reply}")
    return reply["data"]


line = "风从北方来，吹过长城的垛口，也吹过他手里那盏将熄未熄的灯。"  # 30 characters
text = (line * 34)[:1000]
doc = call("documents.create", {"title": "百万字基准", "description": "", "templateId": "novel"})
sample = None
for c in range(20):
    ch = call("chapters.create", {"docId": doc["id"], "title": f"第{c + 1}章"})
    for p in range(50):
        para = call("paragraphs.create", {"docId": doc["id"], "chapterId": ch["id"], "name": ""})
        ids = {"docId": doc["id"], "chapterId": ch["id"], "paragraphId": para["id"]}
        for v in range(3):
            call("paragraphDrafts.create", dict(ids, content=f"{v}" + text[1:]))
        if sample is None:
            sample = ids
print(json.dumps(sample))
