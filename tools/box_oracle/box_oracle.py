#!/usr/bin/env python3
"""Our layout beside headless Chromium's on a folder of pages (a developer tool, not run by CI).

    box_oracle.py HTCLI [FOLDER] [--width 800] [--height 600] [--fonts FONTS.CONF] [--verbose] [--normalise]

Every FOLDER/*.html is rendered by `htcli render PAGE OUT.png --boxes` and by headless Chromium at the same size with
the same fontconfig file (`--screenshot`; a script added to a copy of the page reports the border box of every element
with an id, read back through `--dump-dom`). Per page it prints the number of boxes compared, the share within 1 and
within 3 pixels on every side, and the share of pixels that differ between the two pictures; --verbose lists the
boxes off by more than 3 pixels. Chromium is a peer to compare against, never something the program needs.

--normalise renders every page a second time in both, with NORMALISING_SHEET put in front of the page's own styles
(and a doctype where the page has none), and prints both figures per page: the sheet declares the same values for
what the engine's own user-agent sheet and text model do differently on purpose (the differences kept in
docs/ARCHITECTURE.md), so that the second figure counts faults rather than kept differences. The page's own rules
come later and still win; the pages in the folder are never changed.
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

# One value on both sides for every kept difference: the body margin, the headings' and quotes' margins, line-height
# normal (unrounded font spacing here, rounded metrics there), buttons, the monospace family, th alignment and the
# table's own font.
NORMALISING_SHEET = """<style>
body{margin:8px;line-height:1.15}
h1{font-size:2em;margin:.67em 0}
h2{font-size:1.5em;margin:.83em 0}
h3{font-size:1.17em;margin:1em 0}
h4{font-size:1em;margin:1.33em 0}
h5{font-size:.83em;margin:1.67em 0}
h6{font-size:.67em;margin:2.33em 0}
blockquote{margin:1em 40px;padding:0;border:0}
button{margin:0;padding:1px 6px;border:2px solid #767676;border-radius:0;font:inherit}
pre,code,kbd,samp,tt{font-family:"Liberation Mono"}
th:not([align]){text-align:center}
table{font-size:inherit;line-height:inherit;font-weight:inherit}
</style>"""


def normalised(html):
    """The page with NORMALISING_SHEET ahead of its own styles: after <head> (or <html>, or the doctype)."""
    doctype = re.match(r"\s*<!doctype[^>]*>", html, re.I)
    if not doctype:
        html = "<!DOCTYPE html>\n" + html
        doctype = re.match(r"\s*<!doctype[^>]*>", html, re.I)
    for tag in (r"<head\b[^>]*>", r"<html\b[^>]*>"):
        m = re.search(tag, html, re.I)
        if m:
            return html[:m.end()] + NORMALISING_SHEET + html[m.end():]
    return html[:doctype.end()] + NORMALISING_SHEET + html[doctype.end():]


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
    copy = os.path.join(work, "boxes_" + os.path.basename(page))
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


def compare(htcli, chromium, page, width, height, work, env, verbose):
    """(boxes compared, within 1 px, within 3 px, share of differing pixels) of one page."""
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
    return len(ids), n1, n3, differing_pixels(ours_png, theirs_png)


def main(argv):
    args = argv[1:]
    verbose = "--verbose" in args
    normalise = "--normalise" in args
    args = [a for a in args if a not in ("--verbose", "--normalise")]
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
    runs = 2 if normalise else 1
    totals = [[0, 0, 0] for _ in range(runs)]
    try:
        head = "%-28s %6s %8s %8s %9s" % ("page", "boxes", "<=1px", "<=3px", "pixels")
        if normalise:
            head += "   normalised: %8s %8s %9s" % ("<=1px", "<=3px", "pixels")
        print(head)
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".html"):
                continue
            page = os.path.join(folder, name)
            row = ""
            for run in range(runs):
                if run == 0:
                    target = page
                else:
                    with open(page, encoding="utf-8") as f:
                        html = f.read()
                    target = os.path.join(work, name)
                    with open(target, "w", encoding="utf-8") as f:
                        f.write(normalised(html))
                    if verbose:
                        print("  %s normalised:" % name)
                n, n1, n3, share = compare(htcli, chromium, target, width, height, work, env, verbose)
                m = max(n, 1)
                if run == 0:
                    row = "%-28s %6d %7.1f%% %7.1f%% %8.1f%%" % (name, n, 100.0 * n1 / m, 100.0 * n3 / m,
                                                                  100.0 * share)
                else:
                    row += "   normalised: %7.1f%% %7.1f%% %8.1f%%" % (100.0 * n1 / m, 100.0 * n3 / m, 100.0 * share)
                totals[run] = [totals[run][0] + n, totals[run][1] + n1, totals[run][2] + n3]
            print(row)
        n = max(totals[0][0], 1)
        row = "%-28s %6d %7.1f%% %7.1f%%" % ("all", totals[0][0], 100.0 * totals[0][1] / n, 100.0 * totals[0][2] / n)
        if normalise:
            m = max(totals[1][0], 1)
            row += " %9s   normalised: %7.1f%% %7.1f%%" % ("", 100.0 * totals[1][1] / m, 100.0 * totals[1][2] / m)
        print(row)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
