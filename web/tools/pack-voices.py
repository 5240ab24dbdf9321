#!/usr/bin/python3
"""Packs one night's voice lines as Ogg Vorbis into one file the page fetches when the night
is played.

Usage: pack-voices.py NIGHT.json VOICE_DIR OUT.pack [QUALITY]

Every node of the night file with a clip in VOICE_DIR goes in: VOICE_DIR/<node id>.ogg as
it is, else VOICE_DIR/<node id>.wav encoded with oggenc at QUALITY (default -1).
The package is in package.py's format, its names "<node id>.ogg".
"""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from package import write_package  # noqa: E402
import tempfile


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    night_file, voice_dir, out = sys.argv[1:4]
    quality = sys.argv[4] if len(sys.argv) == 5 else "-1"
    with open(night_file, encoding="utf-8") as text:
        nodes = json.load(text).get("nodes", [])
    entries = []
    with tempfile.TemporaryDirectory() as scratch:
        for node in nodes:
            node_id = node.get("id", "") if isinstance(node, dict) else ""
            if not node_id or "/" in node_id:
                continue
            ogg = os.path.join(voice_dir, node_id + ".ogg")
            wav = os.path.join(voice_dir, node_id + ".wav")
            if not os.path.isfile(ogg):
                if not os.path.isfile(wav):
                    continue
                ogg = os.path.join(scratch, node_id + ".ogg")
                subprocess.run(["oggenc", "--quiet", "-q", quality, "-o", ogg, wav], check=True)
            with open(ogg, "rb") as clip:
                entries.append((node_id + ".ogg", clip.read()))
    total = write_package(out, entries)
    print(f"pack-voices: {os.path.basename(out)}: {len(entries)} lines, {total} bytes")


if __name__ == "__main__":
    main()
