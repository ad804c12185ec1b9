#!/usr/bin/env python3
"""htcli gif against independent readers, on the fixtures of tests/data/gif/.

  htcli_gif_test.py HTCLI [GIFLIB_INFO]

- "htcli gif info" agrees with giflib (GIFLIB_INFO, a small program over DGifSlurp) on the screen, the loop count
  and every frame's rectangle, delay, disposal, transparent index, interlace, local table and pixel CRC;
- "htcli gif frames" equals Pillow's composed frames where no frame disposes to the background or the previous frame;
- a file written by "htcli gif recode" reads back in giflib and Pillow as the original does.
Exits 77 (skipped) when Debian's Python has no Pillow.
"""
import glob
import os
import re
import subprocess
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


def info_without_version(text):
    return re.sub(r" version=\S+", "", text)


def pillow_frames(path):
    """Each composed frame as RGBA bytes with see-through pixels made (0, 0, 0, 0)."""
    out = []
    with Image.open(path) as im:
        for n in range(getattr(im, "n_frames", 1)):
            im.seek(n)
            out.append((im.size, normalise(im.convert("RGBA").tobytes())))
    return out


def main():
    htcli = sys.argv[1]
    giflib = sys.argv[2] if len(sys.argv) > 2 and os.path.exists(sys.argv[2]) else None
    check(len(FIXTURES) >= 10, "fixtures present")
    with tempfile.TemporaryDirectory() as tmp:
        for path in FIXTURES:
            name = os.path.basename(path)
            ours = run([htcli, "gif", "info", path])
            if giflib:
                check(info_without_version(ours) == run([giflib, path]), "info agrees with giflib: " + name)
            # Composition, where the readers agree on what disposal means.
            if not re.search(r"disposal=[23]", ours):
                outdir = os.path.join(tmp, name + ".frames")
                os.mkdir(outdir)
                lines = run([htcli, "gif", "frames", path, outdir]).splitlines()
                theirs = pillow_frames(path)
                # Extensions after the last image make a frame without pixels, which Pillow does not count.
                pictures = len(re.findall(r"^frame \d+ left=\d+ top=\d+ w=[1-9]", ours, re.M))
                check(len(lines) == len(re.findall(r"^frame ", ours, re.M)) and pictures == len(theirs),
                      "frame count as Pillow's: " + name)
                for n, (size, pixels) in enumerate(theirs):
                    with Image.open(os.path.join(outdir, "frame-%d.png" % n)) as mine:
                        check(mine.size == size and normalise(mine.convert("RGBA").tobytes()) == pixels,
                              "frame %d as Pillow composes it: %s" % (n, name))
            # Recoding keeps everything both readers see.
            recoded = os.path.join(tmp, "recoded-" + name)
            line = run([htcli, "gif", "recode", path, recoded])
            check(re.fullmatch(r"version (87a|89a) bytes %d\n" % os.path.getsize(recoded), line) is not None,
                  "recode reports version and size: " + name)
            if giflib:
                check(run([giflib, recoded]) == run([giflib, path]), "giflib reads the recoded file alike: " + name)
            check(pillow_frames(recoded) == pillow_frames(path), "Pillow reads the recoded file alike: " + name)
    # Errors: what stayed, then the message, exit 1.
    with tempfile.TemporaryDirectory() as tmp:
        cut = os.path.join(tmp, "cut.gif")
        with open(FIXTURES[0], "rb") as f:
            data = f.read()
        with open(cut, "wb") as f:
            f.write(data[:9])
        p = subprocess.run([htcli, "gif", "info", cut], capture_output=True, text=True)
        check(p.returncode == 1 and p.stdout.endswith("error: Premature end of data\n"), "a cut header fails: " + p.stdout)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
