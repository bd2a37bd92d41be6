#!/usr/bin/env python3
"""The program's house as its includes draw it: one node per subsystem folder
(app/shell, app/screens, plugins/window_manager, runtime, host/win32, ...),
an arrow wherever a file includes a header of another folder.

Prints the arrows and fails (exit 1) on a circle, or on an arrow back up:
the runtime reaches nothing above it, plugins reach only the runtime, and
nothing but the host reaches the host.

Usage: include_graph.py [SOURCE_DIR]"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
tops = ["host", "runtime", "plugins", "app"]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def node(path):
    """The subsystem a file belongs to: its first two folders (app/keyboard),
    platform subfolders (win32, x11, qml) counting with their parent."""
    parts = os.path.relpath(path, root).split(os.sep)[:-1]
    if parts[0] in ("runtime",):
        return parts[0]
    return "/".join(parts[:2])


files = []
for top in tops:
    for folder, _, names in os.walk(os.path.join(root, top)):
        files += [os.path.join(folder, n) for n in names if n.endswith((".h", ".cpp"))]
by_name = {}
for f in files:
    by_name.setdefault(os.path.basename(f), []).append(f)

edges = {}
for f in files:
    with open(f, encoding="utf-8", errors="replace") as source:
        text = source.read()
    for name in include.findall(text):
        here = os.path.normpath(os.path.join(os.path.dirname(f), name))
        if os.path.exists(here):
            targets = [here]
        else:
            candidates = by_name.get(os.path.basename(name), [])
            # A header that two folders have (win32/x11 twins) is the one beside the includer.
            near = [c for c in candidates if node(c) == node(f)]
            targets = near or candidates
        for target in targets[:1]:
            if node(target) != node(f):
                edges.setdefault(node(f), set()).add(node(target))

problems = []
for source, targets in sorted(edges.items()):
    print(f"{source} -> {', '.join(sorted(targets))}")
    for target in targets:
        top_from, top_to = source.split("/")[0], target.split("/")[0]
        if top_from == "runtime" and top_to != "runtime":
            problems.append(f"arrow back up: {source} -> {target}")
        if top_from == "plugins" and top_to not in ("plugins", "runtime"):
            problems.append(f"arrow back up: {source} -> {target}")
        if top_to == "host" and top_from != "host":
            problems.append(f"arrow back up: {source} -> {target}")

# Circles: a depth-first walk that meets a node still on its path.
state = {}


def walk(n, path):
    state[n] = "open"
    for m in sorted(edges.get(n, ())):
        if state.get(m) == "open":
            problems.append("circle: " + " -> ".join(path[path.index(m):] + [m]))
        elif m not in state:
            walk(m, path + [m])
    state[n] = "done"


for n in sorted(edges):
    if n not in state:
        walk(n, [n])

for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
