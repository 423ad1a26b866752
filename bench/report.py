#!/usr/bin/env python3
"""Turns the results of one scripts/bench.sh run into one table of ratios.

Reads from the results folder: the Google Benchmark JSON files (text.json,
http.json, codec.json, dictionary.json, postcontent.json, ...) and the RESULT
lines ("RESULT <name> <ours> <reference>") of the logs (upload.log,
startup.log, bigtext.log, reqlog_upload.log, reqlog_answer.log, docview.log,
...). Each benchmark has its own block below that adds its rows.
A row is either a ratio (ours divided by its reference, both measured in this
run; lower is better; add, add_timed) or a limit on our own figure, shown
beside the reference's figure of the same run (add_limit). A row whose figures
are missing says so and fails. Exit status 1 if any row fails.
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


def add_limit(label, ours, ref, limit, fmt, goal_text, error=None):
    """A goal on our own figure (say, memory above the start), not on a ratio."""
    if error or ours is None or ref is None:
        rows.append((label, "-", "-", "-", goal_text, "FAIL: " + (error or "not measured")))
        return
    rows.append((label, fmt(ours), fmt(ref), "-", goal_text, "pass" if ours <= limit else "FAIL"))


def add_at_least(label, ours, ref, goal, fmt, error=None, goal_note=""):
    """A ratio where higher is better (a rate against its reference's rate)."""
    goal_text = f">= {goal:.2f}{goal_note}"
    if error or ours is None or ref is None or ref <= 0:
        rows.append((label, "-", "-", "-", goal_text, "FAIL: " + (error or "not measured")))
        return
    ratio = ours / ref
    rows.append((label, fmt(ours), fmt(ref), f"{ratio:.2f}", goal_text,
                 "pass" if ratio >= goal else "FAIL"))


def add_timed(label, benchmarks, ours_name, ref_name, goal, goal_note=""):
    ours, err1 = median_ms(benchmarks, ours_name)
    ref, err2 = median_ms(benchmarks, ref_name)
    error = None
    if err1:
        error = f"{ours_name}: {err1}"
    elif err2:
        error = f"{ref_name}: {err2}"
    add(label, ours, ref, goal, fmt_ms, error, goal_note)


# Each benchmark's block below reads its results and adds its rows, in the
# order they are printed. A new block goes right above the printing part.

# Postpic against curl -F, in turns to the same sink: wall time, and peak
# memory above each client's own start (its peak for a 1-byte upload).
upload = load_results("upload.log")
for tag, size in (("256MiB", "256 MiB"), ("1024MiB", "1 GiB")):
    add(f"Postpic {size}: wall time vs curl -F", *upload.get(f"postpic_wall_s_{tag}", (None, None)),
        1.00, lambda s: f"{s:.3f} s")
    add_limit(f"Postpic {size}: peak memory above the start (ref: curl -F's)",
              *upload.get(f"postpic_peak_above_start_mib_{tag}", (None, None)), 32.0,
              lambda m: f"{m:.1f} MiB", "<= 32 MiB")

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

# Dictionary building and form text, 32,767 entries.
dictionary = load_json("dictionary.json")
add_timed("ParamDict::add, 32,767 entries vs a list plus a hash", dictionary, "BM_ParamDictAdd",
          "BM_ListPlusHashReference", 2.0)
add_timed("TestCall::buildDictionary, 32,767 rows vs a list plus a hash", dictionary,
          "BM_TestCallBuildDictionary", "BM_ListPlusHashReference", 2.0)
postcontent = load_json("postcontent.json")
add_timed("BuildPostContent, 32,767 pairs vs plain appending", postcontent, "BM_BuildPostContent",
          "BM_PlainAppendingReference", 2.0, ", same text")


# ---- Long answers in the result boxes and the conversion boxes (bench/bigtext) ----
# Each figure against the bare Qt control (QPlainTextEdit::setPlainText,
# QLineEdit::setText) in the same place of the same window, measured in this
# run; the goals are bounds on ours: the beginning seen within 0.5 s (well
# under a second per megabyte), no stall of the window over 0.2 s (0.1 s for
# the conversion boxes), the cursor blinking and the box scrolled meanwhile.
# A stall is a 5 ms timer's lateness, measured on its own, not the time shown.
# One run per figure: each takes a window of its own.
bigtext = load_results("bigtext.log")
bigtext_stopped = set()
try:
    with open(os.path.join(results, "bigtext.log"), errors="replace") as f:
        for text_line in f:
            words = text_line.split()
            if len(words) >= 2 and words[0] == "STOPPED":
                bigtext_stopped.add(words[1])
except OSError:
    pass


def add_bigtext(label, key, bound):
    ours, ref = bigtext.get(key, (None, None))
    goal_text = f"ours <= {bound:.2f} s"
    if ours is None or ref is None or ref <= 0:
        rows.append((label, "-", "-", "-", goal_text, "FAIL: not measured"))
        return
    stopped = key.rsplit("_", 1)[0] in bigtext_stopped
    ref_text = (">= " if stopped else "") + f"{ref:.3f} s" + (" (stopped)" if stopped else "")
    rows.append((label, f"{ours:.3f} s", ref_text, f"{ours / ref:.3f}", goal_text,
                 "pass" if ours <= bound else "FAIL"))


bigtext_sizes = sorted({int(k.split("_")[4][:-2]) for k in bigtext
                        if k.startswith("bigtext_Text_")} or {1, 10, 100})
for box in ("Text_R", "Text_Log", "Text_Test"):
    for shape, shape_label in (("line", "one line"), ("lines", "many lines")):
        for mb in bigtext_sizes:
            row = f"bigtext_{box}_{shape}_{mb}MB"
            # Text_Test is timed from the click on 测试结果 through the loopback
            # server, decoding and painting; the others from setting the text.
            shown = "click to shown" if box == "Text_Test" else "shown"
            add_bigtext(f"{box}: {mb} MB answer on {shape_label}, {shown}", row + "_show",
                        min(0.5, 1.0 * mb))
            add_bigtext(f"{box}: {mb} MB answer on {shape_label}, longest stall", row + "_stall",
                        0.2)
add_bigtext("Conversion boxes, 1 M in / 9 M out: encode shown", "bigtext_convert_1M_in_9M_out_show",
            0.1)
add_bigtext("Conversion boxes, 1 M in / 9 M out: longest stall with focus",
            "bigtext_convert_1M_in_9M_out_stall", 0.1)
# ---- end of bench/bigtext ----

# --- sandbox: many clients, timeline reads, a kill (sandbox_load/_timeline/_kill.log) ---
# The sandbox process under wrk's kept-alive publish/timeline mix, as time per
# request (lower is better), against nginx serving a fixed 200 and a trivial
# server on the same HTTP library, both driven by the same wrk in this run.
sandbox_load = load_results("sandbox_load.log")
for connections in (16, 256, 1024, 4096):
    add(f"Sandbox, {connections:,} wrk connections: time a request vs nginx (fixed 200)",
        *sandbox_load.get(f"sandbox_wrk_us_vs_nginx_{connections}", (None, None)), 4.00,
        lambda us: f"{us:.2f} us")
    add(f"Sandbox, {connections:,} wrk connections: time a request vs trivial same-library server",
        *sandbox_load.get(f"sandbox_wrk_us_vs_trivial_{connections}", (None, None)), 1.20,
        lambda us: f"{us:.2f} us")
add_limit("Sandbox, 1,024 wrk connections: p99 (ref: nginx's)",
          *sandbox_load.get("sandbox_wrk_p99_ms_1024", (None, None)), 10.0,
          lambda ms: f"{ms:.2f} ms", "<= 10 ms")
add("Sandbox under wrk: requests vs answered 2xx",
    *sandbox_load.get("sandbox_wrk_requests_vs_answered", (None, None)), 1.00,
    lambda n: f"{n:.0f}")
add("Sandbox: 10,000 clients connecting at once vs answered 200",
    *sandbox_load.get("sandbox_clients_at_once_vs_answered", (None, None)), 1.00,
    lambda n: f"{n:.0f}")
add_limit("Sandbox, 8 slow uploads and 16 slow readers: others' slowest upload or read "
          "(ref: without them)",
          *sandbox_load.get("sandbox_slow_clients_others_slowest_ms", (None, None)), 1000.0,
          lambda ms: f"{ms:.1f} ms", "<= 1000 ms")
add("Sandbox, 8 slow uploads and 16 slow readers: others' requests vs answered",
    *sandbox_load.get("sandbox_slow_clients_others_sent_vs_answered", (None, None)), 1.00,
    lambda n: f"{n:.0f}")
sandbox_timeline = load_results("sandbox_timeline.log")
for tag, label in (("middle", "middle"), ("last", "last")):
    add(f"Timeline read, page of 20 of 1,000,000 stored: {label} page vs the first",
        *sandbox_timeline.get(f"sandbox_timeline_{tag}_page_us", (None, None)), 2.00,
        lambda us: f"{us:.2f} us")
sandbox_kill = load_results("sandbox_kill.log")
add_at_least("Sandbox killed mid-publishing, restarted: statuses present vs acknowledged",
             *sandbox_kill.get("sandbox_kill_acknowledged_present", (None, None)), 1.00,
             lambda n: f"{n:.0f}")
# --- end of the sandbox block ---

# ---- request log (reqlog): each figure with the log on against the same run with it off ----
reqlog_upload = load_results("reqlog_upload.log")
add("Request log on vs off: Postpic 256 MiB wall",
    *reqlog_upload.get("reqlog_upload_wall_s_256MiB", (None, None)), 1.10, lambda s: f"{s:.3f} s")
# The upload streams from its file, so the peak is small either way: the goal is
# on what the log adds, which a copy of the body would make 256 MiB.
rss_on, rss_off = reqlog_upload.get("reqlog_upload_peak_rss_mib_256MiB", (None, None))
add_limit("Request log: Postpic 256 MiB, peak RSS the log adds (ref: peak with it off)",
          None if rss_on is None or rss_off is None else rss_on - rss_off, rss_off, 8.0,
          lambda m: f"{m:.1f} MiB", "<= 8 MiB")
reqlog_answer = load_results("reqlog_answer.log")
add("Request log on vs off: 100 MB answer, last byte to repaint",
    *reqlog_answer.get("reqlog_answer_100MB_repaint_s", (None, None)), 1.10,
    lambda s: f"{s:.3f} s")
# ---- end of request log ----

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


# Printing: one table, then how many rows met their goal.
header = ("measure", "ours", "reference", "ratio", "goal", "result")
widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]


def line(cells):
    return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"


print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
failed = sum(1 for r in rows if r[5] != "pass")
print(f"\n{len(rows) - failed} of {len(rows)} rows meet their goal; ratio = ours / reference "
      "(a row without one has its goal on our figure alone), medians of repeated runs in this "
      "one run.")
sys.exit(1 if failed else 0)
