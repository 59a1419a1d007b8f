"""The four built-in UI themes: theme.json and the nine-slice pictures.

Every picture is drawn from rings (outermost first) that are uniform along
each side, so edges stretch or repeat cleanly; any texture of a centre or an
edge is periodic from the centre's top-left corner with a period that
divides the centre's size, so tiled pictures join without seams. Detail
(rivets, knots, brackets) sits only in the corners, inside the insets.
"""

import json
import os
from collections import OrderedDict

from PIL import Image

import banner
from common import mix, rgb, save_png, shade

THEMES = ["frontier", "nautical", "pirate", "terminal"]

TONES = ["text", "dim", "title", "highlight", "disabled", "good", "bad", "warn",
         "warnRed", "warnPink", "section", "titleDim"]

COLORS = {
    "frontier": ["#efe2c0", "#bba77e", "#fff3d6", "#ffd76a", "#a38a6b", "#9ad07a",
                 "#e0715a", "#f0a040", "#e8503a", "#f070d0", "#e6c77a", "#bba77e"],
    "nautical": ["#e6f0f5", "#9fb6c4", "#ffffff", "#ffd35c", "#7c9ab0", "#7fe0a8",
                 "#ff7a6b", "#ffb347", "#ff5a4a", "#ff6ee0", "#9fd4ff", "#9fb6c4"],
    "pirate": ["#f0e4c8", "#b9a283", "#fff4dc", "#ffcc54", "#a8918a", "#9ad07a",
               "#e8604e", "#f0a040", "#e8483a", "#f070d0", "#e2b45a", "#cebb9e"],
    "terminal": ["#d8f3f8", "#8fb3bd", "#ffffff", "#ffc94a", "#77929e", "#6fe39a",
                 "#ff6b6b", "#ffa63d", "#ff4d4d", "#ff5ce6", "#5fd6e8", "#8fb3bd"],
}

# name: (width, height, has alpha, insets l t r b, tile)
PICTURES = OrderedDict([
    ("badge", (14, 14, False, (4, 4, 4, 4), True)),
    ("bar_fill", (16, 6, False, (2, 2, 2, 2), False)),
    ("bar_frame", (16, 6, False, (2, 2, 2, 2), True)),
    ("bar_wound", (16, 6, False, (2, 2, 2, 2), False)),
    ("button", (16, 14, False, (5, 5, 5, 5), True)),
    ("button_active", (16, 14, False, (5, 5, 5, 5), True)),
    ("input", (16, 14, False, (4, 4, 4, 4), True)),
    ("keycap", (10, 10, False, (3, 3, 3, 3), False)),
    ("panel", (24, 24, False, (8, 8, 8, 8), True)),
    ("row_highlight", (12, 12, True, (4, 4, 4, 4), False)),
    ("row_hover", (12, 12, True, (4, 4, 4, 4), False)),
    ("scroll_thumb", (6, 12, False, (2, 2, 2, 2), True)),
    ("scrollbar", (6, 12, False, (2, 2, 2, 2), True)),
    ("slot", (24, 24, False, (6, 6, 6, 6), True)),
    ("slot_equipped", (24, 24, False, (6, 6, 6, 6), True)),
    ("tab", (16, 14, False, (5, 5, 5, 5), True)),
    ("tab_active", (16, 14, False, (5, 5, 5, 5), True)),
    ("titlebar", (24, 16, False, (8, 8, 8, 7), True)),
])

ICON_NAMES = [
    "resource", "tool", "equipment", "consumable", "structure", "crafted", "blueprint",
    "furniture", "dock_structure", "vessel", "fitment", "drone", "heart", "coin", "mail",
    "scanner", "compass", "star", "hammer", "hotbar", "spark", "hand", "bag", "datapad",
    "journal", "wallet", "map", "gear", "flag", "fx_burn", "fx_poison", "fx_stun",
    "fx_freeze", "fx_sleep", "fx_daze", "fx_silence", "fx_water", "fx_earth", "fx_air",
    "fx_lightning", "fx_brine", "fx_blight", "fx_alkaline", "fx_acid", "fx_up", "fx_down",
    "fx_mend",
]


def theme_json(name):
    """The theme description, keys in the reader's field order."""
    desc = OrderedDict()
    desc["font"] = OrderedDict([("file", "m5x7.ttf"), ("size", 16), ("lineHeight", 0)])
    desc["colors"] = OrderedDict(zip(TONES, COLORS[name]))
    desc["spacing"] = OrderedDict([("padding", 6), ("rowPad", 2), ("gap", 4), ("margin", 8)])
    images = OrderedDict()
    for pic, (_w, _h, _a, ins, tile) in PICTURES.items():
        e = OrderedDict([("file", pic + ".png"), ("insets", list(ins))])
        if tile:
            e["tile"] = True
        images[pic] = e
    # The launcher's banner: drawn pixel for pixel, never stretched (banner.py).
    images["banner"] = OrderedDict([("file", "banner.png"), ("insets", [0, 0, 0, 0]),
                                    ("tile", True)])
    desc["images"] = images
    desc["icons"] = OrderedDict([("file", "icons.png"), ("size", 16), ("names", ICON_NAMES)])
    desc["cursor"] = OrderedDict([("file", "cursor.png"), ("hotX", 0), ("hotY", 0)])
    return format_spec(desc)


def format_spec(desc):
    """JSON with two-space indentation, but one line per image entry and
    per short list, so the file reads like a table."""
    def one_line(v):
        return json.dumps(v, separators=(", ", ": "))

    out = ["{"]
    sections = list(desc.items())
    for si, (key, val) in enumerate(sections):
        comma = "," if si < len(sections) - 1 else ""
        if key in ("images", "colors", "spacing", "font", "cursor"):
            out.append('  "%s": {' % key)
            items = list(val.items())
            for i, (k, v) in enumerate(items):
                c = "," if i < len(items) - 1 else ""
                out.append('    "%s": %s%s' % (k, one_line(v), c))
            out.append("  }" + comma)
        elif key == "icons":
            out.append('  "icons": {')
            out.append('    "file": %s,' % one_line(val["file"]))
            out.append('    "size": %s,' % one_line(val["size"]))
            out.append('    "names": [')
            names = val["names"]
            for i, n in enumerate(names):
                out.append("      %s%s" % (one_line(n), "," if i < len(names) - 1 else ""))
            out.append("    ]")
            out.append("  }" + comma)
        else:
            out.append('  "%s": %s%s' % (key, one_line(val), comma))
    out.append("}")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# Drawing


class Pic:
    """An opaque or translucent picture with its insets, drawn ring by ring."""

    def __init__(self, name):
        w, h, alpha, ins, tile = PICTURES[name]
        self.w, self.h, self.alpha, self.ins, self.tile = w, h, alpha, ins, tile
        self.img = Image.new("RGBA", (w, h), (0, 0, 0, 255 if not alpha else 0))
        self.px = self.img.load()

    def centre(self):
        l, t, r, b = self.ins
        return l, t, self.w - l - r, self.h - t - b

    def uv(self, x, y):
        """Coordinates relative to the centre's top-left, so that textures
        line up with the repeated centre."""
        l, t, _cw, _ch = self.centre()
        return x - l, y - t

    def ring(self, x, y):
        return min(x, y, self.w - 1 - x, self.h - 1 - y)

    def side(self, x, y, i):
        top, left = y == i, x == i
        bottom, right = y == self.h - 1 - i, x == self.w - 1 - i
        if (top or left) and not (bottom or right):
            return "light"
        if (bottom or right) and not (top or left):
            return "dark"
        return "mixed"

    def rings(self, rings, body):
        """rings: list (outermost first) of (light, dark) colour pairs, or a
        single colour for both; body(x, y) colours everything inside."""
        for y in range(self.h):
            for x in range(self.w):
                i = self.ring(x, y)
                if i < len(rings):
                    c = rings[i]
                    if isinstance(c[0], tuple):
                        s = self.side(x, y, i)
                        c = c[0] if s == "light" else c[1] if s == "dark" else mix(c[0], c[1], 0.5)
                else:
                    c = body(x, y)
                self.set(x, y, c)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[x, y] = c if len(c) == 4 else tuple(c) + (255,)

    def corners(self, points):
        """Mirror marks (x, y, colour) given for the top-left corner into all
        four corners."""
        for x, y, c in points:
            self.set(x, y, c)
            self.set(self.w - 1 - x, y, c)
            self.set(x, self.h - 1 - y, c)
            self.set(self.w - 1 - x, self.h - 1 - y, c)

    def corner_each(self, fn):
        """fn(corner index, x, y) may draw an asymmetric mark per corner:
        corners 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right."""
        fn(self)

    def result(self):
        if self.alpha:
            return self.img
        return self.img.convert("RGB")


def flat(c):
    return lambda x, y: c


class Look:
    """A theme's palette and the choices that shape its pictures."""

    def __init__(self, **kw):
        self.__dict__.update({k: rgb(v) if isinstance(v, str) else v for k, v in kw.items()})


LOOKS = {
    "frontier": Look(
        out="#140b05", deep="#1c1108", wood_d="#28180b", wood="#33200f", wood_l="#412914",
        wood_hi="#6a4526", grain="#2b1a0c",
        brass_d="#6e4b1c", brass="#b0813a", brass_l="#dcb35e", brass_hi="#fbe7a6",
        field="#1a1007", fill="#e0a444", fill_l="#f4c96a", fill_d="#b07a2a",
        wound="#ff7a5e", wound_l="#ffa890", wound_d="#e0604a",
        glow="#ffd76a",
    ),
    "nautical": Look(
        out="#06101c", deep="#081522", navy_d="#0d1f34", navy="#112842", navy_l="#1a3a5c",
        navy_hi="#2f5f91", wave="#153250",
        rope_d="#7d5f33", rope="#b89459", rope_l="#e2c88f",
        white="#dfe9ef", brass="#c9a24c", brass_l="#f0d68a",
        field="#071320", fill="#4cc8b6", fill_l="#8fe6d6", fill_d="#2a9a8a",
        wound="#ff8474", wound_l="#ffb0a4", wound_d="#e86a5c",
        glow="#8fe6d6",
    ),
    # tarred black timber, oxblood paint and brass fittings
    "pirate": Look(
        out="#050303", deep="#0c0808", tar_d="#110c0c", tar="#171111", tar_l="#1f1716",
        tar_hi="#33262a", grain="#0e0a0a",
        red_d="#4a0e14", red="#86161e", red_l="#b8262c", red_hi="#e0584e",
        brass_d="#6a5020", brass="#a8843c", brass_l="#d8b868", brass_hi="#f4e2a8",
        field="#0a0707", fill="#d8b868", fill_l="#f4e2a8", fill_d="#a8843c",
        wound="#ff7a68", wound_l="#ffa898", wound_d="#e4604e",
        glow="#ff4a3e",
    ),
    "terminal": Look(
        out="#02070a", glass_d="#071116", glass="#0b181e", glass_l="#10222a", scan="#0d1c23",
        line_d="#1d5f6b", line="#2fa6ba", line_l="#5fd6e8", line_hi="#b6f3fb",
        field="#050d11", fill="#45c8da", fill_l="#8febf7", fill_d="#2aa0b2",
        wound="#ff7676", wound_l="#ffa8a8", wound_d="#e45c5c",
        glow="#ffc94a",
    ),
}


# ---- frontier: planks of dark wood in a brass frame -------------------------

def wood_body(p, L, pegs=False, period=8):
    """Horizontal boards one period tall: a lit top edge, grain streaks and a
    dark gap at the bottom. With pegs, a wooden peg holds each board (ship's
    planking). Periodic in both directions."""

    def body(x, y):
        u, v = p.uv(x, y)
        u, v = u % period, v % period
        if v == period - 1:
            return L.grain if pegs else shade(L.wood_d, 0.8)
        if v == 0:
            return L.wood_l
        if pegs and v == 3 and u == 2:
            return L.wood_l
        if pegs and v == 4 and u == 2:
            return shade(L.wood_d, 0.8)
        if v == 2 and u in (4, 5, 6):
            return L.grain
        if v == 5 and u in (0, 1, 7):
            return L.grain
        if v == 4 and u in (5, 6):
            return mix(L.wood, L.wood_l, 0.5)
        return L.wood

    return body


def frontier(name, L):
    p = Pic(name)
    brass = [(L.brass_l, L.brass_d)]
    if name == "panel":
        p.rings([L.out, (L.brass_hi, L.brass_d), (L.brass_l, L.brass), (L.brass_d, L.brass_d), L.out,
                 (L.wood_hi, L.wood_d)], wood_body(p, L))
        # a brass stud on the band every 8 pixels
        edge_pattern(p, 2, lambda t: L.brass_hi if t % 8 == 4 else None)
        edge_pattern(p, 1, lambda t: L.brass_l if t % 8 == 4 else None)
        edge_pattern(p, 3, lambda t: L.brass_l if t % 8 == 4 else None)
        # brass corner plates with a rivet
        p.corners([(x, y, L.brass) for x in range(2, 7) for y in range(2, 7) if x + y < 10])
        p.corners([(3, 3, L.brass_hi), (4, 3, L.brass_l), (3, 4, L.brass_l), (4, 4, L.brass_d),
                   (2, 2, L.brass_hi)])
        p.corners([(0, 0, L.deep)])
    elif name == "titlebar":
        def body(x, y):
            if y <= 2:
                return L.wood_hi if y == 1 else L.wood_l
            if y >= p.h - 3:
                return L.wood_d if y < p.h - 2 else L.grain
            return L.wood
        p.rings([L.out, (L.brass_l, L.brass_d)], body)
        p.corners([(3, 3, L.brass_hi), (4, 3, L.brass_l), (3, 4, L.brass), (4, 4, L.brass_d)])
        p.corners([(0, 0, L.deep)])
    elif name in ("button", "button_active"):
        act = name == "button_active"
        top, bot = (L.brass_hi, L.brass) if act else (L.wood_hi, L.wood_d)
        fillc = L.wood_l if act else L.wood
        p.rings([L.out, (top, bot), (shade(top, 0.85), shade(bot, 0.9))], flat(fillc))
        p.corners([(0, 0, L.deep), (1, 1, L.brass_l if act else L.brass)])
    elif name in ("tab", "tab_active"):
        act = name == "tab_active"
        fillc = L.wood if act else L.wood_d
        p.rings([L.out, (L.brass_l if act else L.wood_l, fillc)], flat(fillc))
        for x in range(p.w):  # open at the bottom: the body runs into the panel
            p.set(x, p.h - 1, L.brass_d if act else L.out)
            if act:
                p.set(x, p.h - 2, fillc)
        p.corners([(0, 0, L.deep)])
        p.set(1, 1, L.brass_hi if act else L.wood_hi)
        p.set(p.w - 2, 1, L.brass_hi if act else L.wood_hi)
    elif name == "input":
        p.rings([L.out, (L.wood_d, L.brass), (L.deep, L.field)], flat(L.field))
    elif name in ("slot", "slot_equipped"):
        eq = name == "slot_equipped"
        rim = (L.brass_hi, L.brass_d) if eq else (L.wood_l, L.wood_d)
        p.rings([L.out, rim, (L.brass_l, L.brass) if eq else (L.wood, L.wood_d), L.out,
                 (L.deep, L.wood_d)], flat(L.field if not eq else L.deep))
        if eq:
            p.corners([(2, 2, L.brass_hi), (3, 2, L.brass_l), (2, 3, L.brass_l)])
        else:
            p.corners([(2, 2, L.brass_l)])
    elif name == "bar_frame":
        p.rings([L.out, L.deep], flat(L.deep))
    elif name == "bar_fill":
        bar(p, L.fill_l, L.fill, L.fill_d)
    elif name == "bar_wound":
        bar(p, L.wound_l, L.wound, L.wound_d)
    elif name == "keycap":
        keycap(p, L.out, L.wood_hi, L.wood_l, L.wood_d, L.deep)
    elif name == "badge":
        p.rings([L.out, (L.brass_l, L.brass_d), L.deep], flat(L.deep))
        p.corners([(0, 0, L.deep), (1, 1, L.out)])
    elif name == "scrollbar":
        p.rings([L.out, (L.deep, L.wood_d)], flat(L.field))
    elif name == "scroll_thumb":
        p.rings([L.out, (L.brass_hi, L.brass_d)], flat(L.brass))
    elif name in ("row_highlight", "row_hover"):
        overlay(p, L.glow, strong=name == "row_highlight")
    return p.result()


# ---- nautical: deep blue boards bound with rope ------------------------------

def edge_pattern(p, i, colour_at):
    """Recolour ring i along its length: colour_at(t) gives the colour at
    position t along the side, counted from the centre's corner so the
    pattern lines up with repeated edges; None keeps the pixel."""
    l, t, r, b = p.ins
    for y in range(p.h):
        for x in range(p.w):
            if p.ring(x, y) != i:
                continue
            u, v = p.uv(x, y)
            horiz = y == i or y == p.h - 1 - i
            c = colour_at(u if horiz else v)
            if c is not None:
                p.set(x, y, c)


def rope_ring(p, L, i0):
    """A twisted rope two pixels thick, rings i0 and i0 + 1. The twist runs
    along each side with period 4, which divides the tiled lengths."""
    cols = [L.rope_l, L.rope, L.rope_d, L.rope]
    for y in range(p.h):
        for x in range(p.w):
            i = p.ring(x, y)
            if i not in (i0, i0 + 1):
                continue
            u, v = p.uv(x, y)
            horiz = y == i or y == p.h - 1 - i
            t = u if horiz else v
            k = (t + (i - i0)) % 4
            p.set(x, y, cols[k])


def wave_body(p, L, period=8, base=None):
    base = base or L.navy

    def body(x, y):
        u, v = p.uv(x, y)
        uu, vv = u % period, v % period
        if vv == 2 and uu in (1, 2, 3):
            return L.wave if uu != 2 else L.navy_l
        if vv == 3 and uu in (0, 4):
            return L.wave
        if vv == 6 and uu in (5, 6, 7):
            return L.wave if uu != 6 else L.navy_l
        if vv == 7 and uu in (4, 0):
            return L.wave
        return base

    return body


def nautical(name, L):
    p = Pic(name)
    if name == "panel":
        p.rings([L.out, L.navy_d, L.navy_d, L.navy_d, L.out, (L.navy_hi, L.navy_d)], wave_body(p, L))
        rope_ring(p, L, 1)
        # brass portholes bolted in the corners
        p.corners([(2, 2, L.out), (3, 2, L.brass), (4, 2, L.brass), (5, 2, L.out),
                   (2, 3, L.brass), (3, 3, L.brass_l), (4, 3, L.white), (5, 3, L.brass),
                   (2, 4, L.brass), (3, 4, L.navy_l), (4, 4, L.brass_l), (5, 4, L.brass),
                   (2, 5, L.out), (3, 5, L.brass), (4, 5, L.brass), (5, 5, L.out)])
        p.corners([(0, 0, L.deep)])
    elif name == "titlebar":
        def body(x, y):
            if y == 1:
                return L.navy_hi
            if y == 2:
                return L.navy_l
            if y >= p.h - 3:
                return L.navy_d
            return L.navy
        p.rings([L.out], body)
        for x in range(p.w):  # a thin rope along the bottom
            u, _ = p.uv(x, 0)
            p.set(x, p.h - 2, [L.rope_l, L.rope, L.rope_d, L.rope][u % 4])
        p.corners([(0, 0, L.deep)])
        p.corners([(3, 4, L.brass_l), (4, 4, L.brass), (3, 5, L.brass), (4, 5, L.rope_d)])
    elif name in ("button", "button_active"):
        act = name == "button_active"
        body = L.navy_l if act else L.navy
        p.rings([L.out, (L.white if act else L.navy_hi, L.navy_d), (L.navy_hi if act else L.navy_l, L.navy)],
                flat(body))
        p.corners([(0, 0, L.deep)])
        if act:
            p.corners([(1, 1, L.brass_l)])
    elif name in ("tab", "tab_active"):
        act = name == "tab_active"
        body = L.navy if act else L.navy_d
        p.rings([L.out, (L.rope_l if act else L.navy_l, body)], flat(body))
        for x in range(p.w):
            p.set(x, p.h - 1, L.rope if act else L.out)
            if act:
                p.set(x, p.h - 2, body)
        p.corners([(0, 0, L.deep)])
    elif name == "input":
        p.rings([L.out, (L.navy_d, L.navy_l), (L.deep, L.field)], flat(L.field))
    elif name in ("slot", "slot_equipped"):
        eq = name == "slot_equipped"
        p.rings([L.out, L.rope if eq else L.navy_d, L.rope if eq else L.navy_d, L.out,
                 (L.deep, L.navy_l)], flat(L.field))
        if eq:
            rope_ring(p, L, 1)
        else:
            p.rings_extra = None
            for y in range(p.h):
                for x in range(p.w):
                    if p.ring(x, y) in (1, 2):
                        p.set(x, y, L.navy_l if p.side(x, y, p.ring(x, y)) == "light" else L.navy_d)
        p.corners([(0, 0, L.deep)])
    elif name == "bar_frame":
        p.rings([L.out, L.deep], flat(L.deep))
    elif name == "bar_fill":
        bar(p, L.fill_l, L.fill, L.fill_d)
    elif name == "bar_wound":
        bar(p, L.wound_l, L.wound, L.wound_d)
    elif name == "keycap":
        keycap(p, L.out, L.white, L.navy_l, L.navy_d, L.deep)
    elif name == "badge":
        p.rings([L.out, (L.rope_l, L.rope_d), L.navy_d], flat(L.navy_d))
        p.corners([(0, 0, L.deep), (1, 1, L.out)])
    elif name == "scrollbar":
        p.rings([L.out, (L.deep, L.navy_d)], flat(L.field))
    elif name == "scroll_thumb":
        p.rings([L.out, (L.rope_l, L.rope_d)], flat(L.rope))
    elif name in ("row_highlight", "row_hover"):
        overlay(p, L.glow, strong=name == "row_highlight")
    return p.result()


# ---- pirate: tarred black planks, an oxblood band, brass nails ----------------

def tar_body(p, L, period=6):
    """Tarred planks laid upright: a dark seam every period columns, a faint
    sheen line and a nail head now and then. Periodic in both directions."""

    def body(x, y):
        u, v = p.uv(x, y)
        u, v = u % period, v % 8
        if u == period - 1:
            return L.grain
        if u == 0:
            return L.tar_l
        if u == 2 and v == 3:
            return L.tar_hi
        return L.tar

    return body


def pirate(name, L):
    p = Pic(name)
    if name == "panel":
        p.rings([L.out, (L.red_l, L.red_d), L.red, (L.red_d, L.red_d), L.out, (L.tar_hi, L.tar_d)],
                tar_body(p, L))
        # brass nails along the red band every 6 pixels
        edge_pattern(p, 2, lambda t: L.brass_l if t % 6 == 3 else None)
        # brass corner brackets with a nail
        p.corners([(x, 1, L.brass) for x in range(1, 7)] + [(1, y, L.brass) for y in range(1, 7)])
        p.corners([(1, 1, L.brass_hi), (2, 2, L.brass_d), (4, 4, L.brass_l), (5, 5, L.brass_d)])
        p.corners([(0, 0, L.deep)])
    elif name == "titlebar":
        def body(x, y):
            if y == 1:
                return L.red_hi
            if y == 2:
                return L.red_l
            if y >= p.h - 3:
                return L.red_d if y == p.h - 3 else L.out
            return L.red
        p.rings([L.out], body)
        for x in range(1, p.w - 1):  # a brass rail along the bottom
            p.set(x, p.h - 2, L.brass_d)
        p.corners([(0, 0, L.deep), (3, 4, L.brass_hi), (4, 4, L.brass_l), (3, 5, L.brass_l),
                   (4, 5, L.brass_d)])
    elif name in ("button", "button_active"):
        act = name == "button_active"
        body = L.tar_l if act else L.tar
        p.rings([L.out, (L.red_hi, L.red_d) if act else (L.red_l, L.red_d),
                 (L.brass_l, L.brass_d) if act else (L.tar_hi, L.tar_d)], flat(body))
        p.corners([(0, 0, L.deep), (1, 1, L.brass_l if act else L.brass)])
    elif name in ("tab", "tab_active"):
        act = name == "tab_active"
        body = L.tar if act else L.tar_d
        p.rings([L.out, (L.red_l if act else L.red_d, body)], flat(body))
        for x in range(p.w):
            p.set(x, p.h - 1, L.red if act else L.out)
            if act:
                p.set(x, p.h - 2, body)
        p.corners([(0, 0, L.deep)])
        if act:
            p.set(1, 1, L.brass_l)
            p.set(p.w - 2, 1, L.brass_l)
    elif name == "input":
        p.rings([L.out, (L.red_d, L.brass_d), (L.deep, L.field)], flat(L.field))
    elif name in ("slot", "slot_equipped"):
        eq = name == "slot_equipped"
        p.rings([L.out, (L.brass_l, L.brass_d) if eq else (L.red_l, L.red_d),
                 (L.brass, L.brass_d) if eq else (L.red, L.red_d), L.out, (L.deep, L.tar_l)],
                flat(L.field))
        p.corners([(0, 0, L.deep)])
        if eq:
            p.corners([(2, 2, L.brass_hi)])
        else:
            p.corners([(2, 2, L.brass)])
    elif name == "bar_frame":
        p.rings([L.red_d, L.deep], flat(L.deep))
    elif name == "bar_fill":
        bar(p, L.fill_l, L.fill, L.fill_d)
    elif name == "bar_wound":
        bar(p, L.wound_l, L.wound, L.wound_d)
    elif name == "keycap":
        keycap(p, L.out, L.red_l, L.tar_l, L.red_d, L.deep)
    elif name == "badge":
        p.rings([L.out, (L.brass_l, L.brass_d), L.tar_d], flat(L.tar_d))
        p.corners([(0, 0, L.deep), (1, 1, L.out)])
    elif name == "scrollbar":
        p.rings([L.out, (L.deep, L.tar_l)], flat(L.field))
    elif name == "scroll_thumb":
        p.rings([L.out, (L.red_hi, L.red_d)], flat(L.red))
    elif name in ("row_highlight", "row_hover"):
        overlay(p, L.glow, strong=name == "row_highlight")
    return p.result()


# ---- terminal: dark glass with cyan lines ------------------------------------

def glass_body(p, L, base=None, scan=None):
    base = base or L.glass
    scan = scan or L.scan

    def body(x, y):
        _u, v = p.uv(x, y)
        return scan if v % 2 else base

    return body


def bracket_corners(p, c, n=4, inset=1):
    """Bright L-shaped brackets of arm length n in each corner."""
    pts = [(inset + k, inset, c) for k in range(n)] + [(inset, inset + k, c) for k in range(n)]
    p.corners(pts)


def terminal(name, L):
    p = Pic(name)
    if name == "panel":
        p.rings([L.out, L.line, L.out, L.glass_d], glass_body(p, L))
        bracket_corners(p, L.line_l, 6, 1)
        p.corners([(1, 1, L.line_hi), (3, 3, L.line_d), (4, 3, L.line_d), (3, 4, L.line_d)])
    elif name == "titlebar":
        def body(x, y):
            if y == 1:
                return L.line_d
            if y == p.h - 2:
                return L.line
            return L.glass_l if y % 2 else L.glass
        p.rings([L.out], body)
        bracket_corners(p, L.line_l, 4, 1)
        p.corners([(3, 4, L.line_hi), (4, 4, L.line_l), (3, 5, L.line_l)])
    elif name in ("button", "button_active"):
        act = name == "button_active"
        p.rings([L.out, L.line_l if act else L.line_d, L.out],
                glass_body(p, L, L.line_d if act else L.glass_l, L.glass_l if act else L.glass))
        if act:
            bracket_corners(p, L.line_hi, 3, 1)
        else:
            bracket_corners(p, L.line, 2, 1)
    elif name in ("tab", "tab_active"):
        act = name == "tab_active"
        p.rings([L.out, L.line if act else L.line_d], glass_body(p, L) if act else flat(L.glass_d))
        for x in range(p.w):
            p.set(x, p.h - 1, L.line_l if act else L.line_d)
            if act:
                p.set(x, p.h - 2, L.glass if (p.h - 2 - p.ins[1]) % 2 == 0 else L.scan)
        if act:
            p.set(1, 1, L.line_hi)
            p.set(p.w - 2, 1, L.line_hi)
    elif name == "input":
        p.rings([L.out, L.line_d, L.out], flat(L.field))
        bracket_corners(p, L.line, 2, 1)
    elif name in ("slot", "slot_equipped"):
        eq = name == "slot_equipped"
        p.rings([L.out, L.line if eq else L.line_d, L.out, L.glass_d], flat(L.field))
        if eq:
            bracket_corners(p, L.line_hi, 4, 1)
            p.corners([(3, 3, L.line_l)])
        else:
            bracket_corners(p, L.line, 3, 1)
    elif name == "bar_frame":
        p.rings([L.line_d, L.out], flat(L.out))
    elif name == "bar_fill":
        bar(p, L.fill_l, L.fill, L.fill_d)
    elif name == "bar_wound":
        bar(p, L.wound_l, L.wound, L.wound_d)
    elif name == "keycap":
        keycap(p, L.out, L.line_l, L.glass_l, L.line_d, L.glass_d, L=L, edge=L.line)
    elif name == "badge":
        p.rings([L.out, L.line, L.glass_d], flat(L.glass_d))
        p.corners([(1, 1, L.out), (2, 2, L.line_l)])
    elif name == "scrollbar":
        # a dotted guide line down the middle of the groove
        p.rings([L.out, L.glass_d], lambda x, y: L.line_d if p.uv(x, y)[1] % 2 == 0 else L.glass_d)
    elif name == "scroll_thumb":
        p.rings([L.out, L.line_l], flat(L.line))
    elif name in ("row_highlight", "row_hover"):
        overlay(p, L.line_l, strong=name == "row_highlight")
    return p.result()


# ---- pictures every theme draws alike ----------------------------------------

def bar(p, lite, mid, dark):
    """A filled bar: light top rows, shaded bottom, uniform along its length."""
    rows = [shade(lite, 1.2), lite, mid, mid, mid, dark]
    for y in range(p.h):
        for x in range(p.w):
            p.set(x, y, rows[y])


def keycap(p, out, hi, body, dark, deep, body_dark=False, L=None, edge=None):
    """A key cap: outlined, lit from the top, with two rows of side below."""
    for y in range(p.h):
        for x in range(p.w):
            i = p.ring(x, y)
            if i == 0:
                c = out
            elif y >= p.h - 3:
                c = dark if y == p.h - 3 else deep
            elif y == 1 or x == 1:
                c = hi
            elif x == p.w - 2:
                c = dark
            else:
                c = body
            p.set(x, y, c)
    if body_dark and L is not None:
        # parchment-edged dark key so light key names stay readable
        for y in range(2, p.h - 3):
            for x in range(2, p.w - 2):
                p.set(x, y, L.wood_l)
    if edge is not None:
        for y in range(2, p.h - 3):
            for x in range(2, p.w - 2):
                p.set(x, y, body)
    p.corners([(0, 0, deep)])


def overlay(p, colour, strong):
    """A translucent highlight: a bright frame over a faint wash; the wash is
    faint enough that every tone, disabled included, reads in the row."""
    edge_a, inner_a, wash_a = (230, 120, 22) if strong else (150, 70, 12)
    for y in range(p.h):
        for x in range(p.w):
            i = p.ring(x, y)
            a = edge_a if i == 0 else inner_a if i == 1 else wash_a
            p.set(x, y, tuple(colour) + (a,))
    for x, y in ((0, 0), (p.w - 1, 0), (0, p.h - 1), (p.w - 1, p.h - 1)):
        p.set(x, y, tuple(colour) + (0,))


DRAWERS = {"frontier": frontier, "nautical": nautical, "pirate": pirate, "terminal": terminal}


def build(root):
    """Write assets/themes/<name>/ for every theme: theme.json, the eighteen
    nine-slice pictures (the icon sheet and cursor come from icons.py)."""
    for name in THEMES:
        d = os.path.join(root, "themes", name)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "theme.json"), "w", newline="\n") as f:
            f.write(theme_json(name))
        for pic in PICTURES:
            img = DRAWERS[name](pic, LOOKS[name])
            save_png(img, os.path.join(d, pic + ".png"))
        banner.build(root, name)
