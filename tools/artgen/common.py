"""Small helpers shared by the generator's modules: colours, saving PNGs the
same way every time, and drawing pixel maps written as text."""

import os

from PIL import Image


def rgb(hexstr):
    h = hexstr.lstrip("#")
    return tuple(int(h[i : i + 2], 16) for i in (0, 2, 4))


def rgba(hexstr, a=255):
    return rgb(hexstr) + (a,)


def mix(c1, c2, t):
    """Linear blend of two colours (3 or 4 components), t in 0..1."""
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def shade(c, f):
    """Scale a colour's brightness: f < 1 darker, f > 1 lighter."""
    if f <= 1:
        out = [int(round(v * f)) for v in c[:3]]
    else:
        out = [int(round(v + (255 - v) * (f - 1))) for v in c[:3]]
    return tuple(out) + tuple(c[3:])


def save_png(img, path):
    """Save without any text chunks or timestamps, so that the same pixels
    always give the same bytes."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, format="PNG", optimize=True)


def parse_map(text):
    """A pixel map written as text: one line per row, one character per
    pixel, "." transparent. Leading/trailing blank lines are dropped and
    short lines are padded."""
    lines = [l.rstrip() for l in text.strip("\n").split("\n")]
    w = max(len(l) for l in lines)
    return [l.ljust(w, ".") for l in lines]


def paint_map(img, x0, y0, rows, palette, outline=None):
    """Paint a parsed pixel map onto an RGBA image. Characters missing from
    the palette (and ".") are transparent. With `outline`, every transparent
    pixel that touches an inked one on its four sides gets that colour."""
    px = img.load()
    W, H = img.size
    ink = set()
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            col = palette.get(ch)
            if col is None:
                continue
            X, Y = x0 + x, y0 + y
            if 0 <= X < W and 0 <= Y < H:
                px[X, Y] = col if len(col) == 4 else col + (255,)
                ink.add((X, Y))
    if outline is not None:
        oc = outline if len(outline) == 4 else outline + (255,)
        for X, Y in sorted(ink):
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                P = (X + dx, Y + dy)
                if P in ink:
                    continue
                if 0 <= P[0] < W and 0 <= P[1] < H and px[P][3] == 0:
                    px[P] = oc


def outline_alpha(img, colour, region=None):
    """Add a one-pixel outline (four-neighbour) around the opaque pixels of an
    RGBA image, within `region` (x0, y0, x1, y1) when given."""
    W, H = img.size
    x0, y0, x1, y1 = region or (0, 0, W, H)
    px = img.load()
    solid = {(x, y) for y in range(y0, y1) for x in range(x0, x1) if px[x, y][3] > 0}
    oc = colour if len(colour) == 4 else colour + (255,)
    for x, y in sorted(solid):
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            X, Y = x + dx, y + dy
            if x0 <= X < x1 and y0 <= Y < y1 and (X, Y) not in solid and px[X, Y][3] == 0:
                px[X, Y] = oc


def new_rgba(w, h):
    return Image.new("RGBA", (w, h), (0, 0, 0, 0))


def shade_symbol(img):
    """Shade a white symbol the way the item icons are shaded: lit from the
    top left (white), darker grey on its lower right edges, a mid grey
    inside, and a dark one-pixel outline. The toolkit multiplies the whole
    symbol by a theme colour, so the greys become that colour's shades.
    Partly transparent pixels keep their alpha."""
    W, H = img.size
    px = img.load()
    alpha = {(x, y): px[x, y][3] for y in range(H) for x in range(W)}

    def solid(x, y):
        return alpha.get((x, y), 0) > 0

    for y in range(H):
        for x in range(W):
            a = alpha[(x, y)]
            if not a:
                continue
            if not solid(x, y - 1) or not solid(x - 1, y):
                v = 255
            elif not solid(x, y + 1) or not solid(x + 1, y):
                v = 150
            else:
                v = 208
            px[x, y] = (v, v, v, a)
    for y in range(H):
        for x in range(W):
            if solid(x, y):
                continue
            if any(solid(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                px[x, y] = (56, 56, 56, 255)
    return img
