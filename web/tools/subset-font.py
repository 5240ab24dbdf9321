#!/usr/bin/python3
"""Cuts the Simplified Chinese face down to the characters the game can show.

Usage: subset-font.py OUT.otf CHARACTERS.txt FONT.ttc SOURCE...

The characters are every character of the night files and of the program's sources (the
texts of the screens and messages), with printable ASCII and the full-width forms.
SOURCE is a file or a folder (searched for .json, .h and .cpp files). The face keeps its
hints; the layout tables go, since the game places glyphs one by one.
"""
import os
import subprocess
import sys

from fontTools.ttLib import TTCollection

FAMILY = "Noto Sans CJK SC"


def source_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in sorted(os.walk(path)):
                for name in sorted(names):
                    if name.endswith((".json", ".h", ".cpp")):
                        yield os.path.join(folder, name)
        else:
            yield path


def collect(paths):
    characters = {chr(code) for code in range(0x20, 0x7F)}
    characters |= {chr(code) for code in range(0xFF01, 0xFF5F)}  # full-width ASCII forms
    characters |= set("\u3000、。〈〉《》「」『』【】〔〕〖〗〜・…—–‘’“”·")
    for path in source_files(paths):
        with open(path, encoding="utf-8") as text:
            characters |= {c for c in text.read() if ord(c) > 0x7F and c.isprintable()}
    return "".join(sorted(characters))


def face_index(collection_path):
    collection = TTCollection(collection_path, lazy=True)
    for index, face in enumerate(collection.fonts):
        if face["name"].getDebugName(1) == FAMILY:
            return index
    sys.exit(f"subset-font: no face named {FAMILY} in {collection_path}")


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    out, characters_file, font, sources = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    characters = collect(sources)
    with open(characters_file, "w", encoding="utf-8") as text:
        text.write(characters)
    subprocess.run(
        [
            "pyftsubset", font, f"--font-number={face_index(font)}", f"--text-file={characters_file}",
            "--layout-features=", "--drop-tables+=GSUB,GPOS,GDEF,BASE,JSTF,VORG,vhea,vmtx",
            "--no-glyph-names", "--name-IDs=0,1,2,3,4,5,6", "--name-languages=*", f"--output-file={out}",
        ],
        check=True,
    )
    cjk = sum(1 for c in characters if ord(c) > 0x2E80)
    print(f"subset-font: {len(characters)} characters ({cjk} CJK), {os.path.getsize(out)} bytes")


if __name__ == "__main__":
    main()
