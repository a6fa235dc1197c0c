#!/usr/bin/env python3
"""Checks the folders of src/ against the floors they stand in, from their #include lines.

Fails when the folders include each other in a cycle anywhere in src/, and when the ui folders
leave their floors: ui/base at the bottom; shelf, notes, pages, index, opening, contents and find side by
side above
it, none including another of them; ui/shell on top. The core library never includes the ui.
Prints each offending include and exits with 1; exits with 0 when the tree keeps its floors.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SIDE_BY_SIDE = {"ui/shelf", "ui/notes", "ui/pages", "ui/index", "ui/opening", "ui/contents", "ui/find"}
FLOOR = {"ui/base": 0, **{folder: 1 for folder in SIDE_BY_SIDE}, "ui/shell": 2}


def folder_of(path):
    """The folder of a path under src/ ("core/pages", "ui/shell"); "" for a file at its top."""
    parent = pathlib.PurePosixPath(path).parent.as_posix()
    return "" if parent == "." else parent


def include_graph(src):
    """Every include between two folders of `src`: {(from, to): [(file, line, included)]}."""
    edges = {}
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        relative = file.relative_to(src).as_posix()
        source = folder_of(relative)
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or not (src / match.group(1)).is_file():
                continue  # a library's header, or one beside the file
            target = folder_of(match.group(1))
            if target != source:
                edges.setdefault((source, target), []).append((relative, number, match.group(1)))
    return edges


def cycles(edges):
    """The folders that stand in a cycle, each cycle as a sorted list (strongly connected parts)."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph[node]):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            part = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                part.append(member)
                if member == node:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def floor_faults(edges):
    """The includes that break the floors: (why, file, line, included)."""
    faults = []
    for (source, target), where in sorted(edges.items()):
        why = None
        if source.startswith("core") and target.startswith("ui"):
            why = "the core library includes the ui"
        elif source in SIDE_BY_SIDE and target in SIDE_BY_SIDE:
            why = f"{source} and {target} stand side by side"
        elif source in FLOOR and target in FLOOR and FLOOR[target] > FLOOR[source]:
            why = f"{source} includes {target}, a floor above it"
        elif source.startswith("ui") and target.startswith("ui") and (source not in FLOOR or target not in FLOOR):
            why = f"{source if source not in FLOOR else target} is in no floor of the ui"
        if why:
            faults += [(why, *place) for place in where]
    return faults


def main(argv):
    src = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    edges = include_graph(src)
    failed = False
    for part in cycles(edges):
        failed = True
        print("folders in a cycle: " + ", ".join(part))
        for (source, target), where in sorted(edges.items()):
            if source in part and target in part:
                for file, line, included in where:
                    print(f"  {file}:{line}: {included}")
    for why, file, line, included in floor_faults(edges):
        failed = True
        print(f"{file}:{line}: {included}: {why}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
