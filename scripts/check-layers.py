#!/usr/bin/python3
"""Fails when an include runs from a lower layer to a higher one, or a layer declares its names
outside its own namespace.

    scripts/check-layers.py [ROOT]      checks the tree at ROOT (default: this clone)
    scripts/check-layers.py --self-test plants upward includes in a scratch tree and checks
                                        that each is reported

Each folder below is a layer; a file may include its own layer and the layers listed for it.
Includes name their folder ("runs/Run.h", "MainUnit/Colors.h", <Quenlor/NeuralNet.h>); a bare
"X.h" is a file of the includer's own folder. Tests, benchmarks, fuzz targets and examples may
include anything.
"""

import pathlib
import re
import sys
import tempfile

# folder -> layer, longest folder first when looked up
FOLDERS = {
    "Quenlor": "library",
    "Headless/json": "json",
    "Headless/files": "files",
    "MainUnit": "game",
    "Headless/formats": "formats",
    "Headless/runs": "runs",
    "Headless/reports": "reports",
    "window": "window",
    "app/common": "app-common",
    "app": "app",
    "python/src": "python",
}

# what an include's first folder names
PREFIXES = {
    "Quenlor": "library",
    "json": "json",
    "files": "files",
    "MainUnit": "game",
    "formats": "formats",
    "runs": "runs",
    "reports": "reports",
    "window": "window",
    "common": "app-common",
    "quenlor-run": "app",
    "quenlor-test": "app",
}

BELOW = {
    "library": set(),
    "json": set(),
    "files": {"library"},
    "game": {"library"},
    "formats": {"game", "library", "json", "files"},
    "runs": {"formats", "game", "library", "json", "files"},
    "reports": {"runs", "formats", "game", "library", "json", "files"},
    "window": {"game", "library"},
    "app-common": {"files", "library"},
    "app": {"app-common", "window", "reports", "runs", "formats", "game", "library", "json",
            "files"},
    "python": {"reports", "runs", "formats", "game", "library", "json", "files"},
}

# layer -> the namespace its files declare their names in (the layers not listed keep the names
# the program's design gives them)
NAMESPACES = {
    "json": "Headless::Json",
    "files": "Headless::Files",
    "formats": "Headless::Formats",
    "runs": "Headless::Runs",
    "reports": "Headless::Reports",
    "app-common": "App",
    "app": "App",
    "game": "MainUnit",
    "library": "Quenlor",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def top_level_namespaces(text):
    """The named namespaces a file opens outside any other (a closing brace carries its
    namespace's name in a comment, as clang-format writes it)."""
    opened, depth = [], 0
    for line in text.splitlines():
        match = re.match(r'namespace ([A-Za-z_][\w:]*)? ?\{', line)
        if match:
            if depth == 0 and match.group(1):
                opened.append(match.group(1))
            depth += 1
        elif re.match(r'\} // namespace\b', line):
            depth = max(depth - 1, 0)
    return opened


def layer_of(path):
    text = path.as_posix()
    for folder in sorted(FOLDERS, key=len, reverse=True):
        if text == folder or text.startswith(folder + "/"):
            return FOLDERS[folder]
    return None


def problems(root):
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or "build" in path.relative_to(root).parts:
            continue
        relative = path.relative_to(root)
        own = layer_of(relative)
        if own is None:
            continue
        text = path.read_text(errors="replace")
        wanted = NAMESPACES.get(own)
        opened = top_level_namespaces(text)
        # A layer may open a lower layer's namespace beside its own, to declare a name of it
        # ahead.
        lower = {NAMESPACES.get(layer) for layer in BELOW[own]}
        mine = [name for name in opened if name == wanted or name.startswith(f"{wanted}::")]
        if wanted is not None and opened and (not mine or any(
                name not in mine and name not in lower for name in opened)):
            found.append(f"{relative}: the {own} layer declares names in namespace "
                         f"{', '.join(opened)}, not {wanted}")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            first = name.split("/")[0]
            if "/" not in name:
                if bracket == '"':
                    continue  # a file of the includer's own folder
                target = None  # a standard or system header
            else:
                target = PREFIXES.get(first)
            if target is None or target == own or target in BELOW[own]:
                continue
            found.append(f"{relative}:{number}: the {own} layer includes {name} "
                         f"of the {target} layer above it")
    return found


def self_test():
    planted = {
        "Headless/runs/Run.h": '#include "reports/StudyReport.h"\n',
        "Headless/json/JsonWriter.h": '#include "MainUnit/Colors.h"\n',
        "MainUnit/Colors.h": '#include "formats/Trace.h"\n',
        "Quenlor/NeuralNet.cpp": '#include "MainUnit/Colors.h"\n',
        "window/MainUnit.h": '#include "formats/Session.h"\n',
        "Headless/formats/Trace.cpp": 'namespace MainUnit {\n}\n',
    }
    allowed = {
        "Headless/reports/StudyReport.h": '#include "runs/Run.h"\n#include <vector>\n',
        "window/SpinEdit.h": '#include "MainUnit/Colors.h"\n#include <QWidget>\n',
        "app/quenlor-run/Options.cpp": '#include "quenlor-run/Options.h"\n#include "reports/X.h"\n',
        "Headless/runs/Study.h": 'namespace Headless::Files {\n} // namespace Headless::Files\nnamespace Headless::Runs {\n} // namespace Headless::Runs\n',
    }
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for name, text in {**planted, **allowed}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = problems(root)
    reported = {line.split(":")[0] for line in found}
    if reported != set(planted):
        print("check-layers.py: the self-test expected reports for", sorted(planted),
              "and got", found, file=sys.stderr)
        return 1
    print(f"check-layers.py: self-test: all {len(planted)} planted faults reported")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).parents[1])
    found = problems(root.resolve())
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"check-layers.py: {len(found)} includes run upward", file=sys.stderr)
        return 1
    print("== Layers: no include runs from a lower layer to a higher one; each layer has its namespace")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
