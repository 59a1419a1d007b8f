"""Production pictures for the five action icons that have finished art.

They live under art/icons/action/<name>.png, the path the item sheet's cell
names give, and replace the sheet's own cells at start. Sizes differ on
purpose: 48 x 48 (an exact double, reduced with nearest-neighbour), 36 x 36
(not a whole multiple, smoothed when fitted) and 24 x 24 (drawn unchanged).
Like every action icon they are white symbols on transparency.
"""

import os

from PIL import Image, ImageDraw

from common import new_rgba, parse_map, save_png
from items import ACTIONS, trim

WHITE = (255, 255, 255, 255)


def map_image(rows, size):
    rows = trim(rows)
    h, w = len(rows), len(rows[0])
    img = new_rgba(size, size)
    x0, y0 = (size - w) // 2, (size - h + 1) // 2
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "W":
                img.putpixel((x0 + x, y0 + y), WHITE)
    return img


def epx(img):
    """Double a pixel-art picture, rounding off diagonal steps (EPX)."""
    w, h = img.size
    src = img.load()
    out = new_rgba(w * 2, h * 2)
    dst = out.load()

    def at(x, y):
        if 0 <= x < w and 0 <= y < h:
            return src[x, y]
        return (0, 0, 0, 0)

    for y in range(h):
        for x in range(w):
            p = src[x, y]
            a, b, c, d = at(x, y - 1), at(x + 1, y), at(x - 1, y), at(x, y + 1)
            e1 = e2 = e3 = e4 = p
            if c == a and c != d and a != b:
                e1 = a
            if a == b and a != c and b != d:
                e2 = b
            if d == c and d != b and c != a:
                e3 = c
            if b == d and b != a and d != c:
                e4 = d
            dst[2 * x, 2 * y] = e1
            dst[2 * x + 1, 2 * y] = e2
            dst[2 * x, 2 * y + 1] = e3
            dst[2 * x + 1, 2 * y + 1] = e4
    return out


def rest36():
    """A bed with rising sleep marks, drawn at 36 x 36."""
    img = new_rgba(36, 36)
    d = ImageDraw.Draw(img)
    d.rectangle((2, 22, 33, 25), fill=WHITE)          # mattress
    d.rectangle((2, 14, 4, 31), fill=WHITE)           # head board
    d.rectangle((31, 20, 33, 31), fill=WHITE)         # foot board
    d.rectangle((6, 18, 12, 21), fill=WHITE)          # pillow
    d.rectangle((14, 19, 30, 21), fill=(255, 255, 255, 170))  # blanket
    d.rectangle((2, 27, 33, 28), fill=WHITE)          # frame
    for x, y, s in ((16, 10, 4), (23, 4, 6)):
        d.line((x, y, x + s, y), fill=WHITE)
        d.line((x + s, y, x, y + s), fill=WHITE)
        d.line((x, y + s, x + s, y + s), fill=WHITE)
    return img


def build(art_root):
    d = os.path.join(art_root, "icons", "action")
    os.makedirs(d, exist_ok=True)
    for name in ("harvest", "auto_harvest", "wound_heal"):
        save_png(epx(map_image(parse_map(ACTIONS[name]), 24)), os.path.join(d, name + ".png"))
    save_png(rest36(), os.path.join(d, "rest.png"))
    save_png(map_image(parse_map(ACTIONS["wound_cure"]), 24), os.path.join(d, "wound_cure.png"))
    with open(os.path.join(art_root, "LAYOUT.txt"), "w", newline="\n") as f:
        f.write(LAYOUT)


LAYOUT = """Production pictures
===================

This folder is built into the program. Each PNG replaces one cell of a
built-in sheet at start-up; the path of a picture is the cell's name with
every ":" turned into "/" (an empty part becomes "_silhouette"), under
"icons/", with ".png" added:

  item:iron                   -> icons/item/iron.png
  item:bred_potato:round:blue -> icons/item/bred_potato/round/blue.png
  mob:                        -> icons/mob/_silhouette.png
  action:harvest              -> icons/action/harvest.png

A picture may have any size: it is fitted into the 24 x 24 cell (exact whole
multiples are scaled with nearest-neighbour, other sizes smoothly; pictures
that are not square keep their shape, centred and resting on the bottom).
Action icons are white symbols on transparency; the program tints them.

Contents: icons/action/auto_harvest.png, harvest.png, wound_heal.png
(48 x 48), rest.png (36 x 36), wound_cure.png (24 x 24).

Made by tools/artgen/run; change the generator and run it again.
"""
