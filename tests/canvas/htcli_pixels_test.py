#!/usr/bin/env python3
"""htcli dib, boxblur and cmyk from the shell.

dib: BMP files and bare DIBs of every depth and header kind that the reader takes are written here and decoded by
an independent reader in this script (plain Python, written from the BMP format, not from the engine's code); htcli's
PAM must hold the same pixels. Hostile headers must end with exit status 1 and one line on stderr at once, without
the process growing by what the header claims.

boxblur: the vector and the portable path give the same bytes, and both equal a direct computation of the two pass
pairs. cmyk: known colours.

Usage: htcli_pixels_test.py HTCLI
"""
import os
import random
import resource
import struct
import subprocess
import sys
import tempfile

HTCLI = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(args, expect_ok=True):
    proc = subprocess.run([HTCLI] + args, capture_output=True, timeout=60)
    if expect_ok and proc.returncode != 0:
        fail("htcli %s exited %d: %s" % (" ".join(args[:1]), proc.returncode, proc.stderr.decode(errors="replace")))
    return proc


# ------------------------------------------------------------------------------------------------------------------
# BMP writing

def row_stride(width, bits):
    return (width * bits + 31) // 32 * 4


def pack_row(values, bits):
    """Pixel values (palette indexes or raw 16/24/32-bit values) to the bytes of one padded DIB row."""
    width = len(values)
    out = bytearray(row_stride(width, bits))
    if bits < 8:
        per_byte = 8 // bits
        for x, v in enumerate(values):
            shift = 8 - bits * (x % per_byte + 1)
            out[x // per_byte] |= v << shift
    else:
        n = bits // 8
        for x, v in enumerate(values):
            out[x * n:x * n + n] = v.to_bytes(n, "little")
    return bytes(out)


def make_dib(width, height, bits, rows, palette=None, header="info", top_down=False, compression=0, masks=None,
             colors_used=0, image_size_field=True):
    """rows: top row first, each a list of pixel values. palette: (r, g, b) tuples."""
    ordered = rows if top_down else list(reversed(rows))
    pixels = b"".join(pack_row(r, bits) for r in ordered)
    pal = b""
    if palette is not None:
        entry = (lambda c: bytes((c[2], c[1], c[0]))) if header == "core" else (lambda c: bytes((c[2], c[1], c[0], 0)))
        pal = b"".join(entry(c) for c in palette)
    if header == "core":
        head = struct.pack("<IHHHH", 12, width, height, 1, bits)
        extra = b""
    else:
        size = {"info": 40, "v5": 124}[header]
        h = -height if top_down else height
        head = struct.pack("<IiiHHIIiiII", size, width, h, 1, bits, compression,
                           len(pixels) if image_size_field else 0, 2835, 2835, colors_used, 0)
        extra = b""
        if header == "v5":
            mask_bytes = struct.pack("<IIII", *(masks or (0, 0, 0, 0)))
            head += mask_bytes + b"\0" * (124 - 40 - len(mask_bytes))
        elif masks is not None:
            extra = struct.pack("<III", *masks[:3])
    return head + extra + pal + pixels


def bmp_file(dib):
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, 0) + dib


# ------------------------------------------------------------------------------------------------------------------
# The independent reader: a BMP file or a bare DIB to RGBA rows, top row first.

def scale_field(value, mask):
    shift = (mask & -mask).bit_length() - 1
    width = bin(mask).count("1")
    v = (value & mask) >> shift
    return round(v * 255 / ((1 << width) - 1))


def decode_dib(data):
    if data[:2] == b"BM":
        data = data[14:]
    header_size = struct.unpack_from("<I", data, 0)[0]
    if header_size == 12:
        width, height, _, bits = struct.unpack_from("<HHHH", data, 4)
        compression, colors_used, entry = 0, 0, 3
    else:
        width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 4)
        colors_used = struct.unpack_from("<I", data, 32)[0]
        entry = 4
    pos = header_size
    masks = {16: (0x7C00, 0x03E0, 0x001F), 32: (0xFF0000, 0xFF00, 0xFF)}.get(bits)
    if compression == 3:
        if header_size == 40:
            masks = struct.unpack_from("<III", data, pos)
            pos += 12
        else:
            masks = struct.unpack_from("<III", data, 40)
    palette = []
    if bits <= 8:
        count = colors_used or (1 << bits)
        for i in range(count):
            b, g, r = data[pos + i * entry:pos + i * entry + 3]
            palette.append((r, g, b))
        pos += count * entry
    top_down = height < 0
    height = abs(height)
    stride = row_stride(width, bits)
    rows = []
    for y in range(height):
        row = data[pos + y * stride:pos + (y + 1) * stride]
        out = []
        for x in range(width):
            if bits <= 8:
                bit = x * bits
                index = (row[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                r, g, b = palette[index] if index < len(palette) else (0, 0, 0)
            elif bits == 24:
                b, g, r = row[x * 3:x * 3 + 3]
            else:
                n = bits // 8
                v = int.from_bytes(row[x * n:x * n + n], "little")
                r, g, b = (scale_field(v, m) for m in masks)
            out.append((r, g, b, 255))
        rows.append(out)
    if not top_down:
        rows.reverse()
    return width, height, rows


def parse_pam(data):
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(" ", 1) for line in data[3:end - 7].decode().splitlines())
    width, height = int(fields["WIDTH"]), int(fields["HEIGHT"])
    if data[:3] != b"P7\n" or fields["DEPTH"] != "4" or fields["MAXVAL"] != "255" or fields["TUPLTYPE"] != "RGB_ALPHA":
        raise ValueError("unexpected PAM header")
    return width, height, data[end:]


def pam_bytes(width, height, pixels):
    return (b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height)) + pixels


# ------------------------------------------------------------------------------------------------------------------

def random_rows(rng, width, height, limit):
    return [[rng.randrange(limit) for _ in range(width)] for _ in range(height)]


def random_palette(rng, count):
    return [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(count)]


def dib_cases(rng):
    cases = []
    for bits, width in ((1, 13), (2, 9), (4, 7), (8, 5)):
        pal = random_palette(rng, 1 << bits)
        cases.append(("%d-bit" % bits, make_dib(width, 4, bits, random_rows(rng, width, 4, 1 << bits), pal)))
    # A short palette: indexes past it read black.
    cases.append(("8-bit short palette", make_dib(6, 3, 8, random_rows(rng, 6, 3, 40), random_palette(rng, 20),
                                                  colors_used=20)))
    cases.append(("16-bit", make_dib(5, 3, 16, random_rows(rng, 5, 3, 1 << 16), image_size_field=False)))
    cases.append(("16-bit bitfields", make_dib(5, 3, 16, random_rows(rng, 5, 3, 1 << 16), compression=3,
                                               masks=(0x7C00, 0x03E0, 0x001F))))
    cases.append(("24-bit", make_dib(7, 5, 24, random_rows(rng, 7, 5, 1 << 24), image_size_field=False)))
    cases.append(("24-bit top-down", make_dib(7, 5, 24, random_rows(rng, 7, 5, 1 << 24), top_down=True)))
    cases.append(("32-bit", make_dib(6, 4, 32, random_rows(rng, 6, 4, 1 << 32))))
    cases.append(("32-bit bitfields", make_dib(6, 4, 32, random_rows(rng, 6, 4, 1 << 32), compression=3,
                                               masks=(0xFF0000, 0xFF00, 0xFF))))
    cases.append(("32-bit V5 header", make_dib(6, 4, 32, random_rows(rng, 6, 4, 1 << 32), header="v5",
                                               compression=3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000))))
    cases.append(("8-bit top-down", make_dib(9, 4, 8, random_rows(rng, 9, 4, 256), random_palette(rng, 256),
                                             top_down=True)))
    cases.append(("core 24-bit", make_dib(7, 3, 24, random_rows(rng, 7, 3, 1 << 24), header="core")))
    cases.append(("core 8-bit", make_dib(5, 3, 8, random_rows(rng, 5, 3, 256), random_palette(rng, 256),
                                         header="core")))
    cases.append(("core 1-bit", make_dib(11, 2, 1, random_rows(rng, 11, 2, 2), random_palette(rng, 2),
                                         header="core")))
    return cases


def check_dibs(directory):
    rng = random.Random(7)
    # Each sanitized run takes a moment: the cases alternate between BMP files and bare DIBs.
    for i, (name, dib) in enumerate(dib_cases(rng)):
        for kind, content in ((("BMP file", bmp_file(dib)),) if i % 2 else (("bare DIB", dib),)):
            path = os.path.join(directory, "image.bin")
            with open(path, "wb") as f:
                f.write(content)
            proc = run(["dib", path])
            if proc.returncode != 0:
                continue
            width, height, rows = decode_dib(content)
            expected = pam_bytes(width, height, bytes(c for row in rows for px in row for c in px))
            if proc.stdout != expected:
                fail("dib %s (%s) differs from the independent reader" % (name, kind))


def hostile_headers():
    info = lambda w, h, bits=24, compression=0, image=0, used=0, size=40: struct.pack(
        "<IiiHHIIiiII", size, w, h, 1, bits, compression, image, 0, 0, used, 0)
    return [
        ("empty", b"", "Bitmap header is not valid"),
        ("short", b"\x28\0\0\0\x10\0", "Bitmap header is not valid"),
        ("header size 39", info(2, 2, size=39) + b"\0" * 64, "Bitmap header is not valid"),
        ("header size past the end", info(2, 2, size=0x7FFFFFF0) + b"\0" * 64, "Bitmap header is not valid"),
        ("width 0", info(0, 2) + b"\0" * 64, "Bitmap size is not valid"),
        ("negative width", info(-5, 2) + b"\0" * 64, "Bitmap size is not valid"),
        ("height 0", info(2, 0) + b"\0" * 64, "Bitmap size is not valid"),
        ("height -2^31", info(2, -2 ** 31) + b"\0" * 64, "Bitmap size is not valid"),
        ("over 2^28 pixels", info(20000, 20000) + b"\0" * 64, "Bitmap size is not valid"),
        ("2^28 pixels claimed", info(16384, 16384, bits=8) + b"\0" * 1024, "Bitmap data is truncated"),
        ("2^28 pixels, 32-bit", info(16384, -16384, bits=32) + b"\0" * 4096, "Bitmap data is truncated"),
        ("image size past the end", info(4, 4, image=0x7FFFFFFF) + b"\0" * 64, "Bitmap data is truncated"),
        ("colours used past the end", info(4, 4, bits=8, used=0x40000000) + b"\0" * 64,
         "Bitmap palette is truncated"),
        ("depth 3", info(4, 4, bits=3) + b"\0" * 64, "Unsupported bitmap depth"),
        ("depth 0", info(4, 4, bits=0) + b"\0" * 64, "Unsupported bitmap depth"),
        ("RLE8", info(4, 4, bits=8, compression=1) + b"\0" * 2048, "Unsupported bitmap compression"),
        ("JPEG inside", info(4, 4, bits=0, compression=4) + b"\0" * 64, "Unsupported bitmap compression"),
        ("565 masks", info(4, 4, bits=16, compression=3) + struct.pack("<III", 0xF800, 0x07E0, 0x1F) + b"\0" * 64,
         "Unsupported bitmap compression"),
        ("masks on 24 bits", info(4, 4, bits=24, compression=3) + struct.pack("<III", 0xFF0000, 0xFF00, 0xFF) +
         b"\0" * 64, "Unsupported bitmap compression"),
        ("core header cut", struct.pack("<IHH", 12, 100, 100), "Bitmap header is not valid"),
    ]


def check_hostile(directory):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    for i, (name, content, message) in enumerate(hostile_headers()):
        for kind, data in (("bare", content), ("file", bmp_file(content)))[:2 if i % 4 == 0 else 1]:
            path = os.path.join(directory, "hostile.bin")
            with open(path, "wb") as f:
                f.write(data)
            proc = run(["dib", path], expect_ok=False)
            err = proc.stderr.decode(errors="replace")
            if proc.returncode != 1 or proc.stdout or err.strip() != message or err.count("\n") != 1:
                fail("hostile %s (%s): status %d, stderr %r" % (name, kind, proc.returncode, err))
    grown = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    # Kilobytes. A claimed image would be 256 MiB or more; the sanitized program itself needs a few tens of MiB.
    if grown > 160 * 1024:
        fail("reading hostile headers took %d KiB (before: %d KiB)" % (grown, before))


# ------------------------------------------------------------------------------------------------------------------
# boxblur

def box_blur_reference(width, height, pixels, radius, rect):
    left, top = max(rect[0], 0), max(rect[1], 0)
    right, bottom = min(rect[2], width), min(rect[3], height)
    w, h = right - left, bottom - top
    r = min(radius, w // 2 - 1, h // 2 - 1)
    px = bytearray(pixels)
    if r < 1:
        return bytes(px)
    d = 2 * r + 1

    def line_blur(values):
        n = len(values)
        return [(sum(values[min(max(i + k, 0), n - 1)] for k in range(-r, r + 1)) + r) // d for i in range(n)]

    def at(x, y, c):
        return (y * width + x) * 4 + c

    for _ in range(2):
        for y in range(top, bottom):
            for c in range(4):
                out = line_blur([px[at(x, y, c)] for x in range(left, right)])
                for i, v in enumerate(out):
                    px[at(left + i, y, c)] = v
        for x in range(left, right):
            for c in range(4):
                out = line_blur([px[at(x, y, c)] for y in range(top, bottom)])
                for i, v in enumerate(out):
                    px[at(x, top + i, c)] = v
    return bytes(px)


def check_boxblur(directory):
    rng = random.Random(11)
    width, height = 37, 29
    pixels = bytes(rng.randrange(256) for _ in range(width * height * 4))
    path = os.path.join(directory, "in.pam")
    with open(path, "wb") as f:
        f.write(pam_bytes(width, height, pixels))
    for radius, rect in ((3, (2, 3, 35, 27)), (1, (0, 0, 37, 29)), (10, (-5, 4, 7, 40)), (40, (0, 0, 37, 29)),
                         (2, (30, 0, 33, 29))):
        args = [str(radius)] + [str(v) for v in rect] + [path]
        vector, portable = run(["boxblur"] + args), run(["boxblur", "--scalar"] + args)
        if vector.returncode or portable.returncode:
            continue
        expected = pam_bytes(width, height, box_blur_reference(width, height, pixels, radius, rect))
        if vector.stdout != portable.stdout:
            fail("boxblur %s: the vector and the portable path differ" % args[:5])
        if vector.stdout != expected:
            fail("boxblur %s differs from the direct computation" % args[:5])
    proc = run(["boxblur", "3", "0", "0", "1"], expect_ok=False)
    if proc.returncode != 1 or not proc.stderr.startswith(b"usage: htcli boxblur"):
        fail("boxblur without all arguments: %r" % proc.stderr)


def check_cmyk():
    for cmyk, rgb in (("0 0 0 0", "255 255 255"), ("0 0 0 255", "35 31 32"), ("255 0 0 0", "0 172 239"),
                      ("255 255 255 255", "0 0 0")):
        out = run(["cmyk"] + cmyk.split()).stdout.decode().strip()
        if out != rgb:
            fail("cmyk %s gave %s, not %s" % (cmyk, out, rgb))
    if run(["cmyk", "256", "0", "0", "0"], expect_ok=False).returncode != 1:
        fail("cmyk accepted a component of 256")


with tempfile.TemporaryDirectory() as tmp:
    check_hostile(tmp)
    check_dibs(tmp)
    check_boxblur(tmp)
    check_cmyk()

if failures:
    sys.exit(1)
print("ok")
