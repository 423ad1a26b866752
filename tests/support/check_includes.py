#!/usr/bin/env python3
"""Checks the include graph: every include points down the stack of folders, the
sandbox stands beside the program, tests include only their own folder and
tests/support, no file reaches itself through its includes, and no file of a
folder includes one of its folder's headers only for an error type that header
brings along (it includes the error's own header instead).

Usage: check_includes.py [SOURCE_ROOT]   (exit status 1 and one line per fault)
"""
import os
import re
import sys

# Leaves first: a folder may include its own files and those of folders before it.
STACK = [["text"], ["params"], ["settings"], ["http"], ["upload"], ["client"],
         ["publish", "explorer"], ["app"]]
RANK = {folder: rank for rank, folders in enumerate(STACK) for folder in folders}
# The local platform stands beside the program: it may use the leaves, and
# nothing of the program includes it.
SANDBOX_MAY_USE = {"sandbox", "text", "params"}
PRODUCT = set(RANK) | {"sandbox"}
SOURCE = re.compile(r"\.(h|hpp|cpp|cc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A class or struct defined here (not a forward declaration), at any depth.
DEFINED_TYPE = re.compile(r'^\s*(?:class|struct|enum(?:\s+class)?)\s+(\w+)\b(?!\s*;)', re.M)
# A function declared at namespace level: its name right before "(", unindented.
FREE_FUNCTION = re.compile(r'^(?![#/ \t}])[\w:<>,*& ]*?\b(\w+)\s*\(', re.M)
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')


def files_under(root, top):
    for base, _, names in os.walk(os.path.join(root, top)):
        for name in names:
            if SOURCE.search(name):
                yield os.path.relpath(os.path.join(base, name), root)


def resolve(root, source, name):
    """The include as a path from root, or None for a generated or system file."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name)
    return None


def allowed(source, target):
    """None when source may include target, else why not."""
    src = source.split(os.sep)
    dst = target.split(os.sep)
    if src[0] in RANK:
        if dst[0] == src[0]:
            return None
        if dst[0] == "sandbox":
            return "the program includes the sandbox"
        if dst[0] not in RANK:
            return "the program includes " + dst[0] + "/"
        if RANK[dst[0]] >= RANK[src[0]]:
            return "points up or sideways (%s/ -> %s/)" % (src[0], dst[0])
        return None
    if src[0] == "sandbox":
        return None if dst[0] in SANDBOX_MAY_USE else "the sandbox includes " + dst[0] + "/"
    if src[0] == "tests":
        if dst[0] in PRODUCT:
            return None
        if dst[:2] == ["tests", "support"]:
            return None
        if src[1] == "support":
            return "tests/support includes the tests of one folder"
        if dst[:2] == src[:2]:
            return None
        return "a test includes another folder's test files (%s)" % "/".join(dst[:2])
    if src[0] in ("bench", "fuzz"):
        if dst[0] in PRODUCT or dst[0] == src[0] or dst[:2] == ["tests", "support"]:
            return None
        return "%s/ includes %s" % (src[0], target)
    return None


def declared_names(text):
    """The types and free functions a header declares, split into error types and the rest."""
    code = COMMENT.sub(" ", text)
    types = set(DEFINED_TYPE.findall(code))
    functions = set(FREE_FUNCTION.findall(code)) - {"Q_DECLARE_LOGGING_CATEGORY"}
    errors = {name for name in types if name.endswith("Error")}
    return errors, (types | functions) - errors


def reachable(files, start):
    """start and every file it includes, directly or not."""
    seen, todo = set(), [start]
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        todo.extend(files.get(current, ()))
    return seen


def error_only_includes(root, files):
    """Faults: a file that includes a header of its own folder and uses only an
    error type that comes with it, none of what the header itself declares."""
    names, words = {}, {}
    for source in files:
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        names[source] = declared_names(text)
        code = STRING.sub(" ", COMMENT.sub(" ", INCLUDE.sub(" ", text)))
        words[source] = set(re.findall(r"\w+", code))
    faults = []
    for source, targets in files.items():
        folder = source.split(os.sep)[0]
        if folder not in RANK:
            continue
        own = os.path.splitext(source)[0]
        for target in targets:
            if target.split(os.sep)[0] != folder or os.path.splitext(target)[0] == own:
                continue
            errors, rest = names[target]
            if errors and not rest:
                continue  # an error's own header
            brought = set()
            for header in reachable(files, target):
                brought |= names[header][0]
            used = brought & words[source]
            if used and not (rest & words[source]):
                faults.append("%s includes %s only for %s: include the error's own header" %
                              (source, target, ", ".join(sorted(used))))
    return faults


def cycles(graph):
    """Each include circle once, as a list of files (iterative Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(graph[start]))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in graph:
                    continue
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(graph[nxt])))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1 or node in graph[node]:
                    found.append(sorted(component))
    return found


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    faults = []
    files = {}
    folder_edges = {}
    for top in sorted(PRODUCT | {"tests", "bench", "fuzz"}):
        for source in files_under(root, top):
            with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                names = INCLUDE.findall(f.read())
            targets = [t for t in (resolve(root, source, n) for n in names) if t]
            files[source] = targets
            for target in targets:
                why = allowed(source, target)
                if why:
                    faults.append("%s includes %s: %s" % (source, target, why))
                a, b = source.split(os.sep)[0], target.split(os.sep)[0]
                if a in PRODUCT and b in PRODUCT and a != b:
                    folder_edges.setdefault(a, set()).add(b)
    for folder in PRODUCT:
        folder_edges.setdefault(folder, set())
    for circle in cycles(folder_edges):
        faults.append("folders in a circle: " + " ".join(circle))
    for circle in cycles({f: set(t) for f, t in files.items()}):
        faults.append("files in a circle: " + " ".join(circle))
    faults.extend(error_only_includes(root, files))
    for fault in faults:
        print(fault)
    print("%d files, %d includes checked, %d faults" %
          (len(files), sum(len(t) for t in files.values()), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
