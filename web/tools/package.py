"""The package format the page fetches and lays out again: "QWV1", the byte length of a
JSON index as a little-endian 32-bit number, the index ([{"name": ..., "size": N}, ...]),
then the files in index order."""
import json
import os
import struct


def write_package(out, entries):
    """Writes [(name, bytes), ...] to out atomically; returns the bytes of the files."""
    index = json.dumps([{"name": name, "size": len(data)} for name, data in entries],
                       separators=(",", ":")).encode("utf-8")
    partial = out + ".partial"
    with open(partial, "wb") as package:
        package.write(b"QWV1" + struct.pack("<I", len(index)) + index)
        for _, data in entries:
            package.write(data)
    os.replace(partial, out)
    return sum(len(data) for _, data in entries)
