#!/usr/bin/env python3
"""htcli dialog multi: the real multi-input dialog maps a modal window whose controls stand where the layout puts
them for the measured font (the client width from the label column and the edit width in quarters of the width of
"W", the fields beside the labels, OK left of Cancel 15 pixels below the last field); typing into the first field
and Return confirm with the typed text, Escape cancels. xdotool acts once the dialog reports itself on the screen.
Usage: htcli_dialog_multi_test.py HTCLI   (needs a display and xdotool; skipped without xdotool)"""
import shutil
import subprocess
import sys


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(htcli, args, keys):
    """Runs the dialog, presses KEYS (xdotool key or type steps) once it is shown; returns its output lines."""
    proc = subprocess.Popen([htcli, "dialog", "multi"] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, env={**__import__("os").environ, "GSETTINGS_BACKEND": "memory"})
    lines = []
    for line in proc.stdout:
        lines.append(line.rstrip("\n"))
        if line.startswith("control cancel "):
            break
    shown = [l for l in lines if l.startswith("shown ")]
    if not shown:
        proc.kill()
        fail("not shown: %r" % lines)
    _, left, top, _, _ = shown[0].split()
    # Without a window manager the keys go to the window under the pointer.
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(left) + 5), str(int(top) + 5)], check=True)
    for kind, what in keys:
        subprocess.run(["xdotool", kind, "--clearmodifiers", what] if kind == "key" else
                       ["xdotool", "type", "--delay", "20", what], check=True)
    rest, _ = proc.communicate(timeout=60)
    return lines + rest.splitlines()


def controls(lines):
    found = {}
    for line in lines:
        parts = line.split()
        if parts and parts[0] == "control":
            found[parts[1]] = tuple(int(v) for v in parts[2:6])
    return found


def muldiv(a, b, c):
    p = a * b
    q, r = divmod(abs(p), abs(c))
    if 2 * r >= abs(c):
        q += 1
    return q if (p < 0) == (c < 0) else -q


def main():
    htcli = sys.argv[1]
    if not shutil.which("xdotool"):
        sys.exit(77)
    out = run(htcli, ["Edit link", "URL:=old", "Title:=", "Target:=t"],
              [("key", "ctrl+a"), ("type", "http://x.example/"), ("key", "Return")])
    if "result ok" not in out:
        fail("Return did not confirm: %r" % out)
    values = [l for l in out if l.startswith("value ")]
    if values != ['value "http://x.example/"', 'value ""', 'value "t"']:
        fail("values: %r" % values)
    c = controls(out)
    shown = [l for l in out if l.startswith("shown ")][0].split()
    width, height = int(shown[3]), int(shown[4])
    margin = c["label1"][0]
    x = margin // 2  # the margin is 8 quarters of X
    p = c["edit1"][0] - margin
    if width != muldiv(250 + p, x, 4):
        fail("width %d, expected MulDiv(250 + %d, %d, 4)" % (width, p, x))
    for i in (1, 2, 3):
        el, et, ew, eh = c["edit%d" % i]
        if el != margin + p or el + ew != width - margin:
            fail("edit%d across %d..%d in %d" % (i, el, el + ew, width))
        if i > 1 and c["label%d" % i][1] != c["edit%d" % (i - 1)][1] + c["edit%d" % (i - 1)][3] + 5:
            fail("label%d not 5 below the field above" % i)
    ol, ot, ow, oh = c["ok"]
    cl, ct, cw, ch = c["cancel"]
    last = c["edit3"]
    if ot != last[1] + last[3] + 15 or ct != ot:
        fail("buttons not 15 below the last field: %r" % (c,))
    if ow != muldiv(50, x, 4) or ol != width - 2 * (ow + margin) or cl != width - (cw + margin) or ol >= cl:
        fail("buttons: %r" % (c,))
    if height != ct + ch + 13:
        fail("height %d" % height)
    out = run(htcli, ["Ask", "\x01Password=secret"], [("type", "typed"), ("key", "Escape")])
    if "result cancel" not in out or 'value "secret"' not in out:
        fail("Escape: %r" % out)
    bad = subprocess.run([htcli, "dialog", "multi", "Ask", "noequals"], capture_output=True, text=True)
    if bad.returncode == 0 or "expected PROMPT=VALUE" not in bad.stdout + bad.stderr:
        fail("bad prompt taken: %r" % (bad.stdout + bad.stderr))
    print("ok")


main()
