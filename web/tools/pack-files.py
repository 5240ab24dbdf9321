#!/usr/bin/python3
"""Packs files under a folder into one file the page fetches and lays out again.

Usage: pack-files.py OUT.pack ROOT FILE...

Each FILE (under ROOT) goes in under its path relative to ROOT, with "/" between folders.
The package is the voice packages' format: "QWV1", the byte length of a JSON index as a
little-endian 32-bit number, the index ([{"name": "narrative/night1.json", "size": N}, ...]),
then the files in index order.
"""
import json
import os
import struct
import sys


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
    index = json.dumps([{"name": name, "size": len(data)} for name, data in entries],
                       separators=(",", ":")).encode("utf-8")
    partial = out + ".partial"
    with open(partial, "wb") as package:
        package.write(b"QWV1" + struct.pack("<I", len(index)) + index)
        for _, data in entries:
            package.write(data)
    os.replace(partial, out)
    total = sum(len(data) for _, data in entries)
    print(f"pack-files: {os.path.basename(out)}: {len(entries)} files, {total} bytes")


if __name__ == "__main__":
    main()
