#!/usr/bin/python3
"""Packs the scene pictures one night stands on into one file the page fetches with the
night, as it fetches its voices.

Usage: pack-art.py SCENES.json NIGHT.json SCENE_DIR OUT.pack [SKIP_ID...]

Every scene the staging map gives the night (its default and its nodes', for the nodes the
night file holds; "black" is no picture) goes in, and for the ending nodes of the night their
illustrations, as SCENE_DIR/<id>.png named "<id>.png". SKIP_ID names pictures the page has
already (the title's key art, preloaded before the menu).
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from package import write_package  # noqa: E402


def night_number(path):
    digits = "".join(c for c in os.path.basename(path) if c.isdigit())
    return int(digits) if digits else 0


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    scenes_file, night_file, scene_dir, out = sys.argv[1:5]
    skip = set(sys.argv[5:])
    with open(scenes_file, encoding="utf-8") as text:
        staging = json.load(text)
    with open(night_file, encoding="utf-8") as text:
        nodes = [n for n in json.load(text).get("nodes", []) if isinstance(n, dict)]
    number = night_number(night_file)
    night = next((n for n in staging.get("nights", []) if n.get("night") == number), None)
    ids = []

    def want(picture):
        if picture and picture != "black" and picture not in skip and picture not in ids:
            ids.append(picture)

    want(night.get("scene") if night else "store_counter")
    staged = night.get("nodes", {}) if night else {}
    for node in nodes:
        entry = staged.get(node.get("id", ""))
        if isinstance(entry, str):
            want(entry)
        elif isinstance(entry, dict):
            want(entry.get("scene"))
        if str(node.get("type", "")).lower() == "ending":
            want(staging.get("endings", {}).get(node.get("id", ""), {}).get("picture"))
    entries = []
    for picture in ids:
        path = os.path.join(scene_dir, picture + ".png")
        if not os.path.isfile(path):
            sys.exit(f"pack-art: {path} is missing")
        with open(path, "rb") as data:
            entries.append((picture + ".png", data.read()))
    total = write_package(out, entries)
    print(f"pack-art: {os.path.basename(out)}: {len(entries)} pictures, {total} bytes")


if __name__ == "__main__":
    main()
