#!/usr/bin/env python3
"""htcli gif encode, add and optimize against Pillow (python3-pil).

  htcli_gif_edit_test.py HTCLI

- BMPs that Pillow writes (1, 8, 24 and 32 bits) and ones made here (4 bits, a 12-byte core header, a 124-byte
  header with colour masks) encode to the same pixels as Pillow reads from the BMP;
- an 8-bit BMP encodes pixel-identical, and a 24-bit one of at most 256 colours distinct in their 5-6-5 keys too,
  with "--reduce quantize --dither nearest" and with "--reduce none";
- a photograph-like picture keeps a PSNR no more than 1 dB below Pillow's median-cut quantization with
  "--dither nearest", no more than 3 dB below with "--dither fs";
- "htcli gif optimize" with every option leaves every frame of "htcli gif frames" as it was on animations that
  dispose to nothing, and the file no larger;
- "htcli gif add" builds an animation from GIFs and BMPs.
Exits 77 (skipped) when Debian's Python has no Pillow.
"""
import glob
import math
import os
import random
import re
import struct
import sys
import tempfile

from gif_oracle_common import check, normalise, run, summary

try:
    from PIL import Image
except ImportError:
    print("no Pillow: skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = sorted(glob.glob(os.path.join(HERE, "..", "data", "gif", "*.gif")))


def rgb(path):
    with Image.open(path) as im:
        return im.size, im.convert("RGB").tobytes()


def dib_file(header, palette, rows):
    """A BMP file around a DIB: the 14-byte file header, then the header, palette and pixel rows."""
    body = header + palette + rows
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + len(header) + len(palette)) + body


def crafted(tmp, rnd):
    """(name, path, expected RGB rows top to bottom) for BMPs Pillow does not write."""
    out = []
    w, h = 5, 3
    colours = [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(16)]
    idx = [[rnd.randrange(16) for _ in range(w)] for _ in range(h)]
    # 4 bits, nibbles, bottom-up.
    rows = b""
    for y in reversed(range(h)):
        r = bytes((idx[y][x] << 4) | (idx[y][x + 1] if x + 1 < w else 0) for x in range(0, w, 2))
        rows += r + b"\0" * (-len(r) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, 0, 2835, 2835, 16, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    out.append(("4-bit", dib_file(header, pal, rows), [[colours[idx[y][x]] for x in range(w)] for y in range(h)]))
    # The 12-byte core header: 8 bits, three-byte palette entries.
    rows = b""
    for y in reversed(range(h)):
        r = bytes(idx[y])
        rows += r + b"\0" * (-len(r) % 4)
    core = struct.pack("<IHHHH", 12, w, h, 1, 8)
    pal3 = b"".join(bytes((b, g, r)) for r, g, b in colours) + b"\0\0\0" * 240
    out.append(("core header", dib_file(core, pal3, rows), [[colours[idx[y][x]] for x in range(w)] for y in range(h)]))
    # A 124-byte header, 32 bits with the 8-8-8 masks, top-down.
    px = [[colours[rnd.randrange(16)] for _ in range(w)] for _ in range(h)]
    rows = b"".join(bytes((b, g, r, 255)) for row in px for r, g, b in row)
    v5 = struct.pack("<IiiHHIIiiII", 124, w, -h, 1, 32, 3, len(rows), 2835, 2835, 0, 0)
    v5 += struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000) + b"\0" * (124 - 56)
    out.append(("124-byte header", dib_file(v5, b"", rows), px))
    files = []
    for name, data, expected in out:
        path = os.path.join(tmp, name.replace(" ", "_") + ".bmp")
        with open(path, "wb") as f:
            f.write(data)
        files.append((name, path, (w, h), b"".join(bytes(c) for row in expected for c in row)))
    return files


def photo(w, h):
    r = random.Random(5)
    px = []
    for y in range(h):
        for x in range(w):
            R = int(128 + 100 * math.sin(x / 37.0) + 20 * math.cos(y / 11.0)) + r.randint(-6, 6)
            G = int(120 + 90 * math.cos((x + y) / 53.0) + r.randint(-6, 6))
            B = int(100 + 80 * math.sin(y / 29.0) * math.cos(x / 71.0) + r.randint(-6, 6))
            if (x - 150) ** 2 + (y - 90) ** 2 < 1600:
                R, G, B = R // 2 + 100, G // 3, B // 2
            px.append(tuple(max(0, min(255, v)) for v in (R, G, B)))
    im = Image.new("RGB", (w, h))
    im.putdata(px)
    return im


def psnr(a, b):
    a, b = a.tobytes(), b.tobytes()
    mse = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return 10 * math.log10(255 * 255 / mse)


def main():
    htcli = sys.argv[1]
    rnd = random.Random(3)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.gif")
        # Pillow's BMPs of 1, 8, 24 and 32 bits.
        w, h = 23, 11
        paletted = Image.new("P", (w, h))
        paletted.putpalette([rnd.randrange(256) for _ in range(768)])
        paletted.putdata([rnd.randrange(256) for _ in range(w * h)])
        keys, colours = set(), []
        while len(colours) < 200:
            c = (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
            if (c[0] >> 3, c[1] >> 2, c[2] >> 3) not in keys:
                keys.add((c[0] >> 3, c[1] >> 2, c[2] >> 3))
                colours.append(c)
        truecolour = Image.new("RGB", (w, h))
        truecolour.putdata([colours[rnd.randrange(200)] for _ in range(w * h)])
        mono = Image.new("1", (w, h))
        mono.putdata([rnd.randrange(2) * 255 for _ in range(w * h)])
        cases = []
        for name, im in [("1-bit", mono), ("8-bit", paletted), ("24-bit", truecolour), ("32-bit", truecolour.convert("RGBA"))]:
            path = os.path.join(tmp, name + ".bmp")
            im.save(path)
            cases.append((name, path) + rgb(path))
        cases += crafted(tmp, rnd)
        for name, path, size, pixels in cases:
            for options in (["--reduce", "none"], ["--reduce", "quantize", "--dither", "nearest"]):
                line = run([htcli, "gif", "encode", path, out, "--flip"] + options)
                check(re.fullmatch(r"colors \d+ version 8[79]a bytes %d\n" % os.path.getsize(out), line) is not None,
                      "encode reports: " + line)
                check(rgb(out) == (size, pixels), "%s BMP encodes to the same pixels with %s" % (name, " ".join(options)))
        # An 8-bit BMP keeps its pixels with the default settings too.
        run([htcli, "gif", "encode", cases[1][1], out, "--flip"])
        check(rgb(out) == (cases[1][2], cases[1][3]), "8-bit BMP with the default settings")
        # Without --flip a bottom-up BMP comes out upside down.
        run([htcli, "gif", "encode", cases[2][1], out, "--reduce", "none"])
        with Image.open(out) as im:
            check(im.transpose(Image.Transpose.FLIP_TOP_BOTTOM).convert("RGB").tobytes() == cases[2][3], "rows as stored")
        # Quality against Pillow's median cut.
        pic = photo(256, 256)
        bmp = os.path.join(tmp, "photo.bmp")
        pic.save(bmp)
        theirs = psnr(pic, pic.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).convert("RGB"))
        for dither, slack in (("nearest", 1.0), ("fs", 3.0)):
            run([htcli, "gif", "encode", bmp, out, "--flip", "--dither", dither])
            with Image.open(out) as im:
                ours = psnr(pic, im.convert("RGB"))
            print("PSNR %s %.2f dB, Pillow median cut %.2f dB" % (dither, ours, theirs))
            check(ours >= theirs - slack, "PSNR with %s within %.0f dB of median cut" % (dither, slack))
        # Optimisation of animations that dispose to nothing.
        for path in FIXTURES:
            info = run([htcli, "gif", "info", path])
            if re.search(r"disposal=[23]", info) or "frames=1" in info:
                continue
            name = os.path.basename(path)
            optimized = os.path.join(tmp, "opt-" + name)
            line = run([htcli, "gif", "optimize", path, optimized, "crop", "merge", "cleanup", "colortable", "pack"])
            before, after = map(int, re.fullmatch(r"bytes (\d+) (\d+)\n", line).groups())
            check(before == os.path.getsize(path) and after == os.path.getsize(optimized), "optimize reports sizes")
            check(after <= before, "optimising %s makes it no larger (%d -> %d)" % (name, before, after))
            frames = {}
            for which, f in (("before", path), ("after", optimized)):
                d = os.path.join(tmp, which + "-" + name)
                os.mkdir(d)
                count = len(run([htcli, "gif", "frames", f, d]).splitlines())
                frames[which] = []
                for n in range(count):
                    with Image.open(os.path.join(d, "frame-%d.png" % n)) as im:
                        frames[which].append(normalise(im.convert("RGBA").tobytes()))
            # Frames without pixels (extensions after the last image) may go; every picture stays.
            pictures = len(re.findall(r"^frame \d+ left=\d+ top=\d+ w=[1-9]", info, re.M))
            check(frames["after"] == frames["before"][:len(frames["after"])] and len(frames["after"]) >= pictures,
                  "optimising %s leaves every frame as it was" % name)
        # An animation from GIFs and BMPs.
        line = run([htcli, "gif", "add", out, FIXTURES[0], cases[2][1], cases[1][1], "--delay", "25", "--loop", "2"])
        check(re.fullmatch(r"frames \d+ version 89a bytes \d+\n", line) is not None, "add reports: " + line)
        info = run([htcli, "gif", "info", out])
        check("loop=3" in info and info.count("delay=25") >= 3, "add sets delays and the loop count")
        with Image.open(out) as im:
            check(im.n_frames >= 3, "Pillow reads the added frames")
    return summary()


if __name__ == "__main__":
    sys.exit(main())
