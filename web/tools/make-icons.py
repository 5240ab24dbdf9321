#!/usr/bin/python3
"""Draws the home-screen icons from one of the game's portraits.

Usage: make-icons.py PORTRAIT.svg OUT_DIR X Y SIZE

Portraits are cut-out figures on a transparent canvas; the square of SIZE at X, Y (in the
portrait's own units) is the plain icons (192 and 512 pixels) on the night backdrop, and
the maskable one shows the same square within the middle 80% of a wider one.
"""
import os
import re
import struct
import subprocess
import sys

# The art direction's night: the backdrop behind every picture, the icons' too.
NIGHT = "#0B1018"


def with_view(svg, view_box, size):
    root = re.search(r"<svg\b[^>]*>", svg)
    if not root:
        sys.exit("make-icons: no <svg> element")
    tag = root.group(0)
    tag = re.sub(r'\s(width|height|viewBox)="[^"]*"', "", tag)
    tag = tag.replace("<svg", f'<svg width="{size}" height="{size}" viewBox="{view_box}"', 1)
    return svg[: root.start()] + tag + svg[root.end():]


def render(svg, out, size, background):
    source = out + ".svg"
    with open(source, "w", encoding="utf-8") as text:
        text.write(svg)
    subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                    "--background-color", background, "--format", "png", "--output", out, source],
                   check=True)
    os.remove(source)


def write_ico(pngs, out):
    """An ICO file whose images are the PNG files given (a browser's /favicon.ico)."""
    images = []
    for png in pngs:
        with open(png, "rb") as data:
            images.append(data.read())
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for image in images:
        width, height = struct.unpack(">II", image[16:24])
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as ico:
        ico.write(header + entries + b"".join(images))


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    portrait, out_dir = sys.argv[1:3]
    try:
        x, y, size = (float(value) for value in sys.argv[3:])
    except ValueError:
        sys.exit(__doc__)
    if size <= 0:
        sys.exit("make-icons: the square needs a positive size")
    with open(portrait, encoding="utf-8") as text:
        svg = text.read()
    os.makedirs(out_dir, exist_ok=True)
    square = with_view(svg, f"{x:g} {y:g} {size:g} {size:g}", 512)
    render(square, os.path.join(out_dir, "icon-192.png"), 192, NIGHT)
    render(square, os.path.join(out_dir, "icon-512.png"), 512, NIGHT)
    # Maskable: the same square within the middle 80%, the safe circle of every mask.
    margin = size / 8
    wide = with_view(svg, f"{x - margin:g} {y - margin:g} {size + 2 * margin:g} {size + 2 * margin:g}", 512)
    render(wide, os.path.join(out_dir, "icon-maskable-512.png"), 512, NIGHT)
    # The address bar's icon, where a browser looks for it without asking the page.
    small = []
    for size in (16, 32, 48):
        png = os.path.join(out_dir, f"favicon-{size}.tmp")
        render(square, png, size, NIGHT)
        small.append(png)
    write_ico(small, os.path.join(out_dir, "favicon.ico"))
    for png in small:
        os.remove(png)


if __name__ == "__main__":
    main()
