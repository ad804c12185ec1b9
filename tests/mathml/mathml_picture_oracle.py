#!/usr/bin/env python3
"""Formulas in documents as pixels: htcli render beside headless Chromium's screenshot of the same pages.

Each page holds one large formula in a math element. The pictures differ (fonts, spacing, stretching); what both
must show:
  - a fraction: a horizontal bar (the longest dark run of a row, most of the formula's width) with ink above it and
    below it;
  - a square root: a bar over the top; under it the radical sign (the ink connected to the leftmost ink) and, apart
    from it, the radicand, right of the sign's ink in every row and within the bar's span.
Every property is checked on Chromium's picture first (a property it does not show is reported and skipped), then
on htcli's.

    mathml_picture_oracle.py HTCLI

Exit status: 0 when every property holds, 1 on the first that does not, 77 when Chromium is not installed.
Pixels are read through ImageMagick's convert (a grey map).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from mathml_oracle import installed_chromium

WIDTH, HEIGHT = 400, 300

PAGES = {
    "frac": "<mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mi>c</mi></mfrac>",
    "sqrt": "<msqrt><mi>x</mi></msqrt>",
}


def page_html(body):
    return ('<!DOCTYPE html><html><head><meta charset="utf-8"><style>html,body{background:#fff;margin:0}'
            'p{margin:40px;font-family:"Liberation Sans";font-size:60px}</style></head>'
            '<body><p><math>%s</math></p></body></html>' % body)


def grey(path):
    """The picture as rows of grey values 0 (black) .. 255 (white)."""
    data = subprocess.run(["convert", path, "-background", "white", "-flatten", "-colorspace", "gray", "-depth", "8",
                           "pgm:-"], capture_output=True, check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:  # P5, width, height, maximum
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    w, h = int(fields[1]), int(fields[2])
    return [list(data[at + y * w: at + (y + 1) * w]) for y in range(h)]


def ink(rows):
    # Anti-aliased one-pixel strokes are grey: anything clearly darker than the white page is ink.
    return [[v < 192 for v in row] for row in rows]


def longest_run(row):
    """(length, start) of the longest run of ink in a row."""
    best, start, run, run_start = 0, 0, 0, 0
    for x, on in enumerate(row):
        if on:
            if run == 0:
                run_start = x
            run += 1
            if run > best:
                best, start = run, run_start
        else:
            run = 0
    return best, start


def bbox(m):
    ys = [y for y, row in enumerate(m) if any(row)]
    xs = [x for row in m for x, on in enumerate(row) if on]
    if not ys:
        return None
    return min(xs), ys[0], max(xs), ys[-1]


def fraction_checks(m):
    box = bbox(m)
    if not box:
        return {"ink": False}
    left, top, right, bottom = box
    runs = [(longest_run(row), y) for y, row in enumerate(m)]
    (length, start), bar = max(runs)
    # The bar may be more than one pixel thick: its rows are those with a run nearly as long.
    bar_rows = [y for (n, _), y in runs if n >= length - 2 and abs(y - bar) <= 4]
    first, last = min(bar_rows), max(bar_rows)
    cols = range(start, start + length)
    above = any(m[y][x] for y in range(top, first - 1) for x in cols)
    below = any(m[y][x] for y in range(last + 2, bottom + 1) for x in cols)
    return {
        "a horizontal bar across most of the formula": length >= 0.6 * (right - left + 1),
        "ink above the bar": above,
        "ink below the bar": below,
    }


def root_checks(m):
    box = bbox(m)
    if not box:
        return {"ink": False}
    left, top, right, bottom = box
    # The bar over the radicand: the longest run in the upper third of the ink.
    (length, start), bar = max((longest_run(m[y]), y) for y in range(top, top + (bottom - top) // 3 + 1))
    # Below the bar, the sign is the ink connected to the leftmost ink pixel; the rest is the radicand.
    first = bar + 4
    pixels = {(x, y) for y in range(first, bottom + 1) for x in range(left, right + 1) if m[y][x]}
    if not pixels:
        return {"a bar over the top": True, "ink under the bar": False}
    seed = min(pixels)
    sign, todo = {seed}, [seed]
    while todo:
        x, y = todo.pop()
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                q = (x + dx, y + dy)
                if q in pixels and q not in sign:
                    sign.add(q)
                    todo.append(q)
    radicand = pixels - sign
    sign_right = {}
    for x, y in sign:
        sign_right[y] = max(x, sign_right.get(y, x))
    return {
        "a bar over the top": length >= 0.4 * (right - left + 1),
        "a radicand apart from the sign": bool(radicand),
        # In every row, the radicand's ink is right of the sign's.
        "the radicand right of the sign": bool(radicand) and all(x > sign_right.get(y, -1) for x, y in radicand),
        "the radicand under the bar": bool(radicand) and min(x for x, _ in radicand) >= start - 1 and
        max(x for x, _ in radicand) <= start + length + 1,
    }


CHECKS = {"frac": fraction_checks, "sqrt": root_checks}


def main():
    htcli = sys.argv[1]
    chromium = installed_chromium()
    if not chromium:
        return 77
    if not shutil.which("convert"):
        print("ImageMagick is not installed: skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        checked = 0
        for name, body in PAGES.items():
            page = os.path.join(work, name + ".html")
            with open(page, "w") as f:
                f.write(page_html(body))
            theirs_png = os.path.join(work, name + "-chromium.png")
            ours_png = os.path.join(work, name + "-htcli.png")
            subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                            "--user-data-dir=" + work + "/p", "--window-size=%d,%d" % (WIDTH, HEIGHT),
                            "--screenshot=" + theirs_png, "file://" + page], capture_output=True, timeout=120)
            subprocess.run([htcli, "render", page, ours_png, "--width", str(WIDTH), "--height", str(HEIGHT)],
                           capture_output=True, check=True)
            if not os.path.exists(theirs_png):
                print("no screenshot from Chromium")
                return 1
            theirs = CHECKS[name](ink(grey(theirs_png)))
            ours = CHECKS[name](ink(grey(ours_png)))
            for label in (label for label, ok in theirs.items() if not ok):
                print("note: Chromium's %s does not show '%s'" % (name, label))
            shown = [label for label, ok in theirs.items() if ok]
            missing = [label for label in shown if not ours.get(label)]
            if missing:
                print("FAIL: %s: %s hold in Chromium's picture but not in htcli's" % (name, missing))
                return 1
            checked += len(shown)
    print("%d properties hold in both pictures" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
