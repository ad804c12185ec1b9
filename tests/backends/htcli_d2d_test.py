#!/usr/bin/env python3
"""htcli paint --canvas d2d: canvas scripts drawn by the Direct2D canvas, checked at exact pixels.

Pixel edges lie on integers on this canvas: a fill from 2.5 covers column 2 by half; a 1-px line at y = 5 covers rows
4 and 5 by half each; at 2x a pen of width 0.5 at y = 10.3 snaps to 10.25 and covers device row 20 alone. The GDI+
canvas draws the same shapes with the same colours away from their edges. --present draws window scenes through a
presenter and prints what each EndScene presented.

Usage: htcli_d2d_test.py HTCLI
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from png_rows import read_png_rgba

HTCLI = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def paint(tmp, name, script, size, *extra, canvas="d2d", expect_ok=True):
    path = os.path.join(tmp, name + ".txt")
    with open(path, "w") as f:
        f.write(script)
    out = os.path.join(tmp, name + "-" + canvas + ".png")
    proc = subprocess.run([HTCLI, "paint", path, out, "--size", str(size[0]), str(size[1]), "--canvas", canvas]
                          + list(extra), capture_output=True)
    if (proc.returncode == 0) != expect_ok:
        fail("%s: exit %d, %s" % (name, proc.returncode, proc.stderr.decode(errors="replace")[:400]))
        return None, proc
    if not expect_ok:
        return None, proc
    with open(out, "rb") as f:
        return read_png_rgba(f.read()), proc


def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def near(a, b, tol=2):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


with tempfile.TemporaryDirectory() as tmp:
    # Fractional edges, the 1-px rule half on rows 4 and 5, the crisp rule at 2x.
    rows, _ = paint(tmp, "grid", "FillRectangle brush(#ff0000ff) 2.5 8 5 4\n"
                                 "DrawLine pen(#ff000000,1) 0 5 40 5\n"
                                 "ScaleTransform 2 2\n"
                                 "DrawLine pen(#ff000000,.5) 0 10.3 20 10.3\n", (40, 30))
    if rows:
        checks = [((2, 9), (127, 127, 255, 255), "fill edge at 2.5 half covered"),
                  ((3, 9), (0, 0, 255, 255), "fill inside"),
                  ((7, 9), (127, 127, 255, 255), "fill edge at 7.5 half covered"),
                  ((20, 4), (127, 127, 127, 255), "rule half on row 4"),
                  ((20, 5), (127, 127, 127, 255), "rule half on row 5"),
                  ((20, 3), (255, 255, 255, 255), "nothing above the rule"),
                  ((20, 20), (0, 0, 0, 255), "2x rule crisp on device row 20"),
                  ((20, 19), (255, 255, 255, 255), "nothing above the 2x rule"),
                  ((20, 21), (255, 255, 255, 255), "nothing below the 2x rule")]
        for (x, y), want, what in checks:
            if not near(rows[y][x], want):
                fail("%s: (%d, %d) is %r, not %r" % (what, x, y, rows[y][x], want))

    # A "to right" gradient runs left to right; an inset shadow draws nothing; an unbalanced RestoreState raises
    # nothing.
    rows, _ = paint(tmp, "gradient",
                    "FillRectangle brush(#ff000000,Kind=hbGradient,Angle=90,GradientRect=0,0,100,10,"
                    "FillRect=0,0,100,10,GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 0 0 100 10\n"
                    "DrawShadow nil shadow(20,20,60,40,OneBorderRadius=1,Inset=1,HOffset=3,VOffset=3,Blur=4,"
                    "Color=#ff000000,Opacity=255)\n"
                    "RestoreState\nRestoreState\n", (100, 50))
    if rows:
        left, right = rows[5][1], rows[5][98]
        if not (left[0] > 240 and left[2] < 15 and right[2] > 240 and right[0] < 15):
            fail("to right: left %r, right %r" % (left, right))
        if any(rows[y][x] != (255, 255, 255, 255) for y in range(12, 50) for x in range(100)):
            fail("an inset shadow drew something")

    # A PNG at its own size is copied exactly.
    picture = [[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128)],
               [(10, 20, 30, 255), (200, 100, 50, 255), (255, 255, 255, 255)]]
    picture_path = os.path.join(tmp, "pic.png")
    with open(picture_path, "wb") as f:
        f.write(png(3, 2, picture))
    rows, _ = paint(tmp, "picture", 'DrawImage image(3,2,File="%s") 5,6,8,8 1\n' % picture_path, (12, 10))
    if rows:
        for y in range(2):
            for x in range(3):
                want = picture[y][x]
                if want[3] == 128:  # blended on white: the straight colour over white at half
                    want = (127, 127, 255, 255)
                if not near(rows[6 + y][5 + x], want, 1):
                    fail("picture pixel (%d, %d) is %r, not %r" % (x, y, rows[6 + y][5 + x], want))

    # gp and d2d agree away from edges.
    scene = ("FillRectangle brush(#ff336699) 4 4 30 20\n"
             "FillEllipse brush(#ffcc0000) 40 4 30 30\n"
             "DrawRectangle pen(#ff00aa00,2) 4 30 30 16\n"
             "DrawLine pen(#ff000000,1) 40 44.5 80 44.5\n")
    d2d, _ = paint(tmp, "agree", scene, (90, 50))
    gp, _ = paint(tmp, "agree", scene, (90, 50), canvas="gp")
    if d2d and gp:
        for (x, y) in [(10, 10), (30, 20), (55, 19), (60, 25), (20, 38), (60, 44),
                       (85, 10), (55, 47)]:
            if not near(d2d[y][x], gp[y][x], 2):
                fail("gp and d2d differ at (%d, %d): %r and %r" % (x, y, gp[y][x], d2d[y][x]))

    # Present: the implicit scene binds and presents whole; a scene scrolled by 10 presents the scroll.
    rows, proc = paint(tmp, "present", "FillRectangle brush(#ffff0000) 0 0 100 25\n"
                                       "FillRectangle brush(#ff0000ff) 0 25 100 25\n"
                                       "BeginScene scene(0,0,100,50,Window=1,ScrollY=10)\n"
                                       "FillRectangle brush(#ff00ff00) 0 40 100 10\n"
                                       "EndScene\n", (100, 50), "--present")
    want = "bind\npresent full\npresent scroll 0,-10 rect 0,0,100,40 dirty 0,40,100,50\n"
    if proc.stdout.decode() != want:
        fail("present printed %r" % proc.stdout.decode())
    if rows:
        for y, colour in [(5, (255, 0, 0, 255)), (14, (255, 0, 0, 255)), (15, (0, 0, 255, 255)),
                          (39, (0, 0, 255, 255)), (40, (0, 255, 0, 255))]:
            if rows[y][50] != colour:
                fail("present: row %d is %r, not %r" % (y, rows[y][50], colour))

    # --lose-target 1: the first EndDraw asks for a new target; the next scene binds again and presents whole.
    _, proc = paint(tmp, "lose", "BeginScene scene(0,0,100,50,Window=1,ScrollY=10)\nEndScene\n", (100, 50),
                    "--present", "--lose-target", "1")
    if proc.stdout.decode() != "bind\npresent full\nbind\npresent full\n":
        fail("lose-target printed %r" % proc.stdout.decode())
    # The options that belong to this canvas are refused on the other one.
    paint(tmp, "refused", "Clear #ffffffff\n", (10, 10), "--present", canvas="gp", expect_ok=False)

print("%d failed" % len(failures) if failures else "htcli paint --canvas d2d: all checks passed")
sys.exit(1 if failures else 0)
