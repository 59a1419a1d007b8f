#!/usr/bin/env python3
"""Checks the generated art against what the program expects of it: theme
descriptions, picture sizes and alpha channels, the icon sheets, the item
icon sheet and its description, the production pictures and the font's
metrics. Prints every problem and exits non-zero when there is one.

    tools/artgen/check.py        (also run at the end of tools/artgen/run)
"""

import json
import math
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

problems = []


def fail(msg):
    problems.append(msg)


# What every built-in theme must hold, written out independently of the
# generator so that a slip in one shows up against the other. The disabled
# tones are lighter than the first themes had them, so that disabled text
# reads (3:1) on panels and selected rows.
TONES = ["text", "dim", "title", "highlight", "disabled", "good", "bad", "warn",
         "warnRed", "warnPink", "section", "titleDim"]
COLORS = {
    "frontier": "efe2c0 bba77e fff3d6 ffd76a a38a6b 9ad07a e0715a f0a040 e8503a f070d0 e6c77a bba77e",
    "nautical": "e6f0f5 9fb6c4 ffffff ffd35c 7c9ab0 7fe0a8 ff7a6b ffb347 ff5a4a ff6ee0 9fd4ff 9fb6c4",
    "pirate": "f0e4c8 b9a283 fff4dc ffcc54 a8918a 9ad07a e8604e f0a040 e8483a f070d0 e2b45a cebb9e",
    "terminal": "d8f3f8 8fb3bd ffffff ffc94a 77929e 6fe39a ff6b6b ffa63d ff4d4d ff5ce6 5fd6e8 8fb3bd",
}
# name: (insets, tile, width, height, alpha)
IMAGES = {
    "badge": ((4, 4, 4, 4), True, 14, 14, False),
    "banner": ((0, 0, 0, 0), True, 520, 48, False),
    "bar_fill": ((2, 2, 2, 2), False, 16, 6, False),
    "bar_frame": ((2, 2, 2, 2), True, 16, 6, False),
    "bar_wound": ((2, 2, 2, 2), False, 16, 6, False),
    "button": ((5, 5, 5, 5), True, 16, 14, False),
    "button_active": ((5, 5, 5, 5), True, 16, 14, False),
    "input": ((4, 4, 4, 4), True, 16, 14, False),
    "keycap": ((3, 3, 3, 3), False, 10, 10, False),
    "panel": ((8, 8, 8, 8), True, 24, 24, False),
    "row_highlight": ((4, 4, 4, 4), False, 12, 12, True),
    "row_hover": ((4, 4, 4, 4), False, 12, 12, True),
    "scroll_thumb": ((2, 2, 2, 2), True, 6, 12, False),
    "scrollbar": ((2, 2, 2, 2), True, 6, 12, False),
    "slot": ((6, 6, 6, 6), True, 24, 24, False),
    "slot_equipped": ((6, 6, 6, 6), True, 24, 24, False),
    "tab": ((5, 5, 5, 5), True, 16, 14, False),
    "tab_active": ((5, 5, 5, 5), True, 16, 14, False),
    "titlebar": ((8, 8, 8, 7), True, 24, 16, False),
}
# Every character the font must draw: printable ASCII, Latin-1, Latin
# Extended-A, the euro sign, and the typographic quotes, dashes and
# ellipsis that texts may hold.
FONT_COVERAGE = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x180)) +
                 [0x20AC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2026])

ICON_NAMES = (
    "resource tool equipment consumable structure crafted blueprint furniture dock_structure "
    "vessel fitment drone heart coin mail scanner compass star hammer hotbar spark hand bag "
    "datapad journal wallet map gear flag fx_burn fx_poison fx_stun fx_freeze fx_sleep fx_daze "
    "fx_silence fx_water fx_earth fx_air fx_lightning fx_brine fx_blight fx_alkaline fx_acid "
    "fx_up fx_down fx_mend").split()


def png_info(path):
    """(width, height, bit depth, colour type) from the PNG header."""
    with open(path, "rb") as f:
        head = f.read(33)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    w, h, depth, ctype = struct.unpack(">IIBB", head[16:26])
    return w, h, depth, ctype


def check_png(path, w, h, alpha, what):
    if not os.path.isfile(path):
        fail("%s: missing %s" % (what, path))
        return None
    info = png_info(path)
    if info is None:
        fail("%s: not a PNG" % what)
        return None
    want_type = 6 if alpha else 2
    if (info[0], info[1]) != (w, h):
        fail("%s: %dx%d, want %dx%d" % (what, info[0], info[1], w, h))
    if info[2] != 8 or info[3] != want_type:
        fail("%s: depth %d colour type %d, want 8-bit %s" % (what, info[2], info[3],
                                                             "RGBA" if alpha else "RGB"))
    img = Image.open(path)
    img.load()
    return img


def check_stretchable(img, ins, what):
    """A stretched nine-slice repeats the pixels of its edges and centre, so
    the top and bottom edges must not change along a row, the left and right
    edges must not change down a column, and the centre must be one colour."""
    l, t, r, b = ins
    w, h = img.size
    px = img.load()
    for y in list(range(t)) + list(range(h - b, h)):
        if len({px[x, y] for x in range(l, w - r)}) > 1:
            fail("%s: row %d of a stretched edge is not uniform" % (what, y))
    for x in list(range(l)) + list(range(w - r, w)):
        if len({px[x, y] for y in range(t, h - b)}) > 1:
            fail("%s: column %d of a stretched edge is not uniform" % (what, x))
    if len({px[x, y] for y in range(t, h - b) for x in range(l, w - r)}) > 1:
        fail("%s: the stretched centre is not one colour" % what)


def check_theme(name):
    d = os.path.join(ASSETS, "themes", name)
    try:
        with open(os.path.join(d, "theme.json")) as f:
            desc = json.load(f)
    except Exception as e:  # noqa: BLE001
        fail("%s: theme.json: %s" % (name, e))
        return
    if list(desc) != ["font", "colors", "spacing", "images", "icons", "cursor"]:
        fail("%s: theme.json keys %s" % (name, list(desc)))
    if desc.get("font") != {"file": "m5x7.ttf", "size": 16, "lineHeight": 0}:
        fail("%s: font %r" % (name, desc.get("font")))
    want_colors = {t: "#" + c for t, c in zip(TONES, COLORS[name].split())}
    if desc.get("colors") != want_colors or list(desc.get("colors", {})) != TONES:
        fail("%s: colours %r" % (name, desc.get("colors")))
    if desc.get("spacing") != {"padding": 6, "rowPad": 2, "gap": 4, "margin": 8}:
        fail("%s: spacing %r" % (name, desc.get("spacing")))
    images = desc.get("images", {})
    if sorted(images) != sorted(IMAGES):
        fail("%s: images %s" % (name, sorted(images)))
    for img_name, (ins, tile, w, h, alpha) in IMAGES.items():
        e = images.get(img_name, {})
        want = {"file": img_name + ".png", "insets": list(ins)}
        if tile:
            want["tile"] = True
        if e != want:
            fail("%s: image %s entry %r, want %r" % (name, img_name, e, want))
        if ins[0] + ins[2] >= w or ins[1] + ins[3] >= h:
            fail("%s: image %s too small for its insets" % (name, img_name))
        pic = check_png(os.path.join(d, img_name + ".png"), w, h, alpha, "%s/%s" % (name, img_name))
        if pic is not None and not tile:
            check_stretchable(pic.convert("RGBA"), ins, "%s/%s" % (name, img_name))
    if desc.get("icons") != {"file": "icons.png", "size": 16, "names": ICON_NAMES}:
        fail("%s: icons %r" % (name, desc.get("icons")))
    sheet = check_png(os.path.join(d, "icons.png"), 128, 96, True, name + "/icons")
    if sheet is not None:
        a = sheet.convert("RGBA")
        for i, icon in enumerate(ICON_NAMES):
            cell = a.crop(((i % 8) * 16, (i // 8) * 16, (i % 8) * 16 + 16, (i // 8) * 16 + 16))
            opaque = sum(1 for p in cell.getdata() if p[3] > 0)
            if opaque < 20:
                fail("%s: icon %s is (nearly) empty" % (name, icon))
    if desc.get("cursor") != {"file": "cursor.png", "hotX": 0, "hotY": 0}:
        fail("%s: cursor %r" % (name, desc.get("cursor")))
    cur = check_png(os.path.join(d, "cursor.png"), 12, 12, True, name + "/cursor")
    if cur is not None and cur.convert("RGBA").getpixel((0, 0))[3] != 255:
        fail("%s: the cursor's tip (0, 0) is not opaque" % name)
    if os.path.exists(os.path.join(d, "m5x7.ttf")):
        fail("%s: the font belongs at the assets root, not in the theme folder" % name)
    extra = set(os.listdir(d)) - {"theme.json", "icons.png", "cursor.png"} - {n + ".png" for n in IMAGES}
    if extra:
        fail("%s: unexpected files %s" % (name, sorted(extra)))


def check_font():
    path = os.path.join(ASSETS, "m5x7.ttf")
    if not os.path.isfile(path):
        fail("font: missing assets/m5x7.ttf")
        return
    lic = [f for f in os.listdir(ASSETS) if f.startswith("m5x7.") and "LICENSE" in f.upper()]
    if not lic:
        fail("font: no licence file beside assets/m5x7.ttf")
    f = TTFont(path)
    head, hhea, os2 = f["head"], f["hhea"], f["OS/2"]
    if head.unitsPerEm != 1024:
        fail("font: units per em %d" % head.unitsPerEm)
    got = (hhea.ascent, hhea.descent, hhea.lineGap, os2.sTypoAscender, os2.sTypoDescender,
           os2.sTypoLineGap, os2.usWinAscent, os2.usWinDescent)
    if got != (682, -128, 0, 682, -128, 0, 682, 128):
        fail("font: metrics %r" % (got,))
    cmap = f.getBestCmap()
    glyf, hmtx = f["glyf"], f["hmtx"]
    for gname in f.getGlyphOrder():
        adv, _lsb = hmtx[gname]
        if adv % 128:
            fail("font: advance of %s is %d, not a whole font pixel" % (gname, adv))
        g = glyf[gname]
        if g.numberOfContours > 0:
            for x, y in g.getCoordinates(glyf)[0]:
                if x % 128 or y % 64:
                    fail("font: %s has a point off the font's pixel grid (128 x 64 units)" % gname)
                    break
    if cmap.get(ord("A")) and hmtx[cmap[ord("A")]][0] != 6 * 128:
        fail("font: A advances %d, want 768" % hmtx[cmap[ord("A")]][0])
    # FreeType at 16 px: 11 + 2 and a 13 px line; every pixel fully on or off
    face = ImageFont.truetype(path, 16)
    asc, desc = face.getmetrics()
    if (asc, desc) != (11, 2):
        fail("font: FreeType metrics at 16 px %r, want (11, 2)" % ((asc, desc),))
    if int(682 * 16 / 1024 + 128 * 16 / 1024 + 0.5) != 13:
        fail("font: line height is not 13")
    missing = [c for c in FONT_COVERAGE if c not in cmap]
    if missing:
        fail("font: no glyph for %s" % " ".join("U+%04X" % c for c in missing))
    covered = [c for c in FONT_COVERAGE if c in cmap and c not in (0xA0, 0xAD)]
    text = "".join(chr(c) for c in covered)
    img = Image.new("L", (16 * len(text), 20), 0)
    ImageDraw.Draw(img).text((0, 2), text, font=face, fill=255)
    grey = sum(1 for v in img.getdata() if 0 < v < 255)
    if grey:
        fail("font: %d grey pixels at 16 px; outlines are off the pixel grid" % grey)
    # The line box at 16 px: 11 rows above the baseline and 2 below. Every
    # glyph stays inside it; capitals, digits and ascenders leave its top
    # row free, so a descender of one wrapped line never meets the capitals
    # of the next (only marks above capitals may use that row).
    for c in covered:
        box = face.getbbox(chr(c), anchor="ls")
        if box[2] <= box[0]:
            continue
        top, bottom = box[1], box[3]
        if top < -11 or bottom > 2:
            fail("font: %r (U+%04X) reaches rows %d..%d around the baseline, outside -11..1"
                 % (chr(c), c, top, bottom - 1))
        if c < 0xC0 and top < -10:
            fail("font: %r (U+%04X) uses the line box's top row" % (chr(c), c))
    cap = face.getbbox("H", anchor="ls")
    if cap[1] != -10:
        fail("font: capitals are %d rows tall, want 10" % -cap[1])


def check_items():
    d = os.path.join(ROOT, "client", "icons")
    try:
        with open(os.path.join(d, "items.json")) as f:
            desc = json.load(f)
    except Exception as e:  # noqa: BLE001
        fail("items.json: %s" % e)
        return
    size, cols, names, aliases = desc.get("size"), desc.get("columns"), desc.get("names", []), desc.get("aliases", {})
    if size != 24 or cols != 16:
        fail("items.json: size %r columns %r" % (size, cols))
        return
    if len(names) < 400:
        fail("items.json: only %d names" % len(names))
    if len(set(names)) != len(names):
        fail("items.json: names repeat: %s" % sorted({n for n in names if names.count(n) > 1}))
    if names[:1] != ["item:iron"]:
        fail("items.json: the first cell is %r, want item:iron" % names[:1])
    kinds = {n.split(":", 1)[0] for n in names}
    for k in ("item", "mob", "fish", "action", "sub", "weather", "macro"):
        if k not in kinds:
            fail("items.json: no %s icons" % k)
    for n in names:
        if ":" not in n or n.split(":", 1)[0] not in ("item", "mob", "fish", "action", "sub", "weather", "macro"):
            fail("items.json: odd name %r" % n)
    for need in ("mob:", "item:bred_potato:round:blue", "action:harvest", "action:auto_harvest",
                 "action:rest", "action:wound_cure", "action:wound_heal", "item:timber", "item:guano",
                 "item:bred_potato:oblong:brown", "weather:clear"):
        if need not in names:
            fail("items.json: %s missing" % need)
    if len(aliases) < 20:
        fail("items.json: only %d aliases" % len(aliases))
    for a, t in aliases.items():
        if t not in names:
            fail("items.json: alias %s names no icon %s" % (a, t))
        if a in names:
            fail("items.json: alias %s is also a name" % a)
    for a, t in (("sub:wood", "item:timber"), ("sub:fertilizer", "item:guano"),
                 ("item:bred_potato", "item:bred_potato:oblong:brown"), ("weather:dry", "weather:clear")):
        if aliases.get(a) != t:
            fail("items.json: alias %s should name %s" % (a, t))
    rows = (len(names) + cols - 1) // cols
    img = check_png(os.path.join(d, "items.png"), cols * size, rows * size, True, "items.png")
    if img is None:
        return
    img = img.convert("RGBA")
    for i, n in enumerate(names):
        x, y = (i % cols) * size, (i // cols) * size
        cell = list(img.crop((x, y, x + size, y + size)).getdata())
        if sum(1 for p in cell if p[3]) < 12:
            fail("items.png: cell of %s is (nearly) empty" % n)
        if n.startswith("action:"):
            check_symbol(cell, "items.png: action icon %s" % n)
    check_distinct(img, names, cols, size)


def check_symbol(pixels, what):
    """Action symbols are grey-scale (the toolkit tints them) and shaded like
    the items: at least three grey levels."""
    grey = {p[0] for p in pixels if p[3]}
    if any(p[3] and not p[0] == p[1] == p[2] for p in pixels):
        fail("%s is not grey-scale" % what)
    elif len(grey) < 3:
        fail("%s is flat (%d grey levels), not shaded" % (what, len(grey)))


# Two pictures with the same silhouette look alike when fewer than this many
# pixels differ clearly (by more than LOOKALIKE_STEP in some channel).
LOOKALIKE_PIXELS = 16
LOOKALIKE_STEP = 48
LOOKALIKE_MOST = 4


def check_distinct(img, names, cols, size):
    """No two names share a picture; pictures that differ only by a few
    colour levels on one silhouette are listed, and may be at most
    LOOKALIKE_MOST pairs."""
    cells, by_bytes, by_mask = {}, {}, {}
    for i, n in enumerate(names):
        x, y = (i % cols) * size, (i // cols) * size
        cell = img.crop((x, y, x + size, y + size))
        data = list(cell.getdata())
        cells[n] = data
        by_bytes.setdefault(cell.tobytes(), []).append(n)
        by_mask.setdefault(bytes(1 if p[3] else 0 for p in data), []).append(n)
    for group in by_bytes.values():
        if len(group) > 1:
            fail("items.png: %s share one picture" % ", ".join(group))
    alike = []
    for group in by_mask.values():
        for i in range(len(group)):
            for j in range(i + 1, len(group)):
                a, b = cells[group[i]], cells[group[j]]
                clear = sum(1 for p, q in zip(a, b)
                            if max(abs(p[k] - q[k]) for k in range(3)) > LOOKALIKE_STEP)
                if clear < LOOKALIKE_PIXELS:
                    alike.append((group[i], group[j], clear))
    for a, b, clear in alike:
        print("check: look-alike icons %s and %s (%d clearly different pixels)" % (a, b, clear))
    if len(alike) > LOOKALIKE_MOST:
        fail("items.png: %d look-alike pairs (same silhouette, a few colour levels apart), "
             "at most %d allowed" % (len(alike), LOOKALIKE_MOST))


def check_art():
    art = os.path.join(ROOT, "art")
    sizes = []
    for n in ("auto_harvest", "harvest", "rest", "wound_cure", "wound_heal"):
        p = os.path.join(art, "icons", "action", n + ".png")
        if not os.path.isfile(p):
            fail("art: missing icons/action/%s.png" % n)
            continue
        img = Image.open(p)
        img.load()
        sizes.append(img.size)
        check_symbol(list(img.convert("RGBA").getdata()), "art: " + n)
        # whole multiples of the cell are fitted with nearest-neighbour and
        # stay crisp; other sizes would be smoothed
        if img.size not in ((24, 24), (48, 48)):
            fail("art: %s is %dx%d; draw it at 24 x 24 or 48 x 48" % ((n,) + img.size))
    if not [f for f in os.listdir(art) if f.endswith(".txt")]:
        fail("art: no text file describing the layout")


# ---------------------------------------------------------------------------
# Contrast: text tones against the pictures they are drawn on

def luminance(c):
    def lin(v):
        s = v / 255.0
        return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4

    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def over(top, under):
    """An RGBA colour composited over an opaque one."""
    a = top[3] / 255.0
    return tuple(int(round(t * a + u * (1 - a))) for t, u in zip(top[:3], under[:3]))


def centre_colours(img, ins):
    l, t, r, b = ins
    w, h = img.size
    a = img.convert("RGBA")
    return sorted({a.getpixel((x, y)) for y in range(t, h - b) for x in range(l, w - r)})


def hexcol(s):
    s = s.lstrip("#")
    return tuple(int(s[i : i + 2], 16) for i in (0, 2, 4))


# (tone, least ratio, surfaces). Surfaces name theme pictures by their
# stretched centres; "row" is the selected-row highlight over the panel.
CONTRAST_RULES = [
    ("text", 4.5, ["panel", "row", "input", "slot", "button", "button_active", "tab", "tab_active",
                   "keycap", "badge"]),
    ("highlight", 4.5, ["panel", "row", "input", "slot", "button", "button_active", "tab_active"]),
    ("title", 4.5, ["titlebar"]),
    ("titleDim", 4.5, ["titlebar"]),  # a window's subtitle
    ("section", 4.5, ["panel"]),
    ("dim", 3.0, ["panel", "row", "input", "slot"]),
    ("disabled", 3.0, ["panel", "row", "button", "keycap"]),
]


def check_contrast(name):
    d = os.path.join(ASSETS, "themes", name)
    try:
        with open(os.path.join(d, "theme.json")) as f:
            desc = json.load(f)
    except Exception:  # noqa: BLE001 (reported by check_theme)
        return []
    tones = {k: hexcol(v) for k, v in desc["colors"].items()}
    pics = {}
    for n, (ins, _tile, _w, _h, _alpha) in IMAGES.items():
        p = os.path.join(d, n + ".png")
        if os.path.isfile(p):
            pics[n] = (Image.open(p).convert("RGBA"), ins)
    if set(pics) != set(IMAGES):
        return []
    panel = centre_colours(*pics["panel"])
    hl = centre_colours(*pics["row_highlight"])
    surfaces = {n: centre_colours(*pics[n]) for n in pics}
    surfaces["row"] = sorted({over(h, p) for h in hl for p in panel})
    report = []

    def need(what, fg, bgs, least):
        worst = min(contrast(fg, bg) for bg in bgs)
        report.append((what, worst, least))
        if worst < least:
            fail("%s: %s measures %.2f:1, want at least %.1f:1" % (name, what, worst, least))

    for tone, least, on in CONTRAST_RULES:
        for s in on:
            need("%s on %s" % (tone, s), tones[tone], surfaces[s], least)
    # disabled text must look disabled: well apart from the enabled tone
    apart = contrast(tones["disabled"], tones["text"])
    report.append(("disabled apart from text", apart, 2.0))
    if apart < 2.0:
        fail("%s: disabled and text tones differ by only %.2f:1" % (name, apart))
    # bar captions: the text tone over the empty track, and over a fill the
    # better of the text tone and the track's colour (as the toolkit draws it)
    frame, fins = pics["bar_frame"]
    track = frame.getpixel((frame.size[0] // 2, frame.size[1] // 2))[:3]
    need("caption on the empty track", tones["text"], [track], 4.5)
    for fill in ("bar_fill", "bar_wound"):
        img, _ins = pics[fill]
        mid = img.getpixel((img.size[0] // 2, img.size[1] // 2))[:3]
        ink = tones["text"] if contrast(tones["text"], mid) >= contrast(track, mid) else track
        # every row the caption's letters can cover (all but the top one)
        rows = sorted({img.getpixel((img.size[0] // 2, y))[:3] for y in range(1, img.size[1])})
        need("caption over %s" % fill, ink, rows, 4.5)
    return report


def main():
    verbose = "-v" in sys.argv[1:]
    for t in ("frontier", "nautical", "pirate", "terminal"):
        check_theme(t)
        for what, got, least in check_contrast(t):
            if verbose:
                print("contrast: %-9s %-34s %5.2f (>= %.1f)" % (t, what, got, least))
    check_font()
    check_items()
    check_art()
    for p in problems:
        print("check: " + p)
    if problems:
        print("check: %d problem(s)" % len(problems))
        sys.exit(1)
    print("check: all built-in art is in order")


if __name__ == "__main__":
    main()
