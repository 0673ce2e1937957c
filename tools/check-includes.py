#!/usr/bin/env python3
"""Fails when an include under src/ runs from a lower room to a higher one, names a room not in the
order below, or when files include each other in a loop.

usage: check-includes.py SRC_DIR
"""
import os
import re
import sys

# The rooms of src/, lowest first: a file may include from its own room and from any room below it.
# The arithmetic is the ground floor; the platform layer knows nothing of the picture; the scene holds
# the state; the geometry computes and draws the picture; the explanations are computed from it; the
# frame loop (app) runs it all; the renderer program drives the frame loop.
ROOMS = ["arithmetic", "platform", "scene", "geometry", "explain", "app", "render"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return INCLUDE.findall(f.read())


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src = os.path.abspath(argv[1])
    rank = {room: k for k, room in enumerate(ROOMS)}
    problems = []
    graph = {}
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            room = relative.split("/")[0]
            if "/" not in relative:
                continue  # the programs' entry points beside the rooms stand above them all
            if room not in rank:
                problems.append(f"{relative}: the room '{room}' is not in the order of tools/check-includes.py")
                continue
            graph[relative] = []
            for included in includes_of(path):
                target_room = included.split("/")[0]
                if "/" not in included or not os.path.exists(os.path.join(src, included)):
                    continue  # a file beside it, or a generated or outside header
                graph[relative].append(included)
                if target_room not in rank:
                    problems.append(f"{relative}: includes {included}, of the room '{target_room}', which is "
                                    f"not in the order of tools/check-includes.py")
                elif rank[target_room] > rank[room]:
                    problems.append(f"{relative}: the {room} room includes {included}, from the {target_room} "
                                    f"room above it (order, lowest first: {' < '.join(ROOMS)})")

    # Loops: a depth-first walk that meets a file still on its own path.
    state = {}
    path_stack = []

    def walk(node):
        state[node] = "open"
        path_stack.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                loop = path_stack[path_stack.index(nxt):] + [nxt]
                problems.append("files include each other in a loop: " + " -> ".join(loop))
            elif nxt not in state:
                walk(nxt)
        path_stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            walk(node)

    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(graph)} files in {len(set(f.split('/')[0] for f in graph))} rooms: every include runs "
          f"downward and none loops")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
