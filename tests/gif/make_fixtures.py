#!/usr/bin/env python3
"""Writes the GIF fixtures of tests/data/gif/ (run by hand; the files are checked in).

Pillow (python3-pil) and gifsicle make most of them; a few are assembled here byte by byte from Pillow's output
(sub-blocks cut at other boundaries, extensions after the last image). Deterministic: the same versions write the
same bytes.
"""
import io
import os
import random
import struct
import subprocess
import sys

from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "gif")


def pattern(w, h, seed, colors):
    rnd = random.Random(seed)
    im = Image.new("P", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            # Runs of equal pixels with noise, as drawings have.
            px[x, y] = ((x // 3 + y // 4 + seed) % colors) if rnd.random() < 0.8 else rnd.randrange(colors)
    return im


def palette(seed, n):
    rnd = random.Random(seed)
    return [rnd.randrange(256) for _ in range(3 * n)]


def frames(count, w, h, colors, seed, shared_palette=True):
    out = []
    for i in range(count):
        im = pattern(w, h, seed + i, colors)
        im.putpalette(palette(seed if shared_palette else seed + 100 * i, colors))
        out.append(im)
    return out


def save(name, ims, **kw):
    path = os.path.join(OUT, name)
    ims[0].save(path, save_all=len(ims) > 1, append_images=ims[1:], **kw)
    return path


def gifsicle(name, args, src):
    path = os.path.join(OUT, name)
    with open(path, "wb") as f:
        subprocess.run(["gifsicle"] + args + [src], stdout=f, check=True)


# ---- Byte-level edits of a GIF: walk its blocks ------------------------------------------------------------------

def blocks(data):
    """Yields (kind, start, end) for the header with tables, each extension and image, and the trailer."""
    packed = data[10]
    pos = 13 + (3 * (2 << (packed & 7)) if packed & 0x80 else 0)
    yield ("header", 0, pos)
    while pos < len(data):
        b = data[pos]
        if b == 0x3B:
            yield ("trailer", pos, pos + 1)
            return
        start = pos
        if b == 0x21:
            pos += 2
        else:
            p = data[pos + 9]
            pos += 10 + (3 * (2 << (p & 7)) if p & 0x80 else 0) + 1
        while data[pos] != 0:
            pos += data[pos] + 1
        pos += 1
        yield ("extension" if b == 0x21 else "image", start, pos)


def rechunk_image(data, sizes):
    """The image blocks with their LZW data cut into sub-blocks of the given sizes (cycled)."""
    out = bytearray()
    for kind, s, e in blocks(data):
        if kind != "image":
            out += data[s:e]
            continue
        p = data[s + 9]
        head = 10 + (3 * (2 << (p & 7)) if p & 0x80 else 0) + 1
        out += data[s:s + head]
        payload = bytearray()
        pos = s + head
        while data[pos] != 0:
            payload += data[pos + 1:pos + 1 + data[pos]]
            pos += data[pos] + 1
        i = 0
        k = 0
        while i < len(payload):
            n = min(sizes[k % len(sizes)], len(payload) - i)
            out.append(n)
            out += payload[i:i + n]
            i += n
            k += 1
        out.append(0)
    return bytes(out)


def comment_block(text):
    return b"\x21\xfe" + bytes([len(text)]) + text + b"\x00"


def main():
    os.makedirs(OUT, exist_ok=True)
    # Pillow: one frame on the global table, plain and interlaced.
    save("pil_single.gif", frames(1, 40, 30, 16, 1), interlace=False)
    save("pil_single_interlaced.gif", frames(1, 37, 29, 64, 2), interlace=True)
    # Animations: endless and three repeats, delays, no disposal; local tables where the palettes differ.
    save("pil_loop0.gif", frames(3, 32, 24, 8, 3), loop=0, duration=[100, 200, 300], disposal=1, interlace=False)
    save("pil_loop3_local.gif", frames(4, 48, 40, 32, 4, shared_palette=False), loop=3, duration=50, disposal=1,
         interlace=True)
    # Transparency over earlier frames, Pillow's cropped frames (optimize), a comment.
    tr = frames(3, 30, 20, 4, 5)
    save("pil_transparent.gif", tr, loop=0, duration=70, transparency=2, disposal=1, interlace=False)
    moving = []
    for i in range(5):
        im = Image.new("P", (40, 30), 0)
        im.putpalette(palette(6, 8))
        im.paste(pattern(10, 8, 60 + i, 8), (3 + 5 * i, 4 + 3 * i))
        moving.append(im)
    save("pil_cropped.gif", moving, loop=0, duration=40, disposal=1, optimize=True, comment=b"made by Pillow")
    # Disposal to the background and to the previous frame (for info only: compositions differ between readers).
    save("pil_disposal.gif", frames(4, 20, 16, 8, 7), loop=1, duration=[10, 0, 30, 40], disposal=[2, 3, 1, 2],
         transparency=1)
    # gifsicle: optimised transparency over local tables, background disposal, loop 3, an interlaced variant.
    src = os.path.join(OUT, "pil_loop3_local.gif")
    gifsicle("gs_optimized.gif", ["-O3", "--loopcount=3"], src)
    gifsicle("gs_interlaced.gif", ["--interlace", "--disposal=background", "--comment", "gifsicle"], src)
    gifsicle("gs_colors.gif", ["--colors", "5", "--no-loopcount", "-O2"], os.path.join(OUT, "pil_cropped.gif"))
    # By hand: sub-blocks of odd sizes (1, 7, 254, 255), and comments after the last image.
    with open(os.path.join(OUT, "pil_loop0.gif"), "rb") as f:
        base = f.read()
    with open(os.path.join(OUT, "hand_subblocks.gif"), "wb") as f:
        f.write(rechunk_image(base, [1, 7, 254, 255, 3]))
    with open(os.path.join(OUT, "hand_trailing_comment.gif"), "wb") as f:
        f.write(base[:-1] + comment_block(b"after the last image") + b"\x3b")


if __name__ == "__main__":
    sys.exit(main())
