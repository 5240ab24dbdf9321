#!/usr/bin/python3
"""Packs files under a folder into one file the page fetches and lays out again.

Usage: pack-files.py OUT.pack ROOT FILE...

Each FILE (under ROOT) goes in under its path relative to ROOT, with "/" between folders.
The package is the voice packages' format (package.py), its names such as
"narrative/night1.json".
"""
import os
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from package import write_package  # noqa: E402


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, root = sys.argv[1:3]
    entries = []
    for path in sorted(sys.argv[3:]):
        name = os.path.relpath(path, root).replace(os.sep, "/")
        if name.startswith("../") or any(not part or part.startswith(".") for part in name.split("/")):
            sys.exit(f"pack-files: {path} is not a plain path under {root}")
        with open(path, "rb") as data:
            entries.append((name, data.read()))
    total = write_package(out, entries)
    print(f"pack-files: {os.path.basename(out)}: {len(entries)} files, {total} bytes")


if __name__ == "__main__":
    main()
