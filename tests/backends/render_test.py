#!/usr/bin/env python3
"""htcli render: a document drawn by the GDI+ canvas into a PNG, checked against pixels worked out by hand.

The page (tests/data/backends/render_block_float.html), 200 pixels wide, body margin 0 and padding 10 above:
  #box    margin 10 left and right, border 5 red, padding 7, background #3366cc: border box 10..190 across; its
          content box starts at 10 + 5 + 7 = 22 and ends at 190 - 12 = 178 (156 wide).
  #float  float right, 40 x 20, green: 138..178 across, 22..42 down.
  #text   a paragraph in Liberation Mono 20 px, line height 24 px: 22..178 across, 22..46 down; so the box's border
          box, and the document (the picture's height), end at 46 + 7 + 5 = 58.
  #run    "MMMM" in an inline block: Liberation Mono advances every character 1229/2048 em, 12.002 px at 20 px, so
          the run spans 22..70.008 across and the line's 22..46 down. The line's text starts half the leading,
          (24 - 22.656) / 2 = 0.672, below its top (ascent 1705 and descent 615 of 2048 units); the back-end's
          fonts take the ascent in whole pixels (16.65 up to 17), so the baseline lies at 22 + 0.672 + 17 =
          39.67, which glyph origins snap to: 40. The capital M (1349 units, 13.17 px high) then inks rows 27 to
          39 more than half (row 26 only 17 %).
--boxes prints each id'd element's border box rounded; "htcli layout --canvas gp" prints margin boxes, from which the
same border boxes follow with the margins above.

Usage: render_test.py HTCLI FONTS_CONF DATA_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

from png_rows import read_png_rgba

HTCLI, FONTS_CONF, DATA = sys.argv[1], sys.argv[2], sys.argv[3]
ENV = dict(os.environ, FONTCONFIG_FILE=FONTS_CONF)
PAGE = os.path.join(DATA, "render_block_float.html")
failures = []

WHITE, RED, BLUE, GREEN = (255, 255, 255, 255), (255, 0, 0, 255), (0x33, 0x66, 0xCC, 255), (0, 255, 0, 255)

BOXES = {"box": (10, 10, 190, 58), "float": (138, 22, 178, 42), "text": (22, 22, 178, 46), "run": (22, 22, 70, 46)}
# left, top, right, bottom
MARGINS = {"box": (10, 0, 10, 0), "float": (0, 0, 0, 0), "text": (0, 0, 0, 0), "run": (0, 0, 0, 0)}

# (x, y, colour, what is there)
PIXELS = [
    (0, 0, WHITE, "the body's padding above the box"),
    (5, 30, WHITE, "the margin left of the box"),
    (10, 10, RED, "the border's top left corner"),
    (14, 57, RED, "the left border at the bottom"),
    (189, 30, RED, "the right border"),
    (100, 14, RED, "the top border's last row"),
    (100, 15, BLUE, "the padding under the top border"),
    (15, 15, BLUE, "the padding's top left corner"),
    (21, 50, BLUE, "the padding left of and under the text"),
    (100, 46, BLUE, "the padding under the line"),
    (100, 30, BLUE, "the line beyond the text, before the float"),
    (137, 30, BLUE, "just left of the float"),
    (138, 22, GREEN, "the float's top left corner"),
    (177, 41, GREEN, "the float's bottom right corner"),
    (178, 30, BLUE, "the padding right of the float"),
    (150, 42, BLUE, "under the float"),
    (100, 57, RED, "the bottom border, the picture's last row"),
    (199, 57, WHITE, "the picture's last pixel"),
]


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(args, expect_ok=True):
    proc = subprocess.run([HTCLI] + args, capture_output=True, timeout=60, env=ENV)
    if expect_ok and proc.returncode != 0:
        fail("htcli %s exited %d: %s" % (" ".join(args), proc.returncode, proc.stderr.decode(errors="replace")))
    return proc


def render_boxes(text):
    boxes = {}
    for line in text.splitlines():
        name, *numbers = line.split(" ")
        boxes[name.lstrip("#")] = tuple(int(n) for n in numbers)
    return boxes


def layout_border_boxes(text):
    """Border boxes of the id'd elements from "htcli layout" lines: "tag#id x=X y=Y w=W h=H ..." (margin boxes)."""
    boxes = {}
    for line in text.splitlines():
        m = re.match(r"\s*\w+#(\w+) x=(\S+) y=(\S+) w=(\S+) h=(\S+)", line)
        if m:
            ident = m.group(1)
            x, y, w, h = (float(v) for v in m.group(2, 3, 4, 5))
            ml, mt, mr, mb = MARGINS[ident]
            boxes[ident] = tuple(round(v) for v in (x + ml, y + mt, x + w - mr, y + h - mb))
    return boxes


def dark(p):
    """More than half covered by black ink on the blue background."""
    return p[2] < BLUE[2] // 2


with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "page.png")
    proc = run(["render", PAGE, out, "--width", "200", "--boxes"])
    rows = read_png_rgba(open(out, "rb").read()) if proc.returncode == 0 else []
    if (len(rows), len(rows[0]) if rows else 0) != (58, 200):
        fail("picture size: %d x %d, expected 200 x 58" % (len(rows[0]) if rows else 0, len(rows)))
    else:
        for x, y, colour, what in PIXELS:
            if rows[y][x] != colour:
                fail("pixel (%d, %d), %s: %r, expected %r" % (x, y, what, rows[y][x], colour))
        # The text's ink (left of the float): inside the run's columns and the capital's rows only, everything else
        # on the line blue.
        ink = [(x, y) for y in range(22, 46) for x in range(22, 138) if dark(rows[y][x])]
        if not ink:
            fail("no text ink on the line")
        else:
            xs, ys = [x for x, _ in ink], [y for _, y in ink]
            if min(xs) < 22 or max(xs) >= 70:
                fail("text ink across %d..%d, expected within 22..70" % (min(xs), max(xs)))
            if (min(ys), max(ys)) != (27, 39):
                fail("text ink down %d..%d, expected 27..39" % (min(ys), max(ys)))
        beyond = [(x, y) for y in range(22, 46) for x in range(70, 138) if rows[y][x] != BLUE]
        if beyond:
            fail("the line right of the text is not all background: %r" % beyond[:5])
    got = render_boxes(proc.stdout.decode())
    if got != BOXES:
        fail("render --boxes: %r, expected %r" % (got, BOXES))
    if list(got) != ["box", "float", "text", "run"]:
        fail("render --boxes order: %r" % list(got))

    # The layout command on the same canvas and size gives the same boxes; the given height gives the same picture.
    laid = run(["layout", PAGE, "--canvas", "gp", "--width", "200", "--height", "58"])
    if layout_border_boxes(laid.stdout.decode()) != got:
        fail("layout --canvas gp: %r, render --boxes: %r" % (layout_border_boxes(laid.stdout.decode()), got))
    out2 = os.path.join(tmp, "page58.png")
    proc = run(["render", PAGE, out2, "--width", "200", "--height", "58", "--boxes"])
    if proc.returncode == 0 and (render_boxes(proc.stdout.decode()) != got or read_png_rgba(open(out2, "rb").read()) != rows):
        fail("render --height 58 differs from the document's own height")
    # A given height is the picture's, whatever the document's.
    proc = run(["render", PAGE, out2, "--width", "120", "--height", "30"])
    small = read_png_rgba(open(out2, "rb").read()) if proc.returncode == 0 else []
    if (len(small), len(small[0]) if small else 0) != (30, 120):
        fail("render --width 120 --height 30: %d rows" % len(small))

    # The test canvas stays the default of layout, and naming it changes nothing.
    plain, named = run(["layout", PAGE, "--width", "200"]), run(["layout", PAGE, "--width", "200", "--canvas", "test"])
    if plain.stdout != named.stdout or not plain.stdout:
        fail("layout --canvas test differs from layout")
    if plain.stdout == laid.stdout:
        fail("layout --canvas gp measured as the test canvas does")

    # The ch unit is the advance of "0" in the element's own font: Liberation Mono's 1229/2048 em, Liberation
    # Sans's 1139/2048 em (wider than half an em), Liberation Serif's half an em; also in a margin.
    ch_page = os.path.join(tmp, "ch.html")
    with open(ch_page, "w") as f:
        f.write("<body style='margin:0'>"
                "<div id=mono style=\"font-family:'Liberation Mono';font-size:20px;width:10ch;height:4px\"></div>"
                "<div id=sans style=\"font-family:'Liberation Sans';font-size:20px;width:10ch;height:4px\"></div>"
                "<div id=serif style=\"font-family:'Liberation Serif';font-size:32px;width:5ch;height:4px;"
                "margin-left:2ch\"></div></body>")
    proc = run(["render", ch_page, out, "--width", "200", "--boxes"])
    ch_boxes = render_boxes(proc.stdout.decode()) if proc.returncode == 0 else {}
    if ch_boxes != {"mono": (0, 0, 120, 4), "sans": (0, 4, 111, 8), "serif": (32, 8, 112, 12)}:
        fail("ch widths: %r" % ch_boxes)

    # Messages made to break the engine are drawn like any other: an SVG picture holding text as a CSS background
    # and as the body's and a table's background (its recording kept fonts freed with the picture's document), and
    # font sizes beyond any font that can be made, given or multiplied by a zoom.
    svg = "data:image/svg+xml,<svg width='40' height='20'><text x='2' y='14'>svg</text></svg>"
    crafted = {
        "svg_text_backgrounds": '<body background="%s"><div style="height:30px;background:url(\'%s\')"></div>'
                                '<table background="%s"><tr><td>cell</td></tr></table></body>' % (svg, svg, svg),
        "huge_font_sizes": '<p style="font-size:200000px">x</p><p style="font-size:1e30px">y</p>'
                           '<p style="zoom:1000000">z</p>',
    }
    for name, html in crafted.items():
        page = os.path.join(tmp, name + ".html")
        with open(page, "w") as f:
            f.write(html)
        proc = run(["render", page, out, "--width", "200", "--height", "100"], expect_ok=False)
        if proc.returncode != 0 or b"Sanitizer" in proc.stderr or b"runtime error" in proc.stderr:
            fail("%s: exit %d, %r" % (name, proc.returncode, proc.stderr[:300]))

    # Bad arguments and documents that cannot become a picture end with a message and exit status 1.
    tall = os.path.join(tmp, "tall.html")
    with open(tall, "w") as f:
        f.write('<div style="height:40000px">tall</div>')
    for args, what in [
        (["render", PAGE], "no OUT.png"),
        (["render", PAGE, out, "--width"], "an option without its value"),
        (["render", PAGE, out, "--depth", "3"], "an unknown option"),
        (["render", PAGE, out, "--width", "-5"], "a negative width"),
        (["render", os.path.join(tmp, "missing.html"), out], "a missing file"),
        (["render", tall, out], "a document taller than a picture can be"),
        (["render", PAGE, os.path.join(tmp, "no", "such", "folder", "x.png")], "an unwritable output"),
        (["layout", PAGE, "--canvas", "paper"], "an unknown canvas"),
    ]:
        proc = run(args, expect_ok=False)
        if proc.returncode != 1 or not proc.stderr or b"Sanitizer" in proc.stderr:
            fail("%s: exit %d, %r" % (what, proc.returncode, proc.stderr[:300]))

print("%d failed" % len(failures) if failures else "htcli render: all checks passed")
sys.exit(1 if failures else 0)
