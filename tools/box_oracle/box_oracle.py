#!/usr/bin/env python3
"""Our layout beside headless Chromium's on a folder of pages (a developer tool, not run by CI).

    box_oracle.py HTCLI [FOLDER] [--width 800] [--height 600] [--fonts FONTS.CONF] [--verbose]

Every FOLDER/*.html is rendered by `htcli render PAGE OUT.png --boxes` and by headless Chromium at the same size with
the same fontconfig file (`--screenshot`; a script added to a copy of the page reports the border box of every element
with an id, read back through `--dump-dom`). Per page it prints the number of boxes compared, the share within 1 and
within 3 pixels on every side, and the share of pixels that differ between the two pictures; --verbose lists the
boxes off by more than 3 pixels. Chromium is a peer to compare against, never something the program needs.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The PNG reader of the shell tests.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "backends"))
from png_rows import read_png_rgba  # noqa: E402

BOX_SCRIPT = """<script>
addEventListener('load', function () {
  var out = [];
  document.querySelectorAll('[id]').forEach(function (e) {
    if (e.id === '__boxes') return;
    var r = e.getBoundingClientRect();
    out.push([e.id, Math.round(r.left + scrollX), Math.round(r.top + scrollY), Math.round(r.right + scrollX),
              Math.round(r.bottom + scrollY)]);
  });
  var pre = document.createElement('pre');
  pre.id = '__boxes';
  pre.style.display = 'none';
  pre.textContent = JSON.stringify(out);
  document.documentElement.appendChild(pre);
});
</script>"""


def differing_pixels(ours, theirs):
    """The share of pixels whose colour differs by more than 32 in a channel, over the area both pictures cover."""
    with open(ours, "rb") as f:
        a = read_png_rgba(f.read())
    with open(theirs, "rb") as f:
        b = read_png_rgba(f.read())
    h = min(len(a), len(b))
    w = min(len(a[0]), len(b[0])) if h else 0
    differ = 0
    for y in range(h):
        ra, rb = a[y], b[y]
        for x in range(w):
            p, q = ra[x], rb[x]
            if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > 32:
                differ += 1
    return differ / float(w * h) if w * h else 0.0


def htcli_boxes(htcli, page, png, width, height, env):
    run = subprocess.run([htcli, "render", page, png, "--width", str(width), "--height", str(height), "--boxes"],
                         capture_output=True, text=True, env=env, timeout=120)
    if run.returncode != 0:
        raise RuntimeError("htcli render failed on %s: %s" % (page, run.stderr.strip()))
    boxes = {}
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) == 5 and parts[0].startswith("#"):
            boxes.setdefault(parts[0][1:], [int(v) for v in parts[1:]])
    return boxes


def chromium_boxes(chromium, page, png, width, height, work, env):
    with open(page, encoding="utf-8") as f:
        html = f.read()
    copy = os.path.join(work, "page.html")
    with open(copy, "w", encoding="utf-8") as f:
        f.write(html + BOX_SCRIPT)
    common = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
              "--force-device-scale-factor=1", "--user-data-dir=" + os.path.join(work, "profile"),
              "--window-size=%d,%d" % (width, height)]
    subprocess.run(common + ["--screenshot=" + png, "file://" + os.path.abspath(page)], capture_output=True,
                   env=env, timeout=120)
    dom = subprocess.run(common + ["--dump-dom", "file://" + copy], capture_output=True, text=True, env=env,
                         timeout=120).stdout
    m = re.search(r'<pre id="__boxes"[^>]*>(.*?)</pre>', dom, re.S)
    if not m:
        raise RuntimeError("no boxes from Chromium for " + page)
    boxes = {}
    for ident, l, t, r, b in json.loads(m.group(1).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")):
        boxes.setdefault(ident, [l, t, r, b])
    return boxes


def main(argv):
    args = argv[1:]
    verbose = "--verbose" in args
    args = [a for a in args if a != "--verbose"]
    opts = {"--width": "800", "--height": "600", "--fonts": None}
    rest = []
    i = 0
    while i < len(args):
        if args[i] in opts and i + 1 < len(args):
            opts[args[i]] = args[i + 1]
            i += 2
        else:
            rest.append(args[i])
            i += 1
    if not rest:
        print(__doc__)
        return 2
    htcli = os.path.abspath(rest[0])
    folder = rest[1] if len(rest) > 1 else os.path.join(HERE, "pages")
    fonts = opts["--fonts"] or os.path.join(os.path.dirname(os.path.dirname(htcli)), "fonts", "fonts.conf")
    width, height = int(opts["--width"]), int(opts["--height"])
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("Chromium is not installed: skipped")
        return 77
    env = dict(os.environ, FONTCONFIG_FILE=os.path.abspath(fonts))
    work = tempfile.mkdtemp(prefix="box_oracle_%d_" % os.getpid())
    total = within1 = within3 = 0
    try:
        print("%-28s %6s %8s %8s %9s" % ("page", "boxes", "<=1px", "<=3px", "pixels"))
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".html"):
                continue
            page = os.path.join(folder, name)
            ours_png, theirs_png = os.path.join(work, "ours.png"), os.path.join(work, "theirs.png")
            ours = htcli_boxes(htcli, page, ours_png, width, height, env)
            theirs = chromium_boxes(chromium, page, theirs_png, width, height, work, env)
            ids = [k for k in theirs if k in ours]
            n1 = n3 = 0
            for k in ids:
                d = max(abs(a - b) for a, b in zip(ours[k], theirs[k]))
                n1 += d <= 1
                n3 += d <= 3
                if verbose and d > 3:
                    print("    #%s ours %s chromium %s" % (k, ours[k], theirs[k]))
            share = differing_pixels(ours_png, theirs_png)
            n = max(len(ids), 1)
            print("%-28s %6d %7.1f%% %7.1f%% %8.1f%%" % (name, len(ids), 100.0 * n1 / n, 100.0 * n3 / n, 100.0 * share))
            total += len(ids)
            within1 += n1
            within3 += n3
        n = max(total, 1)
        print("%-28s %6d %7.1f%% %7.1f%%" % ("all", total, 100.0 * within1 / n, 100.0 * within3 / n))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
