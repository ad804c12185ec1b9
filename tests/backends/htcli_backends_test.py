#!/usr/bin/env python3
"""htcli font, place, image and paint from the shell.

font: the metrics htcli prints for the installed families are computed here from the font files' own tables
(OS/2, hhea, head, hmtx, read by this script with struct) with the formulas of the GDI+ back-end's fonts, and must
agree to the printed three decimals; an unknown family reports Arial; a file added under a name is found by it.
place: "Office" in DejaVu Sans shapes into four glyphs (the ffi ligature), order 0 1 1 1 2 3.
image: PNG, BMP (upright) and a two-frame GIF written here decode to what was written; a PNG that claims
100000 x 100000 pixels and an undecodable file end with exit status 1 at once.
paint: a two-line script drawn by the GDI+ canvas gives the colours it asked for on white.
backends: the default canvas class by the start-up's rule and the TAMBERLOOK_CANVAS setting.

Usage: htcli_backends_test.py HTCLI FONTS_CONF
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from png_rows import read_png_rgba

HTCLI = sys.argv[1]
ENV = dict(os.environ, FONTCONFIG_FILE=sys.argv[2])
failures = []

LIBERATION = "/usr/share/fonts/truetype/liberation2/"
DEJAVU = "/usr/share/fonts/truetype/dejavu/"


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(args, expect_ok=True):
    proc = subprocess.run([HTCLI] + args, capture_output=True, timeout=60, env=ENV)
    if expect_ok and proc.returncode != 0:
        fail("htcli %s exited %d: %s" % (" ".join(args), proc.returncode, proc.stderr.decode(errors="replace")))
    return proc


def fields(text, sep):
    """Lines of "Name: value" or "name=value", or one line of blank-separated name=value pairs (sep " =")."""
    out = {}
    for line in text.splitlines():
        for part in (line.split(" ") if sep == " =" else [line]):
            key, found, value = part.partition(sep.strip() if sep == " =" else sep)
            if found:
                out[key] = value
    return out


# ------------------------------------------------------------------------------------------------------------------
# Font tables


def tables(path):
    data = open(path, "rb").read()
    count = struct.unpack(">H", data[4:6])[0]
    result = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        result[tag.decode()] = data[offset:offset + length]
    return result


def advance_of(t, char):
    """The advance of char's glyph in font units, through a format 4 cmap subtable."""
    cmap = t["cmap"]
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if (platform, encoding) != (3, 1):
            continue
        sub = cmap[offset:]
        segs = struct.unpack(">H", sub[6:8])[0] // 2
        ends = struct.unpack(">%dH" % segs, sub[14:14 + 2 * segs])
        starts = struct.unpack(">%dH" % segs, sub[16 + 2 * segs:16 + 4 * segs])
        deltas = struct.unpack(">%dh" % segs, sub[16 + 4 * segs:16 + 6 * segs])
        ranges_at = 16 + 6 * segs
        ranges = struct.unpack(">%dH" % segs, sub[ranges_at:ranges_at + 2 * segs])
        code = ord(char)
        for k in range(segs):
            if starts[k] <= code <= ends[k]:
                if ranges[k] == 0:
                    glyph = (code + deltas[k]) & 0xFFFF
                else:
                    at = ranges_at + 2 * k + ranges[k] + 2 * (code - starts[k])
                    glyph = struct.unpack(">H", sub[at:at + 2])[0]
                    glyph = (glyph + deltas[k]) & 0xFFFF if glyph else 0
                long_metrics = struct.unpack(">H", t["hhea"][34:36])[0]
                at = 4 * min(glyph, long_metrics - 1)
                return struct.unpack(">H", t["hmtx"][at:at + 2])[0]
    raise ValueError("no cmap")


def round_half_even(x):
    return int(round(x))


def expected_metrics(path, height):
    t = tables(path)
    upem = struct.unpack(">H", t["head"][18:20])[0]
    win_a, win_d = struct.unpack(">HH", t["OS/2"][74:78])
    hhea_a, hhea_d, gap = struct.unpack(">hhh", t["hhea"][4:10])
    fixed = struct.unpack(">I", t["post"][12:16])[0] != 0
    em = max(height, 1.0)
    spacing = win_a + win_d + max(0, gap - ((win_a + win_d) - (hhea_a - hhea_d)))
    line = em * spacing / upem
    ascent = line * win_a / (win_a + win_d)
    descent = line * win_d / (win_a + win_d)
    if fixed:
        ascent = math.ceil(ascent)
    px = round_half_even(height)
    # The measuring font is 1000 pixels per em: the space's advance there, in whole pixels, scaled to the height.
    space = round_half_even(advance_of(t, " ") * 1000 / upem) * height / 1000
    return {
        "Fixed": "yes" if fixed else "no",
        "Ascent": ascent,
        "Descent": descent,
        "LineHeight": line,
        "MinCharWidth": round_half_even(advance_of(t, "i") * px / upem),
        "SpaceWidth": space,
        "FixedCharWidth": space,
        "UnderlinePosition": descent / 2 - math.trunc(abs(height) / 18) / 2,
        "StrikeoutPosition": ascent * 0.7 - ascent,
    }


def check_font(family, height, file, real_name):
    got = fields(run(["font", family, str(height)]).stdout.decode(), ": ")
    want = expected_metrics(file, height)
    if got.get("RealName") != real_name:
        fail("font %s: RealName %r, expected %r" % (family, got.get("RealName"), real_name))
    if got.get("Custom") != "no":
        fail("font %s: Custom %r" % (family, got.get("Custom")))
    for key, value in want.items():
        text = value if isinstance(value, str) else "%.3f" % value
        if got.get(key) != text and not (isinstance(value, float) and abs(float(got.get(key, "nan")) - value) <= 0.0015):
            fail("font %s %s: %s: htcli %s, tables %s" % (family, height, key, got.get(key), text))


check_font("Arial", 16, LIBERATION + "LiberationSans-Regular.ttf", "Arial")
check_font("Arial", 37.5, LIBERATION + "LiberationSans-Regular.ttf", "Arial")
check_font("Times New Roman", 20, LIBERATION + "LiberationSerif-Regular.ttf", "Times New Roman")
check_font("Courier New", 13, LIBERATION + "LiberationMono-Regular.ttf", "Courier New")
check_font("DejaVu Sans", 12, DEJAVU + "DejaVuSans.ttf", "DejaVu Sans")
check_font("No Such Family", 16, LIBERATION + "LiberationSans-Regular.ttf", "Arial")

added = fields(run(["font", "Web Face", "20", "--add", DEJAVU + "DejaVuSans-Bold.ttf"]).stdout.decode(), ": ")
if added.get("RealName") != "Web Face" or added.get("Custom") != "yes":
    fail("font --add: %r" % added)
if added.get("MinCharWidth") != "6.667":
    fail("font --add: MinCharWidth %r (height / 3)" % added.get("MinCharWidth"))

# ------------------------------------------------------------------------------------------------------------------
# place

placed = fields(run(["place", "DejaVu Sans", "16", "Office"]).stdout.decode(), "=")
if len(placed.get("glyphs", "").split()) != 4:
    fail("place Office: glyphs %r" % placed.get("glyphs"))
if placed.get("order") != "0 1 1 1 2 3":
    fail("place Office: order %r" % placed.get("order"))
widths = [int(w) for w in placed.get("widths", "0").split()]
if abs(float(placed.get("width", "0")) - sum(widths) * 16 / 1000) > 0.0015:
    fail("place Office: width %r for widths %r" % (placed.get("width"), widths))
rtl = fields(run(["place", "DejaVu Sans", "16", "\u05d0\u05d1\u05d2", "--rtl"]).stdout.decode(), "=")
if rtl.get("order") != "2 1 0":
    fail("place --rtl: order %r" % rtl.get("order"))

# ------------------------------------------------------------------------------------------------------------------
# image


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def bmp_24(rows_top_down):
    height, width = len(rows_top_down), len(rows_top_down[0])
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows_top_down):  # bottom-up, as bitmaps store them
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + header + pixels


def gif_two_frames():
    out = b"GIF89a" + struct.pack("<HH", 2, 1) + bytes([0xF1, 0, 0]) + bytes([255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0])
    for delay, colour in ((7, 0), (0, 1)):
        out += b"\x21\xF9\x04\x00" + struct.pack("<H", delay) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHH", 0, 0, 2, 1) + b"\x00\x02"
        codes, bits, count, data = [4, colour, 4, colour, 5], 0, 0, bytearray()
        for code in codes:
            bits |= code << count
            count += 3
            while count >= 8:
                data.append(bits & 255)
                bits >>= 8
                count -= 8
        if count:
            data.append(bits & 255)
        out += bytes([len(data)]) + bytes(data) + b"\x00"
    return out + b"\x3B"


with tempfile.TemporaryDirectory() as tmp:
    def image(data, name, *extra, expect_ok=True):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        out = os.path.join(tmp, name + ".out.png")
        proc = run(["image", path, out] + list(extra), expect_ok)
        return proc, out

    proc, out = image(png(2, 1, [[255, 0, 0, 255, 0, 0, 255, 128]]), "a.png")
    info = fields(proc.stdout.decode(), " =")
    if (info.get("kind"), info.get("width"), info.get("height"), info.get("frames"), info.get("animated")) != \
            ("4", "2", "1", "1", "no"):
        fail("image PNG: %r" % info)
    elif read_png_rgba(open(out, "rb").read())[0] != [(255, 0, 0, 255), (0, 0, 255, 128)]:
        fail("image PNG: pixels %r" % read_png_rgba(open(out, "rb").read()))

    red, blue = (255, 0, 0), (0, 0, 255)
    proc, out = image(bmp_24([[red, red, red], [blue, blue, blue]]), "b.bmp")
    rows = read_png_rgba(open(out, "rb").read()) if proc.returncode == 0 else []
    if fields(proc.stdout.decode(), " =").get("kind") != "2" or not rows or rows[0][1] != (255, 0, 0, 255) or \
            rows[1][2] != (0, 0, 255, 255):
        fail("image BMP upright: %r" % rows)

    proc, out = image(gif_two_frames(), "c.gif", "--frame", "1")
    info = fields(proc.stdout.decode(), " =")
    if (info.get("kind"), info.get("frames"), info.get("animated"), info.get("delays"), info.get("total")) != \
            ("5", "2", "yes", "7,50", "57"):
        fail("image GIF: %r" % info)
    elif read_png_rgba(open(out, "rb").read())[0][0] != (0, 0, 255, 255):
        fail("image GIF frame 1: %r" % read_png_rgba(open(out, "rb").read()))

    huge = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(b"\0" * 1000)) + png_chunk(b"IEND", b""))
    start = time.monotonic()
    proc, _ = image(huge, "huge.png", expect_ok=False)
    if proc.returncode != 1 or time.monotonic() - start > 10:
        fail("image 100000 x 100000 PNG: exit %d after %.1f s" % (proc.returncode, time.monotonic() - start))
    proc, _ = image(b"not a picture at all", "junk.png", expect_ok=False)
    if proc.returncode != 1 or not proc.stderr:
        fail("image junk: exit %d" % proc.returncode)

    # paint: a script drawn by the GDI+ canvas on white.
    script = os.path.join(tmp, "paint.txt")
    with open(script, "w") as f:
        f.write("# two fills\nFillRectangle brush(#ffff0000) 2 2 4 4\nSetSmoothingMode 0\n"
                "FillRectangle brush(#800000ff) 0 0 2 2\n")
    out = os.path.join(tmp, "paint.png")
    proc = run(["paint", script, out, "--size", "8", "6"])
    rows = read_png_rgba(open(out, "rb").read()) if proc.returncode == 0 else []
    if len(rows) != 6 or len(rows[0]) != 8 or rows[3][3] != (255, 0, 0, 255) or rows[0][7] != (255, 255, 255, 255) \
            or rows[0][0] != (127, 127, 255, 255):
        fail("paint: %r" % rows)
    # A script that stops with an error mid-scene fails with a message, and the canvas still lets go of its buffer
    # cleanly (the buffer outlives the canvas).
    bad = os.path.join(tmp, "bad.txt")
    with open(bad, "w") as f:
        f.write("FillRectangle brush(#ffff0000) 2 2 4 4\nNoSuchCommand 1 2\n")
    proc = run(["paint", bad, out, "--size", "8", "6"], expect_ok=False)
    if proc.returncode == 0 or b"Sanitizer" in proc.stderr:
        fail("paint of a failing script: exit %d, %s" % (proc.returncode, proc.stderr.decode(errors="replace")[:400]))
    # One file argument is the document form: options of the script form are refused there.
    proc = run(["paint", script, "--size", "8", "6"], expect_ok=False)
    if proc.returncode == 0:
        fail("paint without OUT.png succeeded")
    page = os.path.join(tmp, "page.html")
    with open(page, "w") as f:
        f.write("<p>hello</p>")
    proc = run(["paint", page, "--width", "200"])
    if proc.returncode != 0 or b'DrawString "hello"' not in proc.stdout:
        fail("paint FILE.html: %r" % proc.stdout)

# backends: the default canvas class the start-up chose. Direct2D comes up here and becomes the default, except in
# a library host; TAMBERLOOK_CANVAS names another, and a value it does not know is reported and ignored.
BACKENDS_CASES = [
    ([], None, "THtCanvasDX"),
    (["--library"], None, "THtCanvasGP"),
    ([], "gp", "THtCanvasGP"),
    ([], "gdi", "THtCanvasGDI"),
    (["--library"], "d2d", "THtCanvasDX"),
    ([], "", "THtCanvasDX"),
    ([], "metal", "THtCanvasDX"),
    (["--library"], "metal", "THtCanvasGP"),
]
for extra, setting, expected in BACKENDS_CASES:
    env = dict(ENV)
    env.pop("TAMBERLOOK_CANVAS", None)
    if setting is not None:
        env["TAMBERLOOK_CANVAS"] = setting
    proc = subprocess.run([HTCLI, "backends"] + extra, capture_output=True, timeout=60, env=env)
    out, err = proc.stdout.decode(), proc.stderr.decode(errors="replace")
    want = "default %s\ngdi THtCanvasGDI\n" % expected
    if proc.returncode != 0 or out != want:
        fail("backends %s with TAMBERLOOK_CANVAS=%r: exit %d, %r (%s)" % (extra, setting, proc.returncode, out, err))
    refused = setting not in (None, "", "gp", "gdi", "d2d")
    if refused != ("TAMBERLOOK_CANVAS" in err):
        fail("backends with TAMBERLOOK_CANVAS=%r: stderr %r" % (setting, err))
if run(["backends", "--dll"], expect_ok=False).returncode == 0:
    fail("backends took an unknown option")

print("%d failed" % len(failures) if failures else "htcli font, place, image and paint: all checks passed")
sys.exit(1 if failures else 0)
