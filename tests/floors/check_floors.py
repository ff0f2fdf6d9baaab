#!/usr/bin/env python3
"""The floors of app/: each folder sits on a floor and includes only from its own floor or the floors below.

    check_floors.py APP_DIR                      passes when no include runs up a floor
    check_floors.py APP_DIR --expect FILE:LINE   passes when the upward includes found are exactly those given

An include is read the way the build reads it: relative to the including file, then from APP_DIR (the
library's public include folder), then by bare file name (every header folder of the library is on its
include path). Includes of files that are not in the tree (Qt, generated files) are not looked at.
"""
import argparse
import os
import re
import sys

# Lowest first. Folders on one floor may include one another.
FLOORS = [
    ("core", "config"),          # plain helpers and the installation's settings: nothing of the app
    ("platform", "models"),      # the device and the backend's wire; the data a session holds
    ("services",),               # what the screens ask for: sessions, caches, reports
    ("kit", "theme", "routing"), # the screen kit, the look, the pages and their order
    ("components",),             # the shared QML pieces and their C++ items
    ("screens",),                # every role's screens
    ("consent", "startup", "window"),  # what ties it together: the first launch, start-up, the main window
]
FLOOR_OF = {folder: level for level, folders in enumerate(FLOORS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".cpp")


def sources(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def resolve(including, written, known, by_name):
    """The files of the tree an include may name (more than one only for an ambiguous bare name)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), written)).replace(os.sep, "/")
    if beside in known:
        return [beside]
    if written in known:
        return [written]
    if "/" not in written:
        return by_name.get(written, [])
    return []


def top(path):
    return path.split("/", 1)[0]


def check(root):
    """(problems, upward): problems are files outside every floor; upward are (file:line, text) pairs."""
    files = sources(root)
    known = set(files)
    by_name = {}
    for f in files:
        if f.endswith(".h"):
            by_name.setdefault(os.path.basename(f), []).append(f)
    problems, upward = [], []
    for f in files:
        if "/" not in f or top(f) not in FLOOR_OF:
            problems.append(f"{f}: its folder is on no floor (add it to FLOORS in {os.path.basename(__file__)})")
            continue
        floor = FLOOR_OF[top(f)]
        with open(os.path.join(root, f), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                for target in resolve(f, m.group(1), known, by_name):
                    target_floor = FLOOR_OF.get(top(target))
                    if target_floor is not None and target_floor > floor:
                        upward.append((f"{f}:{number}",
                                       f'includes "{m.group(1)}" ({top(target)}, floor {target_floor}) '
                                       f"from {top(f)} (floor {floor})"))
    return problems, upward


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the app's source folder")
    parser.add_argument("--expect", action="append", default=[], metavar="FILE:LINE",
                        help="an upward include that must be found (the check then passes on exactly these)")
    args = parser.parse_args()
    if not os.path.isdir(args.root):
        print(f"no such folder: {args.root}")
        return 2
    problems, upward = check(args.root)
    for p in problems:
        print(p)
    for where, what in upward:
        print(f"{where}: {what}")
    if problems:
        return 1
    found = sorted(where for where, _ in upward)
    if args.expect:
        expected = sorted(args.expect)
        if found != expected:
            print(f"expected exactly these upward includes: {', '.join(expected)}")
            print(f"found: {', '.join(found) or 'none'}")
            return 1
        print(f"the {len(found)} planted upward include(s) found, and nothing else")
        return 0
    if upward:
        print(f"{len(upward)} include(s) run up a floor")
        return 1
    print(f"{len(sources(args.root))} files, no include runs up a floor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
