#!/usr/bin/python3
"""Lays out the web site from the build's outputs.

Usage: stage-site.py SITE_DIR WEB_SOURCE_DIR GAME_DIR ICON_DIR STORY_PACK SOUND_DIR PACK...

SITE_DIR is made afresh with the page (index.html, page.js, the manifest), the game
(quietwick.js, .wasm, .data from GAME_DIR), the icons, the service worker, the story
package (quietwick-story.data: the nights and portraits, fetched once the menu shows) and
the voice packages (each renamed after its contents, voices/night1.0123abcd.pack, so that a changed
night is fetched anew), the art packages (a PACK in a folder named art: art/night1.89abcdef.pack,
a night's scene pictures, fetched with its voices) and the sound packages of SOUND_DIR
(pack-sounds.py's, "-" for none; renamed after their contents too, sound/night3.0123abcd.pack).
page.js and sw.js get the build's file list, sizes and version, and which package holds each
clip and picture.
Each file that compresses gets a brotli (.br, quality 11) and a gzip (.gz) copy beside it,
which a server sends as they are: brotli at its best takes seconds per megabyte.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

MARKER = re.compile(r"/\* @QUIETWICK_BUILD@ \*/ \{[^\n]*\}")
NIGHT = re.compile(r"night(\d+)")
COMPRESSIBLE = (".html", ".js", ".wasm", ".data", ".webmanifest", ".json")


def precompress(site):
    files = [os.path.join(folder, name) for folder, _, names in os.walk(site) for name in names
             if name.endswith(COMPRESSIBLE)]
    running = [subprocess.Popen(["brotli", "--quality=11", "--keep", "--force", path]) for path in files]
    for path in files:
        with open(path, "rb") as raw, gzip.open(path + ".gz", "wb", compresslevel=9) as packed:
            shutil.copyfileobj(raw, packed)
    if any(process.wait() != 0 for process in running):
        sys.exit("stage-site: brotli failed")
    # brotli gives its copy the source's time cut to whole seconds, which reads as older
    # than the source: a server that checks would compress the file again on every request
    # (serve.mjs does, at a lower quality). Both copies get the source's exact time.
    for path in files:
        source = os.stat(path)
        for copy in (path + ".br", path + ".gz"):
            os.utime(copy, ns=(source.st_atime_ns, source.st_mtime_ns))


def digest(paths):
    hasher = hashlib.sha256()
    for path in paths:
        with open(path, "rb") as data:
            hasher.update(os.path.basename(path).encode() + b"\0" + data.read())
    return hasher.hexdigest()


def pack_names(pack):
    """The file names a package holds, from its index."""
    with open(pack, "rb") as data:
        head = data.read(8)
        if head[:4] != b"QWV1":
            sys.exit(f"stage-site: {pack} is not a package")
        length = int.from_bytes(head[4:8], "little")
        return [entry["name"] for entry in json.loads(data.read(length))]


def write_with_build(source, target, build):
    with open(source, encoding="utf-8") as text:
        content = text.read()
    content, count = MARKER.subn(lambda _: "/* @QUIETWICK_BUILD@ */ " + json.dumps(build, ensure_ascii=False), content)
    if count != 1:
        sys.exit(f"stage-site: {source} has no build marker")
    with open(target, "w", encoding="utf-8") as text:
        text.write(content)


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    site, web, game, icons, story, sound = sys.argv[1:7]
    packs = sys.argv[7:]
    partial = site + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(os.path.join(partial, "icons"))
    os.makedirs(os.path.join(partial, "voices"))
    os.makedirs(os.path.join(partial, "art"))
    os.makedirs(os.path.join(partial, "sound"))

    for name in ("quietwick.js", "quietwick.wasm", "quietwick.data"):
        shutil.copy2(os.path.join(game, name), os.path.join(partial, name))
    shutil.copy2(story, os.path.join(partial, "quietwick-story.data"))
    for name in ("index.html", "manifest.webmanifest", "preview.js"):
        shutil.copy2(os.path.join(web, name), os.path.join(partial, name))
    for name in sorted(os.listdir(icons)):
        if name.endswith(".png"):
            shutil.copy2(os.path.join(icons, name), os.path.join(partial, "icons", name))
    shutil.copy2(os.path.join(icons, "favicon.ico"), os.path.join(partial, "favicon.ico"))

    # Voices: the node ids of night N carry the marker "N0N_", which is how the game finds
    # the package a line is in.
    # Art: the same markers, and each picture's file name for a scene asked for by itself.
    voices = {}
    art = {}
    for pack in sorted(packs):
        night = NIGHT.search(os.path.basename(pack))
        if not night:
            sys.exit(f"stage-site: cannot tell the night of {pack}")
        number = int(night.group(1))
        kind = "art" if os.path.basename(os.path.dirname(pack)) == "art" else "voices"
        name = f"night{number}.{digest([pack])[:8]}.pack"
        shutil.copy2(pack, os.path.join(partial, kind, name))
        if kind == "voices":
            voices[f"N{number:02d}_"] = "voices/" + name
            continue
        art[f"N{number:02d}_"] = "art/" + name
        for picture in pack_names(pack):
            art.setdefault(picture, "art/" + name)

    # Sound: each clip's package, by the clip's path under Sound/ without its extension.
    sounds = {}
    if sound != "-":
        with open(os.path.join(sound, "index.json"), encoding="utf-8") as text:
            index = json.load(text)
        renamed = {}
        for package in sorted(set(index.values())):
            source = os.path.join(sound, package)
            name = f"{package[:-len('.pack')]}.{digest([source])[:8]}.pack"
            shutil.copy2(source, os.path.join(partial, "sound", name))
            renamed[package] = "sound/" + name
        sounds = {clip: renamed[package] for clip, package in sorted(index.items())}

    shell = ["index.html", "page.js", "preview.js", "manifest.webmanifest", "quietwick.js", "quietwick.wasm",
             "quietwick.data", "quietwick-story.data", "favicon.ico"]
    shell += ["icons/" + name for name in sorted(os.listdir(os.path.join(partial, "icons")))]
    files = {name: os.path.getsize(os.path.join(partial, name)) for name in shell if name != "page.js"}
    sources = [os.path.join(partial, name) for name in shell if name != "page.js"] + [os.path.join(web, "page.js"), os.path.join(web, "sw.js")]
    packages = sorted(set(voices.values()) | set(sounds.values()) | set(art.values()))
    version = digest(sources + [os.path.join(partial, path) for path in packages])[:12]
    build = {"version": version, "files": files, "voices": voices, "sounds": sounds, "art": art}
    write_with_build(os.path.join(web, "page.js"), os.path.join(partial, "page.js"), build)
    # The worker keeps every package it fetched that this build still lists.
    write_with_build(os.path.join(web, "sw.js"), os.path.join(partial, "sw.js"),
                     {"version": version, "shell": ["./"] + shell, "voices": voices, "sounds": sounds,
                      "art": art})

    precompress(partial)
    shutil.rmtree(site, ignore_errors=True)
    os.replace(partial, site)
    print(f"stage-site: {site} (build {version})")


if __name__ == "__main__":
    main()
