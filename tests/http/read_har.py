#!/usr/bin/env python3
"""Validates a HAR file against the HAR 1.2 JSON schema of the npm package
har-schema (a folder of its lib/*.json) and reads it back with Python's own
json module, printing one line per entry for the test to compare.

Usage: read_har.py SCHEMA_FOLDER FILE   (exit status 1 and why, on any fault)
"""
import glob
import json
import os
import sys

import jsonschema


def main():
    folder, path = sys.argv[1], sys.argv[2]
    store = {}
    for name in glob.glob(os.path.join(folder, "*.json")):
        with open(name, encoding="utf-8") as f:
            schema = json.load(f)
        store[schema["$id"].rstrip("#")] = schema
    if "har.json" not in store or "entry.json" not in store:
        print("no HAR schema in " + folder)
        return 1
    har_schema = store["har.json"]
    resolver = jsonschema.RefResolver("har.json", har_schema, store=store)
    with open(path, encoding="utf-8") as f:
        har = json.load(f)
    validator = jsonschema.Draft6Validator(har_schema, resolver=resolver,
                                           format_checker=jsonschema.FormatChecker())
    faults = sorted(validator.iter_errors(har), key=lambda e: list(e.absolute_path))
    for fault in faults:
        print("invalid at %s: %s" % ("/".join(str(p) for p in fault.absolute_path), fault.message))
    if faults:
        return 1
    log = har["log"]
    print("version %s entries %d" % (log["version"], len(log["entries"])))
    for e in log["entries"]:
        req, res = e["request"], e["response"]
        line = [req["method"], req["url"], str(res["status"]), "size=%d" % res["content"]["size"]]
        if res["content"].get("_cut"):
            line.append("cut" if res["content"]["text"] and res["content"]["_textTail"]
                        else "cut-without-ends")
        post = req.get("postData")
        if post is not None:
            if "params" in post:
                line.append("params=" + ",".join(
                    "%s%s" % (p["name"], "@" + p["fileName"] if "fileName" in p else "=" + p["value"])
                    for p in post["params"]))
            elif "text" in post:
                line.append("post=" + post["text"])
        auth = [h["value"] for h in req["headers"] if h["name"].lower() == "authorization"]
        if auth:
            line.append("auth=" + auth[0])
        print(" ".join(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
