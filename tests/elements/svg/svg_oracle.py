#!/usr/bin/env python3
"""SVG drawings of htcli beside librsvg's and inline svg boxes beside Chromium's.

Pictures: every fixture of tests/data/svg/oracle is rendered by `htcli svg FILE OUT.png --scale 4` and by
`rsvg-convert -z 4`; both are box-filtered to 1x over white. A pixel differs when no pixel of the other picture within
one pixel of it is within 48 of it in every channel; at most 1% of the pixels may differ, each way.

Boxes: an HTML page with inline svg elements is laid out by `htcli render --boxes` and by headless Chromium (every
element's bounding box, read by a script in the page); each svg box must lie within 1 pixel of Chromium's.

    svg_oracle.py HTCLI FIXTURES

Exit status: 0 when everything holds, 1 on a difference (printed), 77 when rsvg-convert is not installed (the box
half is skipped, with a note, when Chromium is not).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "backends"))
from png_rows import read_png_rgba  # noqa: E402

SCALE = 4
TOLERANCE = 48
MAX_SHARE = 0.01


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of a PNG (8-bit RGB or RGBA, not interlaced)."""
    rows = read_png_rgba(open(path, "rb").read())
    return (len(rows[0]) if rows else 0), len(rows), rows


def on_white_1x(png):
    """The picture over white, box-filtered from SCALE x SCALE blocks to one pixel each."""
    width, height, rows = png
    w, h = width // SCALE, height // SCALE
    out = []
    for y in range(h):
        line = []
        for x in range(w):
            acc = [0, 0, 0]
            for dy in range(SCALE):
                row = rows[y * SCALE + dy]
                for dx in range(SCALE):
                    r, g, b, a = row[x * SCALE + dx]
                    for k, v in enumerate((r, g, b)):
                        acc[k] += (v * a + 255 * (255 - a)) / 255
            line.append(tuple(v / (SCALE * SCALE) for v in acc))
        out.append(line)
    return out


def differing(a, b):
    """The pixels of a that no pixel of b within one pixel matches within TOLERANCE in every channel."""
    h, w = len(a), len(a[0]) if a else 0
    bad = 0
    for y in range(h):
        for x in range(w):
            p = a[y][x]
            near = False
            for ny in range(max(0, y - 1), min(len(b), y + 2)):
                for nx in range(max(0, x - 1), min(len(b[ny]), x + 2)):
                    q = b[ny][nx]
                    if all(abs(p[k] - q[k]) <= TOLERANCE for k in range(3)):
                        near = True
                        break
                if near:
                    break
            if not near:
                bad += 1
    return bad, w * h


def compare_pictures(htcli, fixtures, work):
    failures = 0
    folder = os.path.join(fixtures, "oracle")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".svg"):
            continue
        src = os.path.join(folder, name)
        ours, theirs = os.path.join(work, name + ".ht.png"), os.path.join(work, name + ".rsvg.png")
        subprocess.run([htcli, "svg", src, ours, "--scale", str(SCALE)], check=True, capture_output=True)
        subprocess.run(["rsvg-convert", "-z", str(SCALE), src, "-o", theirs], check=True)
        a, b = on_white_1x(read_png(ours)), on_white_1x(read_png(theirs))
        if len(a) != len(b) or (a and len(a[0]) != len(b[0])):
            print("FAIL %s: sizes %dx%d and %dx%d" % (name, len(a[0]) if a else 0, len(a), len(b[0]) if b else 0,
                                                      len(b)))
            failures += 1
            continue
        bad1, total = differing(a, b)
        bad2, _ = differing(b, a)
        share = max(bad1, bad2) / max(total, 1)
        status = "ok" if share <= MAX_SHARE else "FAIL"
        print("%s %s: %.2f%% of %d pixels differ" % (status, name, share * 100, total))
        if share > MAX_SHARE:
            failures += 1
    return failures


# Every line holds text: the element layer gives a line of replaced elements alone no strut (pictures too), which
# Chromium does, so such a line is shorter there by the font's descent whatever the svg box.
PAGE = """<!DOCTYPE html><html><head><style>body { margin: 8px; font: 16px 'Liberation Serif' }</style></head><body>
<p id=p1>icons <svg id=icon shape-rendering="crispEdges" width="14" height="14"><path stroke="windowtext"
d="M0,3 h14 M0,6 h8"/></svg> and <svg id=vb width="16" height="16" viewBox="0 -20 512 492"><rect width="100"
height="100"/></svg> in a line</p>
<div>a <svg id=plain></svg> b <svg id=half width="200" viewBox="0 0 100 50"></svg> c</div>
<svg id=block style="display:block;border:2px solid red;padding:3px" width="50" height="20"></svg>
<div style="width:400px">wide <svg id=wide viewBox="0 0 100 50"><rect width="10" height="10"/></svg></div>
</body></html>"""

BOX_SCRIPT = """<script>
document.addEventListener('DOMContentLoaded', () => {
  const out = {};
  for (const e of document.querySelectorAll('svg[id]')) {
    const r = e.getBoundingClientRect();
    out[e.id] = [r.left, r.top, r.right, r.bottom];
  }
  const pre = document.createElement('pre');
  pre.id = 'boxes';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
});
</script>"""


def compare_boxes(htcli, work):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("note: Chromium is not installed; the box comparison is skipped")
        return 0
    page = os.path.join(work, "inline.html")
    with open(page, "w") as f:
        f.write(PAGE)
    probe = os.path.join(work, "probe.html")
    with open(probe, "w") as f:
        f.write(PAGE.replace("</body>", BOX_SCRIPT + "</body>"))
    dom = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + work + "/p",
                          "--window-size=800,600", "--dump-dom", "file://" + probe], capture_output=True, text=True,
                         timeout=120).stdout
    m = re.search(r'<pre id="boxes">(.*?)</pre>', dom, re.S)
    if not m:
        print("FAIL: Chromium gave no boxes")
        return 1
    seen = json.loads(m.group(1).replace("&quot;", '"'))
    out = subprocess.run([htcli, "render", page, os.path.join(work, "inline.png"), "--boxes"], capture_output=True,
                         text=True, check=True).stdout
    ours = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 5 and parts[0].startswith("#"):
            ours[parts[0][1:]] = [float(v) for v in parts[1:]]
    failures = 0
    for name, box in sorted(seen.items()):
        mine = ours.get(name)
        ok = mine is not None and all(abs(a - b) <= 1 for a, b in zip(mine, box))
        print("%s box %s: htcli %s, chromium %s" % ("ok" if ok else "FAIL", name, mine,
                                                     [round(v, 2) for v in box]))
        failures += 0 if ok else 1
    return failures


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    htcli, fixtures = sys.argv[1], sys.argv[2]
    if not shutil.which("rsvg-convert"):
        print("rsvg-convert is not installed (librsvg2-bin)")
        return 77
    with tempfile.TemporaryDirectory() as work:
        failures = compare_pictures(htcli, fixtures, work) + compare_boxes(htcli, work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
