#!/usr/bin/env python3
"""Turns the results of one scripts/bench.sh run into one table of ratios.

Reads from the results folder: the Google Benchmark JSON files text.json,
http.json and codec.json, and the RESULT lines ("RESULT <name> <ours>
<reference>") of upload.log, startup.log and docview.log. Every ratio is ours divided by
its reference, both measured in this run; lower is better. A row whose
figures are missing says so and fails. Exit status 1 if any row fails.
"""
import json
import os
import sys

results = sys.argv[1]


def load_json(name):
    path = os.path.join(results, name)
    try:
        with open(path) as f:
            return json.load(f)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return []


def load_results(name):
    found = {}
    try:
        with open(os.path.join(results, name), errors="replace") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4 and parts[0] == "RESULT":
                    found[parts[1]] = (float(parts[2]), float(parts[3]))
    except OSError:
        pass
    return found


def base_name(run_name):
    """BM_X/arg without the "repeats:N" and "real_time" parts that options add."""
    parts = run_name.split("/")
    return "/".join(p for p in parts
                    if not p.startswith("repeats:") and p not in ("real_time", "manual_time"))


def median_ms(benchmarks, name):
    """Median real time in ms of the benchmark, or an error text."""
    to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    runs = [b for b in benchmarks if base_name(b.get("run_name", "")) == name]
    for b in runs:
        if b.get("error_occurred"):
            return None, b.get("error_message", "error")
    for b in runs:
        if b.get("aggregate_name") == "median":
            return b["real_time"] * to_ms[b["time_unit"]], None
    return None, "not measured"


def fmt_ms(ms):
    return f"{ms / 1000:.3f} s" if ms >= 1000 else f"{ms:.2f} ms"


rows = []


def add(label, ours, ref, goal, fmt, error=None, goal_note=""):
    goal_text = f"<= {goal:.2f}{goal_note}"
    if error or ours is None or ref is None or ref <= 0:
        rows.append((label, "-", "-", "-", goal_text, "FAIL: " + (error or "not measured")))
        return
    ratio = ours / ref
    rows.append((label, fmt(ours), fmt(ref), f"{ratio:.2f}", goal_text,
                 "pass" if ratio <= goal else "FAIL"))


def add_timed(label, benchmarks, ours_name, ref_name, goal, goal_note=""):
    ours, err1 = median_ms(benchmarks, ours_name)
    ref, err2 = median_ms(benchmarks, ref_name)
    error = None
    if err1:
        error = f"{ours_name}: {err1}"
    elif err2:
        error = f"{ref_name}: {err2}"
    add(label, ours, ref, goal, fmt_ms, error, goal_note)


# Postpic against curl -F.
upload = load_results("upload.log")
tag = "256MiB"
wall = upload.get(f"postpic_wall_s_{tag}", (None, None))
add("Postpic 256 MiB: wall vs curl -F", *wall, 1.10, lambda s: f"{s:.3f} s")
rss = upload.get(f"postpic_rss_above_baseline_mib_{tag}", (None, None))
add("Postpic 256 MiB: peak RSS above baseline vs file size", *rss, 1.20,
    lambda m: f"{m:.1f} MiB")

# 1000 GETs.
http = load_json("http.json")
add_timed("1000 httpGet vs 1000 GETs on one reused easy handle", http, "BM_HttpGet",
          "BM_ReusedEasyHandle", 1.20)

# The documentation table: the program's pattern against the single-group (?s)
# form, on a JIT stack kept from an earlier call and on a fresh one.
text = load_json("text.json")
pages = ((1_000_000, "1 M"), (20_000_000, "20 M"), (50_000_000, "50 M"))
for stack, prefix in (("", "RegexExtract table"), ("FreshStack", "RegexExtract, fresh JIT stack")):
    for chars, label in pages:
        add_timed(f"{prefix}, {label}-char page vs PCRE2 JIT (?s)", text,
                  f"BM_TableExtract{stack}/{chars}", f"BM_PlainPcre2JitReference/{chars}", 2.0,
                  ", no failure" if chars <= 20_000_000 else "")

# The percent codec.
codec = load_json("codec.json")
add_timed("UTF8Encode 100 MB vs curl_easy_escape", codec, "BM_UTF8Encode", "BM_CurlEscape", 1.0)
add_timed("UTF8Decode 100 MB vs curl_easy_unescape", codec, "BM_UTF8Decode", "BM_CurlUnescape",
          1.0)

# Start-up.
startup = load_results("startup.log")
add("Start-up to three views ready vs one-view window: time",
    *startup.get("startup_seconds", (None, None)), 1.30, lambda s: f"{s:.3f} s")
add("Start-up: PSS of all processes vs one-view window",
    *startup.get("startup_pss_mib", (None, None)), 1.50, lambda m: f"{m:.1f} MiB")

# ---- documentation view (bench/docview) ----------------------------------
# A documentation page with a 1 / 5 / 20 MB parameter table: the program's way
# (fetch, cut out, show in Web3) against a bare view navigating to the page.
# First rows: an absolute goal, the bare view's figure beside it; the whole
# table and the peak PSS of all the view's processes: ratios.
docview = load_results("docview.log")


def add_within(label, ours, ref, limit, fmt, error=None):
    goal_text = f"<= {fmt(limit)}"
    if error or ours is None or ref is None or ref <= 0:
        rows.append((label, "-", "-", "-", goal_text, "FAIL: " + (error or "not measured")))
        return
    rows.append((label, fmt(ours), fmt(ref), f"{ours / ref:.2f}", goal_text,
                 "pass" if ours <= limit else "FAIL"))


for mb in (1, 5, 20):
    add_within(f"Documentation {mb} MB table: first rows shown (bare view beside)",
               *docview.get(f"docview_first_s_{mb}MB", (None, None)), 0.30,
               lambda s: f"{s:.3f} s")
    add(f"Documentation {mb} MB table: whole table loaded vs bare view",
        *docview.get(f"docview_done_s_{mb}MB", (None, None)), 1.20, lambda s: f"{s:.3f} s")
    add(f"Documentation {mb} MB table: peak PSS of all processes vs bare view",
        *docview.get(f"docview_peak_pss_mib_{mb}MB", (None, None)), 1.20,
        lambda m: f"{m:.1f} MiB")
# ---- end of documentation view ---------------------------------------------

header = ("measure", "ours", "reference", "ratio", "goal", "result")
widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]


def line(cells):
    return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"


print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
failed = sum(1 for r in rows if r[5] != "pass")
print(f"\n{len(rows) - failed} of {len(rows)} rows meet their goal; ratio = ours / reference, "
      "medians of repeated runs in this one run.")
sys.exit(1 if failed else 0)
