#!/usr/bin/python3
"""Draws the home-screen icons from one of the game's portraits.

Usage: make-icons.py PORTRAIT.svg OUT_DIR

The portrait (512 x 640) is cut to its middle square for the plain icons (192 and 512
pixels) and, for the maskable one, shrunk into the safe circle on its own background.
"""
import os
import re
import subprocess
import sys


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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    portrait, out_dir = sys.argv[1:]
    with open(portrait, encoding="utf-8") as text:
        svg = text.read()
    background = re.search(r'<rect width="512" height="640" fill="(#[0-9a-fA-F]{6})"', svg)
    background = background.group(1) if background else "#070605"
    os.makedirs(out_dir, exist_ok=True)
    square = with_view(svg, "0 64 512 512", 512)
    render(square, os.path.join(out_dir, "icon-192.png"), 192, background)
    render(square, os.path.join(out_dir, "icon-512.png"), 512, background)
    # Maskable: the picture within the middle 80%, the rest the portrait's own background.
    render(with_view(svg, "-64 0 640 640", 512), os.path.join(out_dir, "icon-maskable-512.png"), 512, background)


if __name__ == "__main__":
    main()
