#!/usr/bin/env python3
"""htcli dialog addimage and htcli dialog charmap on the display, driven by xdotool once they report themselves:
the insert-image dialog maps a 548 x 317 window with its controls at their places, a click on "Set as background"
shows the element list and Escape cancels; the character map opens at least 900 x 700, and a click on the cell of
capital omega followed by Return answers that character in the font Symbol.
Usage: htcli_dialog_forms_test.py HTCLI   (needs a display and xdotool; skipped without xdotool)"""
import os
import shutil
import subprocess
import sys


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(args, until, act):
    """Runs htcli ARGS; once a line starting with UNTIL is read, ACT(lines) acts; returns every output line."""
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env={**os.environ, "GSETTINGS_BACKEND": "memory"})
    lines = []
    for line in proc.stdout:
        lines.append(line.rstrip("\n"))
        if line.startswith(until):
            break
    if not any(l.startswith("shown ") for l in lines):
        proc.kill()
        fail("not shown: %r" % lines)
    act(lines)
    try:
        rest, _ = proc.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        proc.kill()
        fail("still open: %r" % lines)
    return lines + rest.splitlines()


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def controls(lines):
    """The control lines after the result line (the state the dialog closed with), else the first ones."""
    found = {}
    for line in lines:
        parts = line.split()
        if parts and parts[0] == "control":
            found[parts[1]] = (tuple(int(v) for v in parts[2:6]), dict(p.split("=", 1) for p in parts[6:9]))
    return found


def main():
    htcli = sys.argv[1]
    if not shutil.which("xdotool"):
        sys.exit(77)
    # The insert-image dialog.
    def click_background(lines):
        shown = [l for l in lines if l.startswith("shown ")][0].split()
        left, top = int(shown[1]), int(shown[2])
        c = controls(lines)
        (x, y, w, h), _ = c["AlignBackground"]
        xdo("mousemove", "--sync", left + x + 8, top + y + h // 2)
        xdo("click", "1")
        xdo("key", "--clearmodifiers", "Escape")
    out = run([htcli, "dialog", "addimage", "--tags", "p,div,body"], "control EmbedBox ", click_background)
    shown = [l for l in out if l.startswith("shown ")][0].split()
    if (int(shown[3]), int(shown[4])) != (548, 317):
        fail("addimage shown %r" % shown)
    before = controls(out[:out.index("result cancel") if "result cancel" in out else len(out)])
    places = {"FileNameEdit": (24, 35, 489, 21), "SelectFileBtn": (513, 33, 23, 22), "URLEdit": (24, 91, 512, 21),
              "RadioGroup1": (24, 132, 209, 149), "AlignBackground": (40, 226, 113, 17),
              "OKBtn": (359, 284, 75, 25), "CancelBtn": (454, 284, 75, 25), "WidthEdit": (326, 176, 97, 22),
              "HeightEdit": (326, 221, 97, 22), "ElementCombo": (72, 249, 105, 21), "EmbedBox": (280, 132, 177, 17)}
    for name, place in places.items():
        if before[name][0] != place:
            fail("%s at %r, expected %r" % (name, before[name][0], place))
    if before["ElementCombo"][1]["visible"] != "0":
        fail("the element list shows before the click")
    if "result cancel" not in out:
        fail("Escape did not cancel: %r" % out)
    after = controls(out[out.index("result cancel"):])
    if after["AlignBackground"][1]["checked"] != "1" or after["ElementCombo"][1]["visible"] != "1":
        fail("the click did not show the element list: %r" % after)
    # The character map.
    def click_omega(lines):
        cell = [l for l in lines if l.startswith("cell ")][0].split()
        if cell[2] == "-":
            fail("no cell of 937")
        xdo("mousemove", "--sync", cell[2], cell[3])
        xdo("click", "1")
        xdo("key", "--clearmodifiers", "Return")
    out = run([htcli, "dialog", "charmap", "--cell", "937"], "cell ", click_omega)
    shown = [l for l in out if l.startswith("shown ")][0].split()
    if int(shown[3]) < 900 or int(shown[4]) < 700:
        fail("charmap shown %r" % shown)
    if "result ok" not in out or 'symbol 937 font "Symbol"' not in out:
        fail("charmap: %r" % out[-3:])
    print("ok")


main()
