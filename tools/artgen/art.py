"""Production pictures for the five action icons that have finished art.

They live under art/icons/action/<name>.png, the path the item sheet's cell
names give, and replace the sheet's own cells at start. Every one is drawn
on the 24 px grid and saved at 24 x 24 (drawn unchanged) or doubled to
48 x 48 (an exact double, reduced with nearest-neighbour), so all stay
crisp. Like every action icon they are grey-scale symbols, shaded like the
item icons.
"""

import os

from PIL import Image, ImageDraw

from common import new_rgba, parse_map, save_png, shade_symbol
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


def crisp(img, size=24, threshold=128):
    """Bring a large smooth drawing down to clean pixel art of `size` px:
    each pixel fully on or off."""
    small = img.resize((size, size), Image.BOX)
    px = small.load()
    for y in range(size):
        for x in range(size):
            px[x, y] = WHITE if px[x, y][3] >= threshold else (0, 0, 0, 0)
    return small


def doubled(img):
    """Doubled pixel art: any whole-number reduction to the 24 px cell gives
    back exactly the 24 px picture."""
    return img.resize((img.width * 2, img.height * 2), Image.NEAREST)


def big():
    img = new_rgba(96, 96)
    return img, ImageDraw.Draw(img)


SMALL_EAR = """
...W...
..WWW..
.W.W.W.
WW.W.WW
.WWWWW.
W..W..W
WW.W.WW
.WWWWW.
...W...
...W...
...W...
"""


def paint_white(img, rows, x0, y0):
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "W":
                img.putpixel((x0 + x, y0 + y), WHITE)


def harvest():
    """An ear of grain, the same drawing as the sheet's cell."""
    return map_image(parse_map(ACTIONS["harvest"]), 24)


def auto_harvest():
    """A small ear of grain inside two chasing arrows: harvesting by itself."""
    img, d = big()
    d.arc((4, 4, 92, 92), 200, 330, fill=WHITE, width=9)
    d.arc((4, 4, 92, 92), 20, 150, fill=WHITE, width=9)
    d.polygon([(78, 8), (94, 30), (70, 34)], fill=WHITE)    # arrow heads
    d.polygon([(18, 88), (2, 66), (26, 62)], fill=WHITE)
    small = crisp(img)
    paint_white(small, parse_map(SMALL_EAR), 9, 7)
    return small


def wound_heal():
    img, d = big()
    d.ellipse((6, 14, 52, 60), fill=WHITE)
    d.ellipse((44, 14, 90, 60), fill=WHITE)
    d.polygon([(8, 46), (88, 46), (48, 90)], fill=WHITE)
    small = crisp(img)
    dd = ImageDraw.Draw(small)
    clear = (0, 0, 0, 0)
    dd.rectangle((11, 6, 12, 15), fill=clear)      # the cross, on whole pixels
    dd.rectangle((7, 10, 16, 11), fill=clear)
    return small


def rest():
    """A bed with rising sleep marks, the same drawing as the sheet's cell."""
    return map_image(parse_map(ACTIONS["rest"]), 24)


def build(art_root):
    d = os.path.join(art_root, "icons", "action")
    os.makedirs(d, exist_ok=True)
    save_png(doubled(shade_symbol(harvest())), os.path.join(d, "harvest.png"))
    save_png(doubled(shade_symbol(auto_harvest())), os.path.join(d, "auto_harvest.png"))
    save_png(doubled(shade_symbol(wound_heal())), os.path.join(d, "wound_heal.png"))
    save_png(doubled(shade_symbol(rest())), os.path.join(d, "rest.png"))
    save_png(shade_symbol(map_image(parse_map(ACTIONS["wound_cure"]), 24)), os.path.join(d, "wound_cure.png"))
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
Action icons are grey-scale symbols on transparency, shaded like the item
icons; the program tints them with the theme's section colour.

Contents: icons/action/auto_harvest.png, harvest.png, rest.png,
wound_heal.png (48 x 48, drawn at 24 and doubled), wound_cure.png (24 x 24).

Made by tools/artgen/run; change the generator and run it again.
"""
