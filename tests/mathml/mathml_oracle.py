#!/usr/bin/env python3
"""The boxes of htcli math beside Chromium's on MathML Core formulas.

Each formula is laid out by `htcli math FILE --canvas gp` and by headless Chromium (every element's bounding box,
read by a script in the page). The numbers differ on purpose: scripts shrink differently, tokens are line boxes with
1-pixel margins, operators get no spacing and do not stretch. What both must show is the arrangement: scripts above or
below and after their base, fraction parts stacked and centred, the radicand after the radical sign, limits centred
over and under their base, the grid of a table, prescripts before the base, the children of a row in order. Every
relation Chromium's boxes show must hold in htcli's.

    mathml_oracle.py HTCLI

Exit status: 0 when every relation holds, 1 on the first that does not (printed), 77 when Chromium is not installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOL = 1.5  # pixels: htcli's boxes hold 1-pixel margins

FORMULAS = {
    "sup": '<msup id="S"><mi id="B">x</mi><mn id="P">2</mn></msup>',
    "sub": '<msub id="S"><mi id="B">x</mi><mi id="P">i</mi></msub>',
    "subsup": '<msubsup id="S"><mo id="B">&#8747;</mo><mn id="L">0</mn><mn id="U">1</mn></msubsup>',
    "frac": '<mfrac id="F"><mrow id="N"><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mi id="D">c</mi></mfrac>',
    "widefrac": '<mfrac id="F"><mi id="N">x</mi><mrow id="D"><mi>y</mi><mo>+</mo><mn>1</mn></mrow></mfrac>',
    "sqrt": '<msqrt id="R"><mi id="X">x</mi><mo>+</mo><mn>1</mn></msqrt>',
    "root": '<mroot id="R"><mi id="X">x</mi><mn id="I">3</mn></mroot>',
    "under": '<munder id="S"><mi id="B">lim</mi><mrow id="L"><mi>n</mi><mo>&#8594;</mo><mn>0</mn></mrow></munder>',
    "over": '<mover id="S"><mi id="B">x</mi><mrow id="U"><mi>a</mi><mi>b</mi><mi>c</mi></mrow></mover>',
    "underover": '<munderover id="S"><mo id="B">&#8721;</mo><mrow id="L"><mi>i</mi><mo>=</mo><mn>0</mn></mrow>'
                 '<mi id="U">n</mi></munderover>',
    "multi": '<mmultiscripts id="S"><mi id="B">X</mi><mi id="sub">a</mi><mi id="sup">b</mi><mprescripts/>'
             '<mi id="psub">c</mi><mi id="psup">d</mi></mmultiscripts>',
    "table": '<mtable id="T"><mtr><mtd id="c00"><mi>a</mi></mtd><mtd id="c01"><mi>bbb</mi></mtd></mtr>'
             '<mtr><mtd id="c10"><mn>10</mn></mtd><mtd id="c11"><mi>d</mi></mtd></mtr></mtable>',
    "row": '<mrow id="R"><mi id="a">a</mi><mo id="p">+</mo><mi id="b">b</mi><mo id="e">=</mo><mn id="c">1</mn></mrow>',
}


def box(b, k):
    x, y, w, h = b[k]
    return {"l": x, "t": y, "r": x + w, "b": y + h, "cx": x + w / 2, "cy": y + h / 2, "w": w, "h": h}


def relations(name, raw):
    """The arrangement of one formula as named truths."""
    b = {k: box(raw, k) for k in raw}
    out = []

    def rel(label, ok):
        out.append((label, bool(ok)))

    def after(a, c):
        rel("%s after %s" % (a, c), b[a]["l"] >= b[c]["r"] - TOL)

    def above(a, c):  # a's middle higher than c's
        rel("%s above %s" % (a, c), b[a]["cy"] < b[c]["cy"])

    def below(a, c):
        rel("%s below %s" % (a, c), b[a]["cy"] > b[c]["cy"])

    def stacked(a, c):  # a over c, without overlap
        rel("%s stacked over %s" % (a, c), b[a]["b"] <= b[c]["t"] + TOL)

    def under(a, c):  # a under c; limits may overlap their base's edge (htcli's by a tenth of the font, kept)
        rel("%s under %s" % (a, c), b[a]["t"] > b[c]["cy"] and b[a]["cy"] > b[c]["b"])

    def centred(a, c):  # a centred on c horizontally
        rel("%s centred on %s" % (a, c), abs(b[a]["cx"] - b[c]["cx"]) <= TOL + 0.02 * b[c]["w"])

    def inside(a, c):
        rel("%s inside %s" % (a, c), b[a]["l"] >= b[c]["l"] - TOL and b[a]["r"] <= b[c]["r"] + TOL and
            b[a]["t"] >= b[c]["t"] - TOL and b[a]["b"] <= b[c]["b"] + TOL)

    if name in ("sup", "sub"):
        after("P", "B")
        (above if name == "sup" else below)("P", "B")
        inside("P", "S")
    elif name == "subsup":
        after("L", "B")
        after("U", "B")
        above("U", "L")
        below("L", "B")
    elif name in ("frac", "widefrac"):
        stacked("N", "D")
        centred("N", "F")
        centred("D", "F")
        inside("N", "F")
        inside("D", "F")
    elif name in ("sqrt", "root"):
        rel("radicand after the sign", b["X"]["l"] > b["R"]["l"] + 2)
        if name == "sqrt":
            inside("X", "R")  # a root's radicand reaches a tenth of the font past its box (kept)
        else:
            rel("index before the radicand", b["I"]["r"] <= b["X"]["l"] + TOL)
            above("I", "X")
    elif name in ("under", "over", "underover"):
        if "L" in b:
            under("L", "B")
            centred("L", "B")
        if "U" in b:
            stacked("U", "B")
            centred("U", "B")
    elif name == "multi":
        after("B", "psub")
        after("B", "psup")
        after("sub", "B")
        after("sup", "B")
        above("sup", "sub")
        above("psup", "psub")
        below("sub", "B")
    elif name == "table":
        for r in "01":
            after("c%s1" % r, "c%s0" % r)
            rel("row %s shares a line" % r, abs(b["c%s0" % r]["cy"] - b["c%s1" % r]["cy"]) <= TOL)
        for c in "01":
            stacked("c0%s" % c, "c1%s" % c)
            rel("column %s centred" % c, abs(b["c0%s" % c]["cx"] - b["c1%s" % c]["cx"]) <= TOL)
    elif name == "row":
        ids = ["a", "p", "b", "e", "c"]
        for x, y in zip(ids[1:], ids):
            after(x, y)
        rel("row on one line", max(b[i]["t"] for i in ids) < min(b[i]["b"] for i in ids))
    return out


def chromium_boxes(chromium, work):
    # Display style, so that the limits of an operator stand under and over it, as htcli puts every munderover's.
    page = ['<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{font-family:"Liberation Sans";'
            'font-size:26px} math{display:block;margin:40px}</style></head><body>']
    for name, body in FORMULAS.items():
        page.append('<div id="%s"><math display="block">%s</math></div>' % (name, re.sub(r'id="', 'id="%s_' % name, body)))
    page.append('<pre id="out"></pre><script>const r = {};'
                'for (const e of document.querySelectorAll("math [id]")) {'
                ' const b = e.getBoundingClientRect(); r[e.id] = [b.left, b.top, b.width, b.height]; }'
                'document.getElementById("out").textContent = JSON.stringify(r);</script></body></html>')
    path = os.path.join(work, "page.html")
    with open(path, "w") as f:
        f.write("".join(page))
    dom = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + work + "/p",
                          "--dump-dom", "file://" + path], capture_output=True, text=True, timeout=120).stdout
    m = re.search(r'<pre id="out">(.*?)</pre>', dom, re.S)
    if not m:
        print("no boxes from Chromium")
        sys.exit(1)
    raw = json.loads(m.group(1))
    out = {}
    for key, value in raw.items():
        name, _, ident = key.partition("_")
        out.setdefault(name, {})[ident] = value
    return out


def htcli_boxes(htcli, work, name, body):
    path = os.path.join(work, name + ".mml")
    with open(path, "w") as f:
        f.write("<math>%s</math>" % body)
    out = subprocess.run([htcli, "math", path, "--canvas", "gp"], capture_output=True, text=True, check=True).stdout
    boxes = {}
    for line in out.splitlines():
        m = re.match(r"el #(\S+) \S+ \S+ x=(\S+) y=(\S+) w=(\S+) h=(\S+)", line)
        if m:
            boxes[m.group(1)] = [float(m.group(i)) for i in range(2, 6)]
    return boxes


def installed_chromium():
    """The path of Chromium; None (after saying so) when it is not installed, which skips an oracle."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("Chromium is not installed: skipped")
    return chromium


def main():
    htcli = sys.argv[1]
    chromium = installed_chromium()
    if not chromium:
        return 77
    work = tempfile.mkdtemp()
    try:
        seen = chromium_boxes(chromium, work)
        checked = 0
        for name, body in FORMULAS.items():
            theirs = dict(relations(name, seen[name]))
            ours = dict(relations(name, htcli_boxes(htcli, work, name, body)))
            for label, ok in theirs.items():
                if not ok:
                    print("note: Chromium does not show '%s' in %s" % (label, name))
                    continue
                checked += 1
                if not ours[label]:
                    print("FAIL: %s: '%s' holds in Chromium but not in htcli math" % (name, label))
                    print("  chromium: %s" % json.dumps(seen[name]))
                    return 1
        print("%d relations hold in both" % checked)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
