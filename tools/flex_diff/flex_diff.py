#!/usr/bin/env python3
"""Differential check of flex layout between two builds.

Generates flex documents (row and column, wrap, grow and shrink, auto and definite sizes, nested one to five
levels deep, text and pictures inside, stretch and center alignment, min and max sizes), lays each out with the
htcli of both builds ("layout" and "render --boxes", at 800 and 333 px) and reports every document whose output
differs.

  flex_diff.py OLD_HTCLI NEW_HTCLI [--count N] [--seed S] [--keep DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

WORDS = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()


def size(r):
    return r.choice(["", "", "40px", "120px", "30%", "55%", "auto"])


def item_style(r, depth):
    s = []
    if r.random() < 0.4:
        s.append("flex-grow:%d" % r.choice([0, 1, 2, 3]))
    if r.random() < 0.3:
        s.append("flex-shrink:%d" % r.choice([0, 1, 2]))
    if r.random() < 0.25:
        s.append("flex-basis:%s" % r.choice(["auto", "50px", "25%", "0"]))
    w = size(r)
    if w:
        s.append("width:" + w)
    if r.random() < 0.3:
        s.append("height:%dpx" % r.choice([20, 45, 80]))
    if r.random() < 0.2:
        s.append("min-width:%dpx" % r.choice([10, 60, 150]))
    if r.random() < 0.2:
        s.append("max-width:%s" % r.choice(["50px", "200px", "40%"]))
    if r.random() < 0.15:
        s.append("min-height:%dpx" % r.choice([10, 50]))
    if r.random() < 0.15:
        s.append("max-height:%dpx" % r.choice([30, 100]))
    if r.random() < 0.3:
        s.append("margin:%dpx" % r.choice([0, 2, 5]))
    if r.random() < 0.3:
        s.append("padding:%dpx" % r.choice([1, 4]))
    if r.random() < 0.2:
        s.append("border:%dpx solid #888" % r.choice([1, 3]))
    if r.random() < 0.2:
        s.append("align-self:%s" % r.choice(["center", "flex-start", "flex-end", "stretch"]))
    return s


def container_style(r):
    s = ["display:flex"]
    s.append("flex-direction:%s" % r.choice(["row", "row", "column", "row-reverse", "column-reverse"]))
    if r.random() < 0.5:
        s.append("flex-wrap:%s" % r.choice(["wrap", "nowrap", "wrap-reverse"]))
    if r.random() < 0.5:
        s.append("align-items:%s" % r.choice(["stretch", "center", "flex-start", "flex-end"]))
    if r.random() < 0.4:
        s.append("justify-content:%s" % r.choice(["center", "space-between", "space-around", "flex-end"]))
    return s


def text(r):
    return " ".join(r.choice(WORDS) for _ in range(r.randint(1, 12)))


def leaf(r):
    k = r.random()
    if k < 0.55:
        return text(r)
    if k < 0.7:
        return '<img src="pic.png" width="%d" height="%d">' % (r.choice([16, 40, 90]), r.choice([12, 30, 60]))
    if k < 0.8:
        return '<img src="pic.png">'
    if k < 0.9:
        return "<span>%s</span> <b>%s</b>" % (text(r), text(r))
    return "<p>%s</p>" % text(r)


def node(r, depth, max_depth):
    if depth >= max_depth or (depth > 0 and r.random() < 0.3):
        return leaf(r)
    style = container_style(r)
    if r.random() < 0.4:
        style += item_style(r, depth)
    n = r.randint(1, 4)
    kids = []
    for _ in range(n):
        if r.random() < 0.6:
            kids.append(node(r, depth + 1, max_depth))
        else:
            kids.append('<div style="%s">%s</div>' % (";".join(item_style(r, depth)), node(r, depth + 2, max_depth)
                                                        if r.random() < 0.5 else leaf(r)))
    return '<div style="%s">%s</div>' % (";".join(style), "".join(kids))


def document(seed):
    r = random.Random(seed)
    depth = r.randint(1, 5)
    body = node(r, 0, depth)
    if r.random() < 0.3:
        body = "<p>%s</p>%s<p>%s</p>" % (text(r), body, text(r))
    return "<html><body>%s</body></html>\n" % body


def run(htcli, args):
    p = subprocess.run([htcli] + args, capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep")
    ap.add_argument("--picture", default=os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data",
                                                       "replaced", "wide.png"))
    a = ap.parse_args()
    work = a.keep or tempfile.mkdtemp(prefix="flexdiff")
    os.makedirs(work, exist_ok=True)
    shutil.copy(a.picture, os.path.join(work, "pic.png"))
    differ = 0
    runs = 0
    for i in range(a.count):
        path = os.path.join(work, "f%04d.html" % (a.seed * 100000 + i))
        with open(path, "w") as f:
            f.write(document(a.seed * 100000 + i))
        for width in ("800", "333"):
            old = run(a.old, ["layout", path, "--width", width])
            new = run(a.new, ["layout", path, "--width", width])
            pics = [os.path.join(work, "old.png"), os.path.join(work, "new.png")]
            old_r = run(a.old, ["render", path, pics[0], "--width", width, "--boxes"])
            new_r = run(a.new, ["render", path, pics[1], "--width", width, "--boxes"])
            with open(pics[0], "rb") as f0, open(pics[1], "rb") as f1:
                same_pics = f0.read() == f1.read()
            runs += 2
            for what, same in (("layout", old == new), ("render", old_r[0] == new_r[0] and old_r[1] == new_r[1]
                                                         and same_pics)):
                if not same:
                    differ += 1
                    print("DIFF %s: %s at %s" % (path, what, width))
    print("%d documents, %d comparisons, %d differ" % (a.count, runs, differ))
    if not a.keep:
        shutil.rmtree(work)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
