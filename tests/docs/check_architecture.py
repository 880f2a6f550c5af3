#!/usr/bin/env python3
"""Holds docs/architecture.md to the code.

    check_architecture.py SOURCE_DIR

- Every path the map names in backticks (`cli/run/run.cpp`, `cli/report/`) exists, and every
  step written `file:function` names a function that file defines or declares.
- The folder rule: the table of cli/ folders says which folders each may use; every #include of
  a folder's sources (its tests aside) names only the folder itself or one it may use, and every
  folder of cli/ that holds sources is in the table.
- No source of cli/ is compiled by a build file outside its own folder (each source belongs to
  one target).
Prints one line per fault and exits 1 when there is any.
"""

import pathlib
import re
import sys

ROOTS = ("cli/", "python/", "src/", "include/", "refhost/", "tests/", "docs/", "bench/",
         "examples/", "scripts/", "cmake/", "fortran/")


def main():
    root = pathlib.Path(sys.argv[1])
    doc = (root / "docs/architecture.md").read_text(encoding="utf-8")
    faults = []

    # Paths and file:function steps.
    for token in re.findall(r"`([^`\s]+)`", doc):
        path, _, function = token.partition(":")
        if not path.startswith(ROOTS):
            continue
        target = root / path
        if not target.exists():
            faults.append(f"docs/architecture.md names {path}, which does not exist")
            continue
        if function:
            name = function.split("::")[-1].rstrip("()")
            text = target.read_text(encoding="utf-8", errors="replace")
            if not re.search(r"\b" + re.escape(name) + r"\b", text):
                faults.append(f"docs/architecture.md: {path} has no {function}")

    # The folder table: rows "| `cli/X/` | ... | `Y`, `Z` |" whose last cell lists what X may use.
    rule = {}
    for line in doc.splitlines():
        m = re.match(r"\|\s*`cli/([a-z_]+)/`\s*\|(.*)\|\s*$", line)
        if m:
            cells = m.group(2).split("|")
            rule[m.group(1)] = set(re.findall(r"`([a-z_]+)/?`", cells[-1]))
    if not rule:
        faults.append("docs/architecture.md has no table of cli/ folders and what each may use")
    cli = root / "cli"
    for folder in sorted(p for p in cli.iterdir() if p.is_dir()):
        sources = [p for p in folder.rglob("*") if p.suffix in (".cpp", ".hpp")]
        if not sources or folder.name == "tests":
            continue
        if folder.name not in rule:
            faults.append(f"cli/{folder.name}/ is not in the map's table of folders")
            continue
        allowed = rule[folder.name] | {folder.name}
        for source in sources:
            if source.name.endswith("_test.cpp"):
                continue
            for used in re.findall(r'^#include "([a-z_]+)/', source.read_text(encoding="utf-8"),
                                   re.M):
                if (cli / used).is_dir() and used not in allowed:
                    faults.append(f"{source.relative_to(root)} includes {used}/, which "
                                  f"cli/{folder.name}/ may not use")

    # Sources compiled outside their folder's own build file.
    for build in root.rglob("CMakeLists.txt"):
        if any(part.startswith("build") for part in build.relative_to(root).parts):
            continue
        text = build.read_text(encoding="utf-8")
        for m in re.finditer(r"cli/[A-Za-z0-9_/]+\.cpp", text):
            faults.append(f"{build.relative_to(root)} compiles {m.group(0)}, a source of "
                          "another target")

    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
