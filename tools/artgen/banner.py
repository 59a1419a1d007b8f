"""The launcher's banner: one picture per theme across the top of its window,
520 x 48 pixels, drawn pixel for pixel (the window cuts it to its width,
centred, so nothing that matters sits in the outer 20 pixels of each side).

Each is a small landscape in the theme's own mood: a frontier dusk over the
mountains, a harbour by day, a pirate ship under the moon, and a terminal's
wire-frame horizon. A kestrel flies in every one. Gradients are bands mixed
with an ordered dither, so the pictures stay crisp at any whole scale.
"""

import math
import os
import random

from PIL import Image, ImageDraw

from common import rgb, save_png

W, H = 520, 48

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]

KESTREL = [
    "##.........##",
    ".###.....###.",
    "..###.#.###..",
    "....#####....",
    ".....###.....",
    "......#......",
]


def bands(img, y0, y1, colours):
    """Vertical gradient through colours from y0 to y1, as flat bands with a
    dithered seam between neighbours."""
    px = img.load()
    n = len(colours) - 1
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1) * n
        i = min(int(t), n - 1)
        f = t - i
        for x in range(W):
            pick = colours[i + 1] if f * 16 > BAYER4[y % 4][x % 4] + 0.5 else colours[i]
            px[x, y] = pick + (255,)


def ridge(img, base, parts, colour, seed, top=None):
    """Fill below a ridge line: base plus a sum of sines (amplitude, period)."""
    rnd = random.Random(seed)
    phases = [rnd.uniform(0, 2 * math.pi) for _ in parts]
    px = img.load()
    for x in range(W):
        y = base + sum(a * math.sin(2 * math.pi * x / p + ph) for (a, p), ph in zip(parts, phases))
        y = int(round(y))
        for yy in range(max(0, y), H):
            px[x, yy] = colour + (255,)
        if top is not None and 0 <= y < H:
            px[x, y] = top + (255,)


def sprite(img, x0, y0, rows, colour):
    px = img.load()
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "#" and 0 <= x0 + x < W and 0 <= y0 + y < H:
                px[x0 + x, y0 + y] = colour + (255,)


def disc(img, cx, cy, r, colour):
    px = img.load()
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r and 0 <= x < W and 0 <= y < H:
                px[x, y] = colour + (255,)


def glints(img, rnd, rows, first, runs, gaps, colour):
    """Short horizontal strokes of light on water, on each of rows: the first
    starts before x = first, each is runs long and gaps apart (randrange
    bounds), in colour(x) for a stroke starting at x."""
    px = img.load()
    for y in rows:
        x = rnd.randrange(0, first)
        while x < W:
            run = rnd.randrange(*runs)
            c = colour(x)
            for k in range(run):
                if x + k < W:
                    px[x + k, y] = c + (255,)
            x += run + rnd.randrange(*gaps)


def stars(img, n, colours, seed, below):
    rnd = random.Random(seed)
    px = img.load()
    for _ in range(n):
        x, y = rnd.randrange(W), rnd.randrange(below)
        px[x, y] = rnd.choice(colours) + (255,)


def ship(d, x, water, hull, sail, mast, flag=None, big=1.0):
    """A two-masted ship with its keel at the waterline, bow to the right."""
    s = big
    length = int(44 * s)
    d.polygon([(x, water - int(6 * s)), (x + length, water - int(6 * s)),
               (x + length - int(6 * s), water), (x + int(5 * s), water)], fill=hull)
    d.line([(x + 2, water - int(7 * s)), (x + length - 1, water - int(7 * s))], fill=mast)
    for m, hgt in ((x + int(14 * s), int(28 * s)), (x + int(30 * s), int(32 * s))):
        top = water - int(6 * s) - hgt
        d.line([(m, water - int(6 * s)), (m, top)], fill=mast)
        d.polygon([(m - int(8 * s), top + 4), (m + int(8 * s), top + 4),
                   (m + int(9 * s), top + int(13 * s)), (m - int(9 * s), top + int(13 * s))],
                  fill=sail)
        d.polygon([(m - int(9 * s), top + int(15 * s)), (m + int(9 * s), top + int(15 * s)),
                   (m + int(10 * s), top + int(24 * s)), (m - int(10 * s), top + int(24 * s))],
                  fill=sail)
        if flag is not None:
            d.rectangle([m + 1, top, m + 5, top + 2], fill=flag)
    d.polygon([(x + length, water - int(6 * s)), (x + length + int(10 * s), water - int(14 * s)),
               (x + length + int(10 * s), water - int(13 * s))], fill=mast)


def frontier():
    img = Image.new("RGBA", (W, H))
    bands(img, 0, 34, [rgb("#f6d58c"), rgb("#f1b76b"), rgb("#e08a4e"), rgb("#b95d45")])
    disc(img, 300, 21, 9, rgb("#fff1c4"))
    ridge(img, 27, [(5, 140), (3, 47), (1.2, 13)], rgb("#8e5148"), 11)
    ridge(img, 33, [(4, 110), (2, 31)], rgb("#643a37"), 12, top=rgb("#7b4840"))
    ridge(img, 41, [(2, 200), (1, 23)], rgb("#3d2726"), 13, top=rgb("#553531"))
    d = ImageDraw.Draw(img)
    rnd = random.Random(14)
    # Pines on the near slope, and a fence along the track.
    for x in list(range(36, 150, 9)) + list(range(392, 486, 11)):
        hgt = rnd.randrange(9, 15)
        base = 42 + rnd.randrange(0, 3)
        for k in range(hgt):
            half = (k * 4) // hgt
            d.line([(x - half, base - hgt + k), (x + half, base - hgt + k)], fill=rgb("#2a1d1c"))
        d.line([(x, base), (x, base + 2)], fill=rgb("#2a1d1c"))
    for x in range(170, 370, 8):
        d.line([(x, 42), (x, 46)], fill=rgb("#6d4a36"))
    d.line([(168, 43), (372, 43)], fill=rgb("#8a6243"))
    sprite(img, 236, 8, KESTREL, rgb("#4a2b2e"))
    sprite(img, 262, 14, KESTREL[2:], rgb("#5e3836"))
    return img


def nautical():
    img = Image.new("RGBA", (W, H))
    bands(img, 0, 30, [rgb("#d6eef6"), rgb("#b2dcef"), rgb("#8cc5e3"), rgb("#6aaed6")])
    d = ImageDraw.Draw(img)
    for cx, cy, n in ((90, 8, 5), (220, 5, 4), (430, 10, 6)):
        for k in range(n):
            d.ellipse([cx + k * 7 - 6, cy - 3 + (k % 2), cx + k * 7 + 6, cy + 3], fill=rgb("#f4fbfd"))
    bands(img, 30, H, [rgb("#3f86b8"), rgb("#2a6a9a"), rgb("#1d4f78")])
    glints(img, random.Random(21), range(31, H, 3), 12, (3, 8), (10, 30),
           lambda x: rgb("#8fd0ee"))
    # The lighthouse on its rock, right of centre.
    d.polygon([(388, H), (396, 37), (424, 36), (436, H)], fill=rgb("#5b6670"))
    d.polygon([(402, 37), (405, 12), (415, 12), (418, 37)], fill=rgb("#f2f2ee"))
    for y in (18, 26, 33):
        d.rectangle([403, y, 417, y + 3], fill=rgb("#d2423c"))
    d.rectangle([403, 7, 417, 11], fill=rgb("#2d3a44"))
    d.rectangle([406, 8, 414, 10], fill=rgb("#ffe27a"))
    d.polygon([(403, 7), (410, 2), (417, 7)], fill=rgb("#d2423c"))
    ship(d, 96, 34, rgb("#6b4a32"), rgb("#f7f3e6"), rgb("#3e2b1d"), flag=rgb("#d2423c"), big=0.9)
    sprite(img, 250, 6, KESTREL, rgb("#35546a"))
    for gx, gy in ((300, 12), (312, 9)):
        d.line([(gx, gy), (gx + 2, gy - 1), (gx + 4, gy)], fill=rgb("#f4fbfd"))
    return img


def pirate():
    img = Image.new("RGBA", (W, H))
    bands(img, 0, 33, [rgb("#140b16"), rgb("#24101c"), rgb("#3e1621"), rgb("#6a2228")])
    stars(img, 70, [rgb("#f0e4c8"), rgb("#b9a283")], 31, 22)
    disc(img, 368, 12, 7, rgb("#f4e3b0"))
    disc(img, 371, 10, 6, rgb("#24101c"))  # a crescent
    bands(img, 33, H, [rgb("#2a0f16"), rgb("#1a0a10"), rgb("#10060a")])
    # Most strokes under the moon catch its light.
    rnd = random.Random(32)
    glints(img, rnd, range(35, H, 2), 16, (2, 6), (8, 26),
           lambda x: rgb("#e8604e") if abs(x - 368) < 40 and rnd.random() < 0.8 else rgb("#5a1e24"))
    d = ImageDraw.Draw(img)
    ship(d, 150, 38, rgb("#0b0508"), rgb("#4a2a2e"), rgb("#0b0508"), flag=rgb("#f0e4c8"), big=0.8)
    # A skull on the main sail, in the sail's lighter thread.
    sprite(img, 172, 23, [".###.", "#.#.#", "#####", ".#.#."], rgb("#b9a283"))
    # An island with a palm on the left.
    d.ellipse([40, 32, 110, 44], fill=rgb("#0b0508"))
    d.line([(74, 33), (76, 20)], fill=rgb("#0b0508"), width=2)
    for dx, dy in ((-9, 3), (9, 3), (-6, -2), (7, -2)):
        d.line([(76, 20), (76 + dx, 20 + dy)], fill=rgb("#0b0508"), width=2)
    sprite(img, 300, 7, KESTREL, rgb("#0b0508"))
    return img


def terminal():
    img = Image.new("RGBA", (W, H))
    bands(img, 0, 26, [rgb("#03090d"), rgb("#061821"), rgb("#0a2a35")])
    bands(img, 26, H, [rgb("#04141a"), rgb("#03090d")])
    d = ImageDraw.Draw(img)
    # A striped sun sinking behind the horizon.
    disc(img, 260, 26, 15, rgb("#ffbd48"))
    for y in range(14, 27, 3):
        d.line([(240, y), (280, y)], fill=rgb("#061821"))
    # Wire-frame mountains on either side.
    ridge_pts = [(20, 26), (60, 12), (92, 22), (130, 8), (170, 26)]
    d.line(ridge_pts, fill=rgb("#5fd6e8"))
    d.line([(350, 26), (384, 14), (410, 21), (448, 6), (500, 26)], fill=rgb("#5fd6e8"))
    # The horizon and the grid running towards it.
    d.line([(0, 26), (W, 26)], fill=rgb("#5fd6e8"))
    for k in range(-14, 15):
        d.line([(260 + k * 6, 27), (260 + k * 44, H)], fill=rgb("#1f6676"))
    for y in (29, 33, 39, 46):
        d.line([(0, y), (W, y)], fill=rgb("#1f6676"))
    stars(img, 40, [rgb("#8fb3bd"), rgb("#d8f3f8")], 41, 20)
    sprite(img, 300, 5, KESTREL, rgb("#6fe39a"))
    # Scan lines over everything, faint.
    px = img.load()
    for y in range(1, H, 2):
        for x in range(W):
            r, g, b, a = px[x, y]
            px[x, y] = (r * 7 // 8, g * 7 // 8, b * 7 // 8, a)
    return img


DRAWERS = {"frontier": frontier, "nautical": nautical, "pirate": pirate, "terminal": terminal}


def build(root, name):
    """Writes assets/themes/<name>/banner.png."""
    img = DRAWERS[name]()
    save_png(img.convert("RGB"), os.path.join(root, "themes", name, "banner.png"))
