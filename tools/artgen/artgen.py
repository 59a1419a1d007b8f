#!/usr/bin/env python3
"""Regenerates all built-in art of the launcher: the pixel font, the four UI
themes (theme.json, nine-slice pictures, icon sheets, cursors), the item
icon sheet and the production pictures. Deterministic: running it twice
gives byte-identical files."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import art  # noqa: E402
import font  # noqa: E402
import icons  # noqa: E402
import items  # noqa: E402
import themes  # noqa: E402


def main():
    root = os.path.abspath(os.path.join(HERE, "..", ".."))
    assets = os.path.join(root, "assets")
    os.makedirs(assets, exist_ok=True)
    font.build(os.path.join(assets, "m5x7.ttf"))
    with open(os.path.join(assets, "m5x7.LICENSE.txt"), "w", newline="\n") as f:
        f.write(font.LICENSE)
    themes.build(assets)
    icons.build(assets)
    names = items.build(os.path.join(root, "client", "icons"))
    art.build(os.path.join(root, "art"))
    print("artgen: font, %d themes, %d item icons, production pictures written" % (len(themes.THEMES), len(names)))


if __name__ == "__main__":
    main()
