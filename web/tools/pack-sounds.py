#!/usr/bin/python3
"""Packs the rendered sound into the packages the page fetches as it needs them.

Usage: pack-sounds.py SOUNDS.json SOUND_DIR OUT_DIR

SOUND_DIR is the build's Sound folder (ambience/, effects/, music/ of Ogg Vorbis clips).
OUT_DIR gets, in package.py's format with names like "music/night3.ogg":
  title.pack    the title theme and the interface sounds of the menu, asked for after the
                menu's first frame;
  common.pack   every ambience bed and layer and every effect, asked for when a night starts;
  nightN.pack   the music night N plays (its theme and the moods and endings its nodes ask
                for), asked for with the night;
and index.json: {"music/night3": "night3.pack", ...}, each clip's package.
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
from package import write_package  # noqa: E402

MENU_EFFECTS = ("ui_page",)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    map_file, sound_dir, out_dir = sys.argv[1:]
    with open(map_file, encoding="utf-8") as text:
        cues = json.load(text)
    clips = {}
    for folder in ("ambience", "effects", "music"):
        path = os.path.join(sound_dir, folder)
        for name in sorted(os.listdir(path)) if os.path.isdir(path) else []:
            if name.endswith(".ogg"):
                clips[f"{folder}/{name[:-4]}"] = os.path.join(path, name)

    title = cues.get("title", "title")
    packages = {"title": [f"music/{title}"] + [f"effects/{e}" for e in MENU_EFFECTS]}
    nights = sorted(int(n) for n in cues.get("nights", {}))
    for night in nights:
        music = {cues["nights"][str(night)].get("music", "")}
        marker = f"N{night:02d}_"
        for node, entry in cues.get("nodes", {}).items():
            if marker in node:
                music.add(entry.get("music", ""))
        packages[f"night{night}"] = sorted(f"music/{m}" for m in music if m and m != "none")
    placed = {clip for names in packages.values() for clip in names}
    # Music no night names (there is none today) goes with the common package, never missing.
    packages["common"] = sorted(clip for clip in clips if clip not in placed or clip.startswith("ambience/"))

    os.makedirs(out_dir, exist_ok=True)
    index = {}
    for package, names in packages.items():
        entries = []
        for clip in names:
            if clip not in clips:
                sys.exit(f"pack-sounds: {clip} was not rendered (in {sound_dir})")
            if clip in index:  # a piece two nights share goes in the first one's package
                continue
            with open(clips[clip], "rb") as data:
                entries.append((clip + ".ogg", data.read()))
            index[clip] = package + ".pack"
        total = write_package(os.path.join(out_dir, package + ".pack"), entries)
        print(f"pack-sounds: {package}.pack: {len(entries)} clips, {total} bytes")
    with open(os.path.join(out_dir, "index.json"), "w", encoding="utf-8") as out:
        json.dump(index, out, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
