#!/usr/bin/env python3
"""Fails when a file under src/ includes a file of a layer above its own.

The layers are written down once, in the comment of src/platform/Layering.h: the layers inside
src/platform (each a list of file pairs) and the order of the folders of src/. Every
`#include "..."` of every .h and .cpp under src/ is checked against them; each fault is printed
as `file:line: layer <its own> includes <file> of layer <another>, which is above it`.

Usage: check-layers.py [ROOT]   (ROOT: the checkout, by default the one holding this script)
"""
import pathlib
import re
import sys

TABLE = pathlib.Path("src/platform/Layering.h")
LAYER_LINE = re.compile(r"^//\s+(\d+)\.\s+([a-z][a-z ]*):\s*(.*)$")
MORE_LINE = re.compile(r"^//\s{6,}(\S.*)$")
FOLDER_LINE = re.compile(r"^//\s+(\w+(?:\s*[<,]\s*\w+)+)\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


class TableError(Exception):
    pass


def read_table(root):
    """(module -> (rank, layer name), [folder ranks]) from the header's comment."""
    path = root / TABLE
    try:
        lines = path.read_text(encoding="utf-8").splitlines()
    except OSError as e:
        raise TableError(f"{path}: cannot read the layer table ({e.strerror})")
    modules, folders = {}, None
    current = None
    for number, line in enumerate(lines, 1):
        layer = LAYER_LINE.match(line)
        more = MORE_LINE.match(line)
        folder = FOLDER_LINE.match(line)
        if layer:
            current = (int(layer.group(1)), layer.group(2).strip())
            names = layer.group(3).split()
        elif more and current:
            names = more.group(1).split()
        else:
            current = None
            if folder and "<" in folder.group(1):
                if folders is not None:
                    raise TableError(f"{path}:{number}: a second order of folders")
                folders = [[name.strip() for name in rank.split(",")] for rank in folder.group(1).split("<")]
            continue
        for name in names:
            if name in modules:
                raise TableError(f"{path}:{number}: {name} is in two layers")
            modules[name] = current
    if not modules:
        raise TableError(f"{path}: no layers found in its comment")
    if not folders or folders[0] != ["platform"]:
        raise TableError(f"{path}: no order of folders starting with platform found in its comment")
    return modules, folders


def place(rel, modules, folders):
    """The layer of a file under src/: (folder rank, folder, platform rank, layer name), or a reason it has none."""
    parts = rel.parts
    top = parts[0] if len(parts) > 1 else rel.stem
    rank = next((i for i, names in enumerate(folders) if top in names), None)
    if rank is None:
        return None, f"{top} is in no rank of the order of folders"
    if top != "platform":
        return (rank, top, 0, top), None
    module = str(pathlib.PurePosixPath(*parts[1:]).with_suffix(""))
    if module not in modules:
        return None, f"platform file {module} is in no layer of {TABLE}"
    sub, name = modules[module]
    return (rank, top, sub, f"platform/{name}"), None


def against(a, b):
    """Why a file of layer a may not include one of layer b, or None when it may."""
    if a[0] != b[0]:
        return "which is above it" if b[0] > a[0] else None
    if a[1] != b[1]:
        return "which is beside it (folders of one rank do not include each other)"
    return "which is above it" if b[2] > a[2] else None


def check(root):
    modules, folders = read_table(root)
    src = root / "src"
    faults = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file() and p != root / TABLE)
    for path in files:
        rel = path.relative_to(src)
        mine, why = place(rel, modules, folders)
        if why:
            faults.append(f"src/{rel}: {why}")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = src / m.group(1)
            if not target.is_file():
                target = path.parent / m.group(1)
            if not target.is_file():
                continue  # not one of ours (a library's, or a generated file)
            theirs, why = place(target.resolve().relative_to(src.resolve()), modules, folders)
            if why:
                faults.append(f"src/{rel}:{number}: includes {m.group(1)}, but {why}")
            elif (why := against(mine, theirs)):
                faults.append(f"src/{rel}:{number}: layer {mine[3]} includes {m.group(1)} of layer {theirs[3]}, {why}")
    return faults, len(files)


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print("usage: check-layers.py [ROOT]   (ROOT: the checkout, by default the one holding this script)")
        return 0
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    try:
        faults, count = check(root)
    except TableError as e:
        print(e, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers of {TABLE}")
        return 1
    print(f"{count} files follow the layers of {TABLE}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
