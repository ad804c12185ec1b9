#!/usr/bin/env python3
"""htcli measure, image and render on the GDI canvas, next to the GDI+ canvas.

measure: every run measures the same on both canvases (a 200-character run included), as wide as drawing places it.
image --canvas gdi: the first frame of a picture, one frame, never animated; exit 1 for bytes that are no picture.
render --canvas gdi (and d2d, the Direct2D canvas): a page of fixed-size blocks, a rounded box and a picture against
the same page on the GDI+ canvas: the same boxes, the same pixels where the picture is uniform, the text's ink inside its line boxes, and with
--no-gdip a rounded corner of pure colours only.

Usage: htcli_gdi_render_test.py HTCLI FONTS_CONF DATA_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

from png_rows import read_png_rgba

HTCLI, FONTS_CONF, DATA = sys.argv[1], sys.argv[2], sys.argv[3]
ENV = dict(os.environ, FONTCONFIG_FILE=FONTS_CONF)
failures = []


def run(*args, code=0):
    p = subprocess.run([HTCLI, *args], env=ENV, capture_output=True, text=True)
    if p.returncode != code:
        failures.append("htcli %s: exit %d, wanted %d: %s" % (" ".join(args), p.returncode, code, p.stderr[-300:]))
    return p.stdout


# ---- measure ----------------------------------------------------------------------------------------------------------
RUNS = [
    ("Office", []),
    ("abcdefghij" * 20, []),
    ("abcdefghij" * 20, ["--first", "3", "--length", "150"]),
    ("AVAWAY To", ["--first", "2", "--length", "4"]),
    ("\u05e9\u05dc\u05d5\u05dd abc", ["--rtl"]),
    ("a\u00a0b", []),
    ("", []),
]
for text, extra in RUNS:
    widths = [run("measure", "DejaVu Sans", "16", text, "--canvas", c, *extra).strip() for c in ("gp", "gdi")]
    if widths[0] != widths[1] or not widths[0].startswith("width "):
        failures.append("measure %r %s: gp %r, gdi %r" % (text[:20], extra, widths[0], widths[1]))
if run("measure", "DejaVu Sans", "16", "Office", "--canvas", "gdi").strip() != "width 46.704":
    failures.append("Office is not measured as drawn (with its ligature)")
if float(run("measure", "DejaVu Sans", "16", "abcdefghij" * 20, "--canvas", "gdi").split()[1]) < 1600:
    failures.append("a 200-character run measures short")

# ---- image ------------------------------------------------------------------------------------------------------------
tmp = tempfile.mkdtemp()
try:
    png = os.path.join(DATA, "..", "replaced", "wide.png")
    out = run("image", png, os.path.join(tmp, "wide.png"), "--canvas", "gdi").strip()
    if out != "kind=4 width=200 height=100 frames=1 animated=no":
        failures.append("image --canvas gdi said %r" % out)
    elif read_png_rgba(open(os.path.join(tmp, "wide.png"), "rb").read())[50][100] != \
            read_png_rgba(open(png, "rb").read())[50][100][:3] + (255,):
        failures.append("image --canvas gdi wrote other pixels")
    # An animation: its first frame only.
    out = run("image", os.path.join(DATA, "..", "gif", "pil_loop3_local.gif"), "--canvas", "gdi").strip()
    if not (out.startswith("kind=5 ") and out.endswith("frames=1 animated=no")):
        failures.append("an animated GIF on the GDI canvas: %r" % out)
    bad = os.path.join(tmp, "bad.png")
    with open(bad, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + b"\0" * 30)
    run("image", bad, "--canvas", "gdi", code=1)

    # ---- render -------------------------------------------------------------------------------------------------------
    shutil.copy(png, os.path.join(tmp, "wide.png"))
    page = os.path.join(tmp, "page.html")
    with open(page, "w") as f:
        f.write("""<html><body style="margin: 0; font: 16px 'DejaVu Sans'">
<div id="a" style="width: 200px; height: 40px; background: #3366cc; border: 5px solid #ff0000"></div>
<div id="b" style="width: 300px; height: 50px; margin-top: 10px; background: #00ff00; border-radius: 12px"></div>
<img id="c" src="wide.png" style="display: block; margin-top: 10px">
<p id="d" style="width: 300px; height: 60px; margin: 10px 0; line-height: 20px">Text that wraps onto more than one
line inside its box</p>
</body></html>""")
    pictures, boxes = {}, {}
    for canvas, extra in (("gp", []), ("gdi", []), ("plain", ["--no-gdip"]), ("d2d", [])):
        name = os.path.join(tmp, canvas + ".png")
        boxes[canvas] = run("render", page, name, "--width", "400", "--boxes", "--canvas",
                            "gdi" if canvas == "plain" else canvas, *extra)
        pictures[canvas] = read_png_rgba(open(name, "rb").read())
    if any(boxes[c] != boxes["gp"] for c in ("gdi", "plain", "d2d")) or "#a 0 0 210 50" not in boxes["gp"]:
        failures.append("boxes differ: %r" % boxes)
    box = {line.split()[0][1:]: tuple(int(v) for v in line.split()[1:]) for line in boxes["gp"].splitlines()}
    # Uniform places: borders, backgrounds, the straight part of the rounded box, the picture at its own size.
    for x, y in [(2, 2), (100, 2), (100, 25), (207, 47), (150, 85), (20, 85), (100, 170), (5, 160), (380, 10)]:
        for canvas in ("gdi", "plain", "d2d"):
            if pictures[canvas][y][x] != pictures["gp"][y][x]:
                failures.append("pixel (%d, %d) on %s: %r, gp %r" % (x, y, canvas, pictures[canvas][y][x],
                                                                     pictures["gp"][y][x]))
    # The text's ink lies inside its box, and there is some.
    left, top, right, bottom = box["d"]
    for canvas in ("gdi", "d2d"):
        ink = [(x, y) for y, row in enumerate(pictures[canvas]) for x, p in enumerate(row)
               if y >= box["c"][3] and p[:3] != (255, 255, 255)]
        if not ink or any(not (left <= x < right and top <= y < bottom) for x, y in ink):
            failures.append("%s: text ink outside %r: %r" % (canvas, box["d"],
                                                              [p for p in ink if not left <= p[0] < right][:5]))
    # Plain GDI draws the rounded corners without blending: each pixel is the box's green or the white behind it.
    corner = [pictures["plain"][y][x] for y in range(60, 75) for x in range(0, 15)]
    if any(p not in ((0, 255, 0, 255), (255, 255, 255, 255)) for p in corner):
        failures.append("blended pixels in the plain corner: %r" % sorted(set(corner))[:5])
    if (0, 255, 0, 255) not in corner or (255, 255, 255, 255) not in corner:
        failures.append("the plain corner is not rounded")
    gdip = [pictures["gdi"][y][x] for y in range(60, 75) for x in range(0, 15)]
    if all(p in ((0, 255, 0, 255), (255, 255, 255, 255)) for p in gdip):
        failures.append("the GDI+ corner is not smoothed")
finally:
    shutil.rmtree(tmp)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
