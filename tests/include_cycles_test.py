"""No include cycle between the units of common and of each program
folder: a unit is a file pair NAME.h and NAME.cc (or one of them), and
unit A depends on unit B when a file of A includes B's header.  A cycle
means two units that each need the other, so neither can be read, tested
or changed alone.  Prints each cycle found; the exit status is 1 when
there is any.

    python3 include_cycles_test.py SOURCE_DIR
"""
import os
import re
import sys

FOLDERS = ("common", "gridplan", "tplfill", "kapmake", "sheetfetch", "gridrun")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def units(source_dir):
    """Each unit (its path without extension, from SOURCE_DIR) and the
    units its files include."""
    graph = {}
    for folder in FOLDERS:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for name in files:
                stem, extension = os.path.splitext(name)
                if extension not in (".h", ".cc"):
                    continue
                path = os.path.join(root, name)
                unit = os.path.relpath(os.path.join(root, stem), source_dir)
                graph.setdefault(unit, set())
                with open(path, encoding="utf-8") as text:
                    for included in INCLUDE.findall(text.read()):
                        target = os.path.splitext(included)[0]
                        if target != unit:
                            graph[unit].add(target)
    # Only units of the folders count; test and library headers do not.
    return {unit: {t for t in targets if t in graph}
            for unit, targets in graph.items()}


def cycles(graph):
    """The strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for target in sorted(graph[unit]):
            if target not in index:
                visit(target)
                low[unit] = min(low[unit], low[target])
            elif target in on_stack:
                low[unit] = min(low[unit], index[target])
        if low[unit] == index[unit]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == unit:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def main():
    graph = units(sys.argv[1])
    if len(graph) < 40:
        print("FAIL: only %d units found under %s" % (len(graph), sys.argv[1]))
        return 1
    found = cycles(graph)
    for component in found:
        print("FAIL: include cycle between " + ", ".join(component))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
