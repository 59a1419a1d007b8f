"""The launcher's pixel font, built from a table of 5 x 7 glyph bitmaps.

Each glyph is seven rows of at most five columns: rows 0-5 stand on the
baseline (capitals and ascenders are 6 rows tall, lower case 4), row 6 is the
descender row. One font pixel is 128 units of a 1024-unit em, so at 16 px a
font pixel covers exactly 2 x 2 screen pixels and the outlines (unions of
axis-aligned squares on the 128-unit grid) rasterise without any grey.

Metrics: ascent 682, descent 128, line gap 0 in hhea, OS/2 typo and OS/2 win
alike, which gives a 13 px line at 16 px.
"""

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1024
PX = 128
ASCENT = 682
DESCENT = 128
BASE_ROW = 5  # the last row that stands on the baseline

FAMILY = "Kestrelmark Pixel"
STYLE = "Regular"
VERSION = "Version 1.000"

# Rows are separated by "/"; "#" is ink. Missing trailing rows are blank.
GLYPHS = {
    " ": "...",
    "!": "#/#/#/#/./#",
    '"': "#.#/#.#",
    "#": ".#.#./#####/.#.#./.#.#./#####/.#.#.",
    "$": "..#../.####/#.#../.###./..#.#/####./..#..",
    "%": "#...#/...#./..#../.#.../#...#/.....",
    "&": ".#.../#.#../.#.../#.#.#/#..#./.##.#",
    "'": "#/#",
    "(": ".#/#./#./#./#./.#",
    ")": "#./.#/.#/.#/.#/#.",
    "*": ".../#.#/.#./#.#",
    "+": ".../.../.#./###/.#.",
    ",": "../../../../../.#/#.",
    "-": ".../.../.../###",
    ".": "././././.#",
    "/": "...#/...#/..#./.#../#.../#...",
    "0": ".##./#..#/#.##/##.#/#..#/.##.",
    "1": ".#./##./.#./.#./.#./###",
    "2": ".##./#..#/...#/..#./.#../####",
    "3": "###./...#/.##./...#/...#/###.",
    "4": "..##/.#.#/#..#/####/...#/...#",
    "5": "####/#.../###./...#/...#/###.",
    "6": ".##./#.../###./#..#/#..#/.##.",
    "7": "####/...#/..#./.#../.#../.#..",
    "8": ".##./#..#/.##./#..#/#..#/.##.",
    "9": ".##./#..#/#..#/.###/...#/.##.",
    ":": "./././#/./#",
    ";": "../../.#/../../.#/#.",
    "<": ".../..#/.#./#../.#./..#",
    "=": ".../.../###/.../###",
    ">": ".../#../.#./..#/.#./#..",
    "?": ".##./#..#/..#./.#../..../.#..",
    "@": ".###./#...#/#.###/#.#.#/#.##./#..../.###.",
    "A": ".###./#...#/#...#/#####/#...#/#...#",
    "B": "####./#...#/####./#...#/#...#/####.",
    "C": ".###./#...#/#..../#..../#...#/.###.",
    "D": "####./#...#/#...#/#...#/#...#/####.",
    "E": "#####/#..../####./#..../#..../#####",
    "F": "#####/#..../####./#..../#..../#....",
    "G": ".###./#..../#.###/#...#/#...#/.###.",
    "H": "#...#/#...#/#####/#...#/#...#/#...#",
    "I": "###/.#./.#./.#./.#./###",
    "J": "..##/...#/...#/...#/#..#/.##.",
    "K": "#...#/#..#./###../#..#./#...#/#...#",
    "L": "#.../#.../#.../#.../#.../####",
    "M": "#...#/##.##/#.#.#/#...#/#...#/#...#",
    "N": "#...#/##..#/#.#.#/#..##/#...#/#...#",
    "O": ".###./#...#/#...#/#...#/#...#/.###.",
    "P": "####./#...#/#...#/####./#..../#....",
    "Q": ".###./#...#/#...#/#...#/#..#./.##.#",
    "R": "####./#...#/#...#/####./#..#./#...#",
    "S": ".####/#..../.###./....#/....#/####.",
    "T": "#####/..#../..#../..#../..#../..#..",
    "U": "#...#/#...#/#...#/#...#/#...#/.###.",
    "V": "#...#/#...#/#...#/.#.#./.#.#./..#..",
    "W": "#...#/#...#/#...#/#.#.#/##.##/#...#",
    "X": "#...#/.#.#./..#../..#../.#.#./#...#",
    "Y": "#...#/.#.#./..#../..#../..#../..#..",
    "Z": "#####/...#./..#../.#.../#..../#####",
    "[": "##/#./#./#./#./##",
    "\\": "#.../#.../.#../..#./...#/...#",
    "]": "##/.#/.#/.#/.#/##",
    "^": ".#./#.#",
    "_": "..../..../..../..../..../..../####",
    "`": "#./.#",
    "a": "..../..../.###/#..#/#..#/.###",
    "b": "#.../#.../###./#..#/#..#/###.",
    "c": "..../..../.###/#.../#.../.###",
    "d": "...#/...#/.###/#..#/#..#/.###",
    "e": "..../..../.##./####/#.../.###",
    "f": ".##/#../###/#../#../#..",
    "g": "..../..../.###/#..#/.###/...#/.##.",
    "h": "#.../#.../###./#..#/#..#/#..#",
    "i": "#/./#/#/#/#",
    "j": ".#/../.#/.#/.#/.#/#.",
    "k": "#.../#.../#..#/###./#.#./#..#",
    "l": "#./#./#./#./#./.#",
    "m": "...../...../####./#.#.#/#.#.#/#.#.#",
    "n": "..../..../###./#..#/#..#/#..#",
    "o": "..../..../.##./#..#/#..#/.##.",
    "p": "..../..../###./#..#/#..#/###./#...",
    "q": "..../..../.###/#..#/#..#/.###/...#",
    "r": "..../..../#.##/##../#.../#...",
    "s": "..../..../.###/##../..##/###.",
    "t": ".#./.#./###/.#./.#./..#",
    "u": "..../..../#..#/#..#/#..#/.###",
    "v": ".../.../#.#/#.#/#.#/.#.",
    "w": "...../...../#...#/#.#.#/#.#.#/.#.#.",
    "x": "..../..../#..#/.##./.##./#..#",
    "y": "..../..../#..#/#..#/.###/...#/.##.",
    "z": "..../..../####/..#./.#../####",
    "{": "..#/.#./##./.#./.#./..#",
    "|": "#/#/#/#/#/#/#",
    "}": "#../.#./.##/.#./.#./#..",
    "~": "..../..../.#.#/#.#.",
    # A few characters beyond ASCII that texts keep after the typographic
    # replacement (which already turns dashes, ellipses and curly quotes
    # into plain ones).
    "\u00a0": "...",
    "\u00b0": ".#./#.#/.#.",
    "\u00b7": "./././#",
    "\u00d7": ".../.../#.#/.#./#.#",
    "\u2022": "../../##/##",
    "\u2190": "...../...../.#.../#####/.#...",
    "\u2192": "...../...../...#./#####/...#.",
    "\u2191": "..#../.###./#.#.#/..#../..#../..#..",
    "\u2193": "..#../..#../..#../#.#.#/.###./..#..",
}

NOTDEF = "####/#..#/#..#/#..#/#..#/####"


def rows_of(text):
    rows = text.split("/")
    width = max(len(r) for r in rows)
    rows = [r.ljust(width, ".") for r in rows] + ["." * width] * (7 - len(rows))
    return rows, width


def rects_of(rows):
    """Merge ink pixels into rectangles: horizontal runs, then runs of equal
    extent stacked vertically."""
    runs = []
    for r, row in enumerate(rows):
        c = 0
        while c < len(row):
            if row[c] == "#":
                s = c
                while c < len(row) and row[c] == "#":
                    c += 1
                runs.append([s, c, r, r + 1])
            else:
                c += 1
    merged = []
    for run in runs:
        for m in merged:
            if m[0] == run[0] and m[1] == run[1] and m[3] == run[2]:
                m[3] = run[3]
                break
        else:
            merged.append(list(run))
    return merged


def draw_glyph(rows):
    pen = TTGlyphPen(None)
    for c0, c1, r0, r1 in rects_of(rows):
        x0, x1 = c0 * PX, c1 * PX
        y1 = (BASE_ROW + 1 - r0) * PX
        y0 = (BASE_ROW + 1 - r1) * PX
        # clockwise: the filled side is on the right
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def glyph_name(ch):
    return "uni%04X" % ord(ch)


def build(path):
    order = [".notdef"]
    cmap = {}
    glyphs = {}
    metrics = {}
    rows, w = rows_of(NOTDEF)
    glyphs[".notdef"] = draw_glyph(rows)
    metrics[".notdef"] = ((w + 1) * PX, 0)
    for ch in sorted(GLYPHS):
        name = glyph_name(ch)
        rows, w = rows_of(GLYPHS[ch])
        order.append(name)
        cmap[ord(ch)] = name
        glyphs[name] = draw_glyph(rows)
        metrics[name] = ((w + 1) * PX, 0)

    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    # left side bearings follow the outlines (0 for inked glyphs)
    glyf = fb.font["glyf"]
    hmtx = {}
    for name in order:
        g = glyf[name]
        lsb = getattr(g, "xMin", 0) if g.numberOfContours else 0
        hmtx[name] = (metrics[name][0], lsb)
    fb.setupHorizontalMetrics(hmtx)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupNameTable(
        {
            "familyName": FAMILY,
            "styleName": STYLE,
            "uniqueFontIdentifier": FAMILY + " " + STYLE + " 1.000",
            "fullName": FAMILY + " " + STYLE,
            "psName": "KestrelmarkPixel-Regular",
            "version": VERSION,
            "copyright": "Made for the Kestrelmark launcher; dedicated to the public domain (CC0 1.0)",
            "licenseDescription": "CC0 1.0 Universal public domain dedication; see m5x7.LICENSE.txt",
        }
    )
    fb.setupOS2(
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        sxHeight=4 * PX,
        sCapHeight=6 * PX,
        achVendID="KSTM",
        fsType=0,
    )
    fb.setupPost(isFixedPitch=0, underlinePosition=-PX, underlineThickness=PX)
    # a fixed date (2024-01-01, in seconds since 1904) instead of "now"
    fb.font["head"].created = 3786912000
    fb.font["head"].modified = 3786912000
    # keep the fixed timestamps so that a rebuild gives the same bytes
    fb.font.recalcTimestamp = False
    fb.save(path)


LICENSE = """Kestrelmark Pixel (assets/m5x7.ttf)
====================================

This font was drawn for the Kestrelmark launcher from its own table of 5 x 7
pixel glyphs (tools/artgen/font.py) and is built by tools/artgen/run.

Licence: CC0 1.0 Universal (public domain dedication).

To the extent possible under law, the authors of the Kestrelmark launcher
have waived all copyright and related or neighbouring rights to this font
and to the glyph table it is built from. You may copy, modify, distribute
and use it, also commercially, without asking permission and without
attribution. It is provided as is, without warranty of any kind.
"""
