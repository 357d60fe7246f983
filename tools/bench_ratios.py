#!/usr/bin/env python3
"""Reads Google Benchmark JSON on stdin and prints `ratio NAME VALUE` for each ours/peer pair."""
import json
import re
import sys

times = {}
for run in json.load(sys.stdin).get("benchmarks", []):
    # Settings such as /min_time:0.2 or /iterations:3 are not part of a pair's name.
    name = re.sub(r"(/(min_time|iterations|repeats|real_time|manual_time)[^/]*)+$", "", run["name"])
    # A benchmark that skipped with an error has no time; it is named rather than given ratio 0.
    if run.get("error_occurred"):
        print(f"error {name}: {run.get('error_message', '')}")
        continue
    times[name] = run["real_time"]

for name, ours in times.items():
    if not name.endswith("/ours"):
        continue
    base = name[: -len("/ours")]
    for peer_name, peer in times.items():
        if peer_name.startswith(base + "/") and peer_name != name and peer > 0:
            label = base + ("" if peer_name == base + "/peer" else "_vs_" + peer_name.split("/")[-1])
            print(f"ratio {label} {ours / peer:.3f}")
