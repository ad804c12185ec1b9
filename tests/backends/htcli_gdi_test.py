#!/usr/bin/env python3
"""htcli paint --canvas gdi, gdi-path and font --canvas gdi from the shell.

paint: pixels of small scripts drawn by the GDI canvas (with and without GDI+) on white: an opaque fill on whole
pixels, a line without its last pixel (and the calls --trace prints for it), a translucent fill blended by plain
GDI, a "to right" gradient, an unbalanced RestoreState failing with its message, and the GDI+ canvas agreeing away
from edges.
gdi-path: the device points, bounds, curve flag and shape of a few paths.
font: the metrics htcli prints for the GDI canvas computed here from the font files' OS/2, hhea, post and hmtx
tables as read by fontTools, at the 1000-pixel em the canvas measures at.

Usage: htcli_gdi_test.py HTCLI FONTS_CONF
"""
import os
import subprocess
import sys
import tempfile

from png_rows import read_png_rgba

try:
    from fontTools.ttLib import TTFont
except ImportError:  # python3-fonttools is installed for Debian's interpreter
    TTFont = None

HTCLI = sys.argv[1]
ENV = dict(os.environ, FONTCONFIG_FILE=sys.argv[2])
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(args, expect_ok=True):
    proc = subprocess.run([HTCLI] + args, capture_output=True, timeout=60, env=ENV)
    if expect_ok and proc.returncode != 0:
        fail("htcli %s exited %d: %s" % (" ".join(args), proc.returncode, proc.stderr.decode(errors="replace")))
    return proc


def paint(tmp, script, size=(30, 30), extra=(), expect_ok=True):
    src = os.path.join(tmp, "script.txt")
    out = os.path.join(tmp, "out.png")
    with open(src, "w") as f:
        f.write(script)
    if os.path.exists(out):
        os.remove(out)
    proc = run(["paint", src, out, "--size", str(size[0]), str(size[1])] + list(extra), expect_ok)
    rows = read_png_rgba(open(out, "rb").read()) if proc.returncode == 0 else None
    return proc, rows


WHITE = (255, 255, 255, 255)
BLUE = (0, 0, 255, 255)
RED = (255, 0, 0, 255)


def check_paint(tmp):
    # An opaque fill on fractional coordinates covers 10..14 whole, none partly.
    _, rows = paint(tmp, "FillRectangle brush(#ff0000ff) 10.3 10.3 5.4 5.4\n", extra=["--canvas", "gdi"])
    for y in range(8, 18):
        for x in range(8, 18):
            want = BLUE if 10 <= x <= 14 and 10 <= y <= 14 else WHITE
            if rows[y][x] != want:
                fail("opaque fill: pixel %d,%d is %s, not %s" % (x, y, rows[y][x], want))
    # The line from 10.2 to 20.7 lights 10..20 of row 5; the trace shows the snapped ends.
    proc, rows = paint(tmp, "DrawLine pen(#ffff0000,1) 10.2 5 20.7 5\n", extra=["--canvas", "gdi", "--trace"])
    lit = [x for x in range(30) if rows[5][x] == RED]
    if lit != list(range(10, 21)):
        fail("line lights %s" % lit)
    if any(rows[y][x] != WHITE for y in (4, 6) for x in range(30)):
        fail("line spills into rows 4 or 6")
    trace = proc.stdout.decode().splitlines()
    for line in ("MoveToEx 10 5", "LineTo 21 5"):
        if line not in trace:
            fail("trace lacks %r: %s" % (line, trace))
    # Plain GDI blends translucent red at half coverage; a fill 0.4 wide draws nothing.
    _, rows = paint(tmp, "FillRectangle brush(#80ff0000) 2 2 6 6\nFillRectangle brush(#80ff0000) 12 2 .4 6\n",
                    extra=["--canvas", "gdi", "--no-gdip"])
    if rows[4][4] != (255, 127, 127, 255):
        fail("translucent red is %s" % (rows[4][4],))
    if any(rows[y][12] != WHITE for y in range(30)):
        fail("a fill 0.4 wide drew")
    # "to right": red on the left, blue on the right, also without GDI+.
    gradient = ("FillRectangle brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=0,0,20,10,FillRect=0,0,20,10,"
                "GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 0 0 20 10\n")
    for extra in (["--canvas", "gdi"], ["--canvas", "gdi", "--no-gdip"], []):
        _, rows = paint(tmp, gradient, size=(20, 10), extra=extra)
        left, right = rows[5][1], rows[5][18]
        if not (left[0] > 200 and left[2] < 60 and right[2] > 200 and right[0] < 60):
            fail("gradient %s runs from %s to %s" % (extra, left, right))
    # An unbalanced RestoreState fails with its message.
    proc, _ = paint(tmp, "SaveState\nRestoreState\nRestoreState\n", extra=["--canvas", "gdi"], expect_ok=False)
    if proc.returncode == 0 or b"Restore from empty GDI state stack" not in proc.stderr:
        fail("unbalanced RestoreState: exit %d, %s" % (proc.returncode, proc.stderr))
    # GDI+ and GDI agree on pixels away from edges.
    script = ("FillRectangle brush(#ff0000ff) 2.4 2.4 12 12\nFillEllipse brush(#ff00ff00) 16 16 12 12\n"
              "DrawLine pen(#ffff0000,1) 2 25 14 25\n")
    _, gp = paint(tmp, script)
    _, gdi = paint(tmp, script, extra=["--canvas", "gdi"])
    for x, y in ((8, 8), (22, 22), (8, 25), (22, 8), (3, 3), (29, 29)):
        if gp[y][x] != gdi[y][x]:
            fail("gp and gdi differ at %d,%d: %s %s" % (x, y, gp[y][x], gdi[y][x]))


def check_paths():
    cases = [
        (["line:0.5,3.2,10.5,3.2"], ["point 0 3 moveto", "point 10 3 lineto", "bounds 0 3 10 3", "curves 0",
                                     "shape -"]),
        (["--clip", "rect:1,1,4,4"], ["point 1 1 moveto", "point 5 1 lineto", "point 5 5 lineto",
                                      "point 1 5 lineto,close", "bounds 1 1 5 5", "curves 0", "shape rect"]),
        (["line:-3,-4,-1,-2"], ["point -3 -4 moveto", "point -1 -2 lineto", "bounds -3 -4 -1 -2", "curves 1",
                                "shape -"]),
    ]
    for args, want in cases:
        got = run(["gdi-path"] + args).stdout.decode().splitlines()
        if got != want:
            fail("gdi-path %s: %s" % (" ".join(args), got))
    got = run(["gdi-path", "roundrect:0,0,10,10,3,3"]).stdout.decode().splitlines()
    if got[-2:] != ["curves 1", "shape roundrect"] or not got[0].endswith("moveto"):
        fail("gdi-path roundrect: %s" % got)
    if run(["gdi-path", "bogus:1"], expect_ok=False).returncode != 1:
        fail("gdi-path took an unknown operation")


def font_file(family):
    out = subprocess.run(["fc-match", "-f", "%{file}", family], capture_output=True, env=ENV).stdout.decode()
    return out


def expected_metrics(path, height):
    font = TTFont(path)
    upm = font["head"].unitsPerEm
    os2, hhea, post = font["OS/2"], font["hhea"], font["post"]
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]

    def px(units):  # font units at the 1000-pixel em, rounded half away from zero
        v = units * 1000 / upm
        return int(v + 0.5) if v >= 0 else -int(-v + 0.5)

    def extent(text):
        return sum(px(hmtx[cmap[ord(c)]][0]) if ord(c) in cmap else 0 for c in text)

    asc, desc = px(os2.usWinAscent), px(os2.usWinDescent)
    gap = px(max(0, hhea.lineGap - ((os2.usWinAscent + os2.usWinDescent) - (hhea.ascent - hhea.descent))))
    k = height / 1000
    fixed = post.isFixedPitch != 0
    space = k * (extent("i" + " " * 12) - extent("i")) / 12
    values = {
        "Fixed": "yes" if fixed else "no",
        "Ascent": asc * k,
        "Descent": desc * k,
        "LineHeight": (asc + desc + gap) * k,
        "MinCharWidth": extent("iiii") * k / 4,
        "SpaceWidth": space,
        "FixedCharWidth": space if fixed else 0.0,
    }
    if asc + desc > 2000:
        a = 1000 * asc / (asc + desc)
        values.update(Ascent=a * k, Descent=(1000 - a) * k, LineHeight=1000 * k)
    return values, font["name"].getDebugName(1)


def check_fonts():
    if TTFont is None:
        print("skipped: fontTools is not installed (python3-fonttools)")
        return False
    for family, height in (("Liberation Sans", 16), ("Liberation Mono", 13), ("DejaVu Sans", 20),
                           ("Liberation Serif", 37.5)):
        got = {}
        for line in run(["font", family, str(height), "--canvas", "gdi"]).stdout.decode().splitlines():
            key, _, value = line.partition(": ")
            got[key] = value
        want, name = expected_metrics(font_file(family), height)
        if got.get("RealName") != name:
            fail("%s: RealName %s, the file says %s" % (family, got.get("RealName"), name))
        for key, value in want.items():
            # Three decimals of a single-precision value: a last digit off by one is the float, not the metric.
            ok = got.get(key) == value if isinstance(value, str) else abs(float(got.get(key, "nan")) - value) < 0.0015
            if not ok:
                fail("%s %s: %s is %s, the tables give %s" % (family, height, key, got.get(key), value))
    return True


with tempfile.TemporaryDirectory() as tmp:
    check_paint(tmp)
check_paths()
checked_fonts = check_fonts()
if failures:
    sys.exit(1)
sys.exit(0 if checked_fonts else 77)
