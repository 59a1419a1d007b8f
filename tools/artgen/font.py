"""The launcher's pixel font, built from a table of glyph bitmaps.

The table draws each glyph on a 5 x 7 grid: rows 0-5 stand on the baseline
(capitals and ascenders 6 rows, lower case 4), row 6 is the descender row.
Built glyphs are two screen pixels per table column and one or two screen
pixels per table row: at 16 px one font pixel is 64 units of a 1024-unit em,
and the line box (ascent 682, descent 128: 13 px, baseline 11 px below its
top) has 11 rows above the baseline and 2 below. Capitals take the 10 rows
just above the baseline, so two table rows of every glyph are drawn one
pixel tall; the rows chosen are those that only shorten an upright stroke,
so no horizontal stroke gets thinner. Lower case keeps one x-height (7 px).
Descenders take the 2 rows below the baseline, which leaves the top row of
the next line clear of them.

Accented letters are put together from a base letter and a mark; capitals
under a mark give up two rows so that mark and letter both fit.

Outlines are unions of axis-aligned rectangles on the 64-unit grid, so
they rasterise without any grey.
"""

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1024
PX = 128
ASCENT = 682
DESCENT = 128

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

# Letters and signs beyond ASCII that have no base letter to put a mark on.
EXTRA = {
    "\u00a1": "./#/./#/#/#/#",
    "\u00a2": "..#./.###/#.#./#.#./.###/..#.",
    "\u00a3": "..##./.#..#/.#.../###../.#.../#####",
    "\u00a4": "...../#...#/.###./.#.#./.###./#...#",
    "\u00a5": "#...#/.#.#./#####/..#../#####/..#..",
    "\u00a6": "#/#/#/./#/#/#",
    "\u00a7": ".###/#.../.##./#..#/.##./...#/###.",
    "\u00a8": "#.#",
    "\u00a9": ".###./#...#/#.###/#.#.#/#...#/.###.",
    "\u00aa": ".##/#.#/.##/.../###",
    "\u00ab": "...../..#.#/.#.#./#.#../.#.#./..#.#",
    "\u00ac": "...../...../#####/....#/....#",
    "\u00ad": ".../.../.../###",
    "\u00ae": ".###./#...#/###.#/##.##/#...#/.###.",
    "\u00af": "###",
    "\u00b1": ".../.#./###/.#./.../###",
    "\u00b2": "##./..#/.#./###",
    "\u00b3": "##./.##/..#/##.",
    "\u00b4": ".#/#.",
    "\u00b5": "..../..../#..#/#..#/#..#/###./#...",
    "\u00b6": ".####/###.#/###.#/.##.#/..#.#/..#.#",
    "\u00b8": "../../../../../.#/##",
    "\u00b9": ".#/##/.#/.#",
    "\u00ba": ".#./#.#/.#./.../###",
    "\u00bb": "...../#.#../.#.#./..#.#/.#.#./#.#..",
    "\u00bc": "#...#./#..#../..#.../.#.#../#.###./...#..",
    "\u00bd": "#...#./#..#../..#.../.#.##./#...#./...##.",
    "\u00be": "##..#./.##.#./##.#../..#.#./.#.###/....#.",
    "\u00bf": "..../..#./..../..#./.#../#..#/.##.",
    "\u00c6": ".####/#.#../#.###/###../#.#../#.###",
    "\u00d0": "####./.#..#/###.#/.#..#/.#..#/####.",
    "\u00d8": ".###./#..##/#.#.#/#.#.#/##..#/.###.",
    "\u00de": "#.../###./#..#/#..#/###./#...",
    "\u00df": ".##./#..#/#.#./#..#/#..#/#.#.",
    "\u00e6": "...../...../.##.#/..###/#.#../.#.##",
    "\u00f0": "##../.##./.###/#..#/#..#/.##.",
    "\u00f7": ".../.#./.../###/.../.#.",
    "\u00f8": "..../..../.###/#.##/##.#/###.",
    "\u00fe": "#.../#.../###./#..#/#..#/###./#...",
    "\u0110": "####./.#..#/###.#/.#..#/.#..#/####.",
    "\u0111": "...#./..###/.###./#..#./#..#./.###.",
    "\u0126": "#...#/#####/#...#/#####/#...#/#...#",
    "\u0127": "#.../##../###./#..#/#..#/#..#",
    "\u0131": "././#/#/#/#",
    "\u0132": "#.###/#...#/#...#/#...#/#.#.#/#.##.",
    "\u0133": "#.#/.../#.#/#.#/#.#/#.#/..#",
    "\u0138": "..../..../#..#/###./#.#./#..#",
    "\u013f": "#.../#.../#.#./#.../#.../####",
    "\u0140": "#../#../#.#/#../#../.#.",
    "\u0141": ".#.../.#.../.##../##.../.#.../.####",
    "\u0142": ".#./.#./.##/##./.#./..#",
    "\u0149": "#..../#..../.###./.#..#/.#..#/.#..#",
    "\u014a": "#...#/##..#/#.#.#/#..##/#...#/#...#/..##.",
    "\u014b": "..../..../###./#..#/#..#/#..#/..#.",
    "\u0152": ".####/#.#../#.###/#.#../#.#../.####",
    "\u0153": "...../...../.#.#./#.###/#.#../.#.##",
    "\u0166": "#####/..#../.###./..#../..#../..#..",
    "\u0167": ".#./.#./###/.#./###/..#",
    "\u017f": ".##/#../#../#../#../#..",
    "\u0237": "././.#/.#/.#/.#/#.",
    "\u2013": "..../..../..../####",
    "\u2014": "....../....../....../######",
    "\u2018": "#./.#",
    "\u2019": ".#/#.",
    "\u201a": "../../../../../.#/#.",
    "\u201c": "#.#./.#.#",
    "\u201d": ".#.#/#.#.",
    "\u201e": "..../..../..../..../..../.#.#/#.#.",
    "\u2026": "...../...../...../...../...../#.#.#",
    "\u2039": "../../.#/#./.#",
    "\u203a": "../../#./.#/#.",
}

# The euro sign needs three bars, drawn straight on the 13-row grid.
DIRECT = {
    "\u20ac": ["....", "..###", ".#...", "#....", "####.", "#....", "####.", "#....", "#....",
               ".#...", "..###", "....", "...."],
}

NOTDEF = "####/#..#/#..#/#..#/#..#/####"

LINE_ROWS = 13  # the line box: rows 0-10 above the baseline, 11-12 below
CAP_TOP = 1  # capitals and digits start here and reach row 10
X_TOP = 4  # lower case (x-height 7)


def rows_of(text):
    rows = text.split("/")
    width = max(len(r) for r in rows)
    rows = [r.ljust(width, ".") for r in rows] + ["." * width] * (7 - len(rows))
    return rows, width


def _thin(rows, r):
    """Ink pixels of table row r that no ink above or below continues (also
    diagonally): drawing the row one pixel tall would thin a stroke there."""
    n = 0
    for c, ch in enumerate(rows[r]):
        if ch != "#":
            continue
        near = False
        for rr in (r - 1, r + 1):
            if 0 <= rr < 6:
                lo, hi = max(0, c - 1), min(len(rows[rr]), c + 2)
                if "#" in rows[rr][lo:hi]:
                    near = True
        n += 0 if near else 1
    return n


# Glyphs whose rows are chosen by eye: "e" keeps its bar and bottom full.
HALVED = {"e": (1, 2)}


def _halved_rows(rows, lower, ch=None):
    """The two table rows (of 0-5) drawn one pixel tall. Lower case halves one
    row of 0-1 and one of 2-5, so that every lower-case letter has the same
    x-height; everything else may halve any two."""
    if ch in HALVED:
        return HALVED[ch]

    def cost(r):
        if "#" not in rows[r]:
            return 0
        return 10 * _thin(rows, r) + 1

    if lower:
        pairs = [(a, b) for a in (0, 1) for b in range(2, 6)]
    else:
        pairs = [(a, b) for a in range(6) for b in range(a + 1, 6)]

    def score(p):
        a, b = p
        adjacent = 2 if b - a == 1 else 0
        return (cost(a) + cost(b) + adjacent, abs(a - 1) + abs(b - 4), p)

    return min(pairs, key=score)


def expand(text, lower, ch=None):
    """A table glyph as screen rows of the line box (13 rows of table
    columns; each column is drawn two pixels wide)."""
    rows, w = rows_of(text)
    half = _halved_rows(rows, lower, ch)
    out = ["." * w] * CAP_TOP
    for r in range(6):
        out += [rows[r]] * (1 if r in half else 2)
    out += [rows[6]] * 2
    return out, w


# Marks, two rows above the letter (or two rows below it for cedilla and
# ogonek), in table columns.
MARKS = {
    "\u0300": ["#.", ".#"],
    "\u0301": [".#", "#."],
    "\u0302": [".#.", "#.#"],
    "\u0303": [".#.#", "#.#."],
    "\u0304": ["...", "###"],
    "\u0306": ["#.#", ".#."],
    "\u0307": ["#", "#"],
    "\u0308": ["#.#", "#.#"],
    "\u030a": [".#.", "#.#", ".#."],
    "\u030b": [".#.#", "#.#."],
    "\u030c": ["#.#", ".#."],
}
BELOW = {
    "\u0327": [".#.", "##."],
    "\u0328": ["#.", ".#"],
}


def _top(rows):
    for i, r in enumerate(rows):
        if "#" in r:
            return i
    return len(rows)


def _squeeze(rows, need_top):
    """Drop rows above the baseline (those that repeat a neighbour, nearest
    the middle first) until the ink starts at row need_top or lower; blank
    rows are added at the top to keep 13 rows."""
    rows = list(rows)
    while _top(rows) < need_top:
        top = _top(rows)
        cands = [r for r in range(top + 1, 11) if rows[r] == rows[r - 1]]
        if not cands:
            cands = list(range(top + 1, 11))
        r = min(cands, key=lambda r: (abs(r - 6), r))
        del rows[r]
        rows.insert(0, "." * len(rows[0]))
    return rows


def _widen(rows, w, new_w, left):
    return ["." * left + r + "." * (new_w - w - left) for r in rows]


def compose(base_rows, w, mark, below):
    """Put a mark on a base glyph (13 rows)."""
    if below:
        m = BELOW[mark]
        mw = len(m[0])
        left = max(0, w - mw) if mark == "\u0328" else max(0, (w - mw + 1) // 2)
        nw = max(w, left + mw)
        rows = _widen(base_rows, w, nw, 0)
        for i, mr in enumerate(m):
            r = 11 + i
            row = list(rows[r])
            for c, ch in enumerate(mr):
                if ch == "#":
                    row[left + c] = "#"
            rows[r] = "".join(row)
        return rows, nw
    m = MARKS[mark]
    mw, mh = len(m[0]), len(m)
    nw = max(w, mw)
    rows = _widen(base_rows, w, nw, (nw - w) // 2)
    # capitals and ascenders give up rows so that mark, one clear row and
    # letter fit; lower case has room above its x-height
    mark_top = 0 if _top(rows) < X_TOP else 1
    rows = _squeeze(rows, mark_top + mh + 1)
    left = (nw - mw + 1) // 2 if nw > mw else 0
    for i, mr in enumerate(m):
        row = list(rows[mark_top + i])
        for c, ch in enumerate(mr):
            if ch == "#":
                row[left + c] = "#"
        rows[mark_top + i] = "".join(row)
    return rows, nw


def caron_after(base_rows, w):
    """d, l, t and L take the caron as a small stroke right of the letter."""
    rows = _widen(base_rows, w, w + 2, 0)
    for r in (1, 2, 3):
        rows[r] = rows[r][: w + 1] + "#"
    return rows, w + 2


def _is_lower(ch):
    import unicodedata

    return unicodedata.category(ch) == "Ll"


def table_glyphs():
    """Every glyph of the font as (char, 13 screen rows, width in table
    columns)."""
    import unicodedata

    base = dict(GLYPHS)
    base.update(EXTRA)
    out = {}
    for ch, text in base.items():
        out[ch] = expand(text, _is_lower(ch), ch)
    for ch, rows in DIRECT.items():
        w = max(len(r) for r in rows)
        out[ch] = ([r.ljust(w, ".") for r in rows], w)
    wanted = [chr(c) for c in range(0xC0, 0x100)] + [chr(c) for c in range(0x100, 0x180)]
    for ch in wanted:
        if ch in out:
            continue
        dec = unicodedata.decomposition(ch).split()
        if len(dec) != 2 or dec[0].startswith("<"):
            continue
        b, mark = chr(int(dec[0], 16)), chr(int(dec[1], 16))
        if b == "i" and mark in MARKS:
            b = "\u0131"
        if b == "j" and mark in MARKS:
            b = "\u0237"
        if b not in out:
            continue
        rows, w = out[b]
        if mark == "\u030c" and b in "dlLt":
            out[ch] = caron_after(rows, w)
        elif ch == "\u0123":  # g with cedilla: the mark turns above the letter
            out[ch] = compose(rows, w, "\u0301", False)
        elif mark in BELOW:
            out[ch] = compose(rows, w, mark, True)
        elif mark in MARKS:
            out[ch] = compose(rows, w, mark, False)
    return out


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


ROW_UNITS = 64  # one screen row at 16 px
BASELINE_ROW = 11  # the first line-box row below the baseline


def draw_glyph(rows):
    pen = TTGlyphPen(None)
    for c0, c1, r0, r1 in rects_of(rows):
        x0, x1 = c0 * PX, c1 * PX
        y1 = (BASELINE_ROW - r0) * ROW_UNITS
        y0 = (BASELINE_ROW - r1) * ROW_UNITS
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
    rows, w = expand(NOTDEF, False)
    glyphs[".notdef"] = draw_glyph(rows)
    metrics[".notdef"] = ((w + 1) * PX, 0)
    table = table_glyphs()
    for ch in sorted(table):
        name = glyph_name(ch)
        rows, w = table[ch]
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
        sxHeight=7 * ROW_UNITS,
        sCapHeight=10 * ROW_UNITS,
        achVendID="KSTM",
        fsType=0,
    )
    fb.setupPost(isFixedPitch=0, underlinePosition=-ROW_UNITS, underlineThickness=ROW_UNITS)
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
