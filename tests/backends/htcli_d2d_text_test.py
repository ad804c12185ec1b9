#!/usr/bin/env python3
"""htcli font, measure and image with --canvas d2d: the Direct2D back-end's font metrics against the font file's own
tables (read here by hand, as fontTools reads them), letter spacing in measured widths, feature lists, and GIF
animation composed frame by frame against gdk-pixbuf's animation (through python3-gi, when it is there).

Usage: htcli_d2d_text_test.py HTCLI FONTS_CONF GIF_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile

from png_rows import read_png_rgba

HTCLI, FONTS_CONF, GIF_DIR = sys.argv[1], sys.argv[2], sys.argv[3]
ENV = dict(os.environ, FONTCONFIG_FILE=FONTS_CONF)
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(*args, ok=True):
    proc = subprocess.run([HTCLI] + list(args), capture_output=True, env=ENV)
    if (proc.returncode == 0) != ok:
        fail("%s: exit %d %s" % (" ".join(args), proc.returncode, proc.stderr.decode(errors="replace")[:300]))
    return proc.stdout.decode()


def values(text):
    out = {}
    for line in text.splitlines():
        if ": " in line:
            k, v = line.split(": ", 1)
            out[k] = v
    return out


def tables(path):
    d = open(path, "rb").read()
    found = {}
    for i in range(struct.unpack(">H", d[4:6])[0]):
        tag, _, off, length = struct.unpack(">4sIII", d[12 + 16 * i:28 + 16 * i])
        found[tag] = d[off:off + length]
    upem = struct.unpack(">H", found[b"head"][18:20])[0]
    os2, post = found[b"OS/2"], found[b"post"]
    return {"upem": upem, "winA": struct.unpack(">H", os2[74:76])[0], "winD": struct.unpack(">H", os2[76:78])[0],
            "strike": struct.unpack(">h", os2[28:30])[0], "ulPos": struct.unpack(">h", post[8:10])[0],
            "ulThick": struct.unpack(">h", post[10:12])[0]}


def near(name, got, want, tol=0.002):
    if abs(float(got) - want) > tol:
        fail("%s: %s, expected %.3f" % (name, got, want))


# Font metrics as the face's tables give them at 20 pixels.
for family, path in [("Arial", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
                     ("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")]:
    t = tables(path)
    v = values(run("font", family, "20", "--canvas", "d2d"))
    k = 20.0 / t["upem"]
    near(family + " Ascent", v.get("Ascent", "nan"), t["winA"] * k)
    near(family + " Descent", v.get("Descent", "nan"), t["winD"] * k)
    near(family + " LineHeight", v.get("LineHeight", "nan"), (t["winA"] + t["winD"]) * k)
    near(family + " Underline", v.get("Underline", "nan"), (-t["ulPos"] - t["ulThick"] / 2.0) * k)
    near(family + " Strike", v.get("Strike", "nan"), t["strike"] * k)
    if v.get("UnderlineHeight") != str(max(1, int(t["ulThick"] * k))):
        fail("%s UnderlineHeight %s" % (family, v.get("UnderlineHeight")))
    if v.get("LineSpacing") != "0.000" or v.get("Weight") != "400" or v.get("Stretch") != "5":
        fail("%s: %s" % (family, v))

v = values(run("font", "Times New Roman", "16", "--canvas", "d2d", "--italic", "--features", "smcp=1,kern=0,auto"))
if v.get("IsTimes") != "yes":
    fail("Times New Roman is a Times face: %s" % v)
features = [line for line in run("font", "Arial", "16", "--canvas", "d2d", "--features", "smcp=1,kern=0,abc=1")
            .splitlines() if line.startswith("typography")]
if features != ["typography smcp=1 kern=0 lnum=0 pnum=0 onum=0 tnum=0 liga=1 clig=1 calt=1 ccmp=1"]:
    fail("typography: %s" % features)
v = values(run("font", "Arial Narrow", "16", "--canvas", "d2d", "--bold"))
if v.get("Weight") != "700" or v.get("Stretch") != "1":
    fail("Arial Narrow bold: %s" % v)

# Letter spacing 2 over three characters adds 6; bold is wider than regular.
plain = float(run("measure", "Arial", "16", "abc", "--canvas", "d2d").split()[1])
spaced = float(run("measure", "Arial", "16", "abc", "--canvas", "d2d", "--letter-spacing", "2").split()[1])
near("letter spacing", spaced, plain + 6)
bold = float(run("measure", "Arial", "16", "abc", "--canvas", "d2d", "--bold").split()[1])
if not bold > plain:
    fail("bold %s not wider than %s" % (bold, plain))

# Animation: each frame composed by the image as gdk-pixbuf's animation shows it.
try:
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, GLib
except (ImportError, ValueError):
    GdkPixbuf = None
    # The system's interpreter has the GObject bindings when another one on the path does not.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3") and not failures:
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("SKIP: gdk-pixbuf through python3-gi is not available")


def pixbuf_rgba(pb):
    if not pb.get_has_alpha():
        pb = pb.add_alpha(False, 0, 0, 0)
    data, stride, n = pb.get_pixels(), pb.get_rowstride(), pb.get_n_channels()
    return [[tuple(data[y * stride + x * n:y * stride + x * n + 4]) for x in range(pb.get_width())]
            for y in range(pb.get_height())]


def same(a, b):
    if a[3] == 0 and b[3] == 0:
        return True
    return all(abs(x - y) <= 1 for x, y in zip(a, b))


if GdkPixbuf:
    with tempfile.TemporaryDirectory() as tmp:
        for name in ["pil_disposal.gif", "pil_cropped.gif", "gs_optimized.gif", "pil_loop3_local.gif"]:
            path = os.path.join(GIF_DIR, name)
            head = run("image", path, "--canvas", "d2d").splitlines()[0]
            fields = dict(f.split("=", 1) for f in head.split())
            delays = [int(d) for d in fields["delays"].split(",")]
            anim = GdkPixbuf.PixbufAnimation.new_from_file(path)
            tv = GLib.TimeVal()
            tv.tv_sec, tv.tv_usec = 0, 0
            it = anim.get_iter(tv)
            now_ms = 0
            for k in range(len(delays)):
                out = os.path.join(tmp, "%s-%d.png" % (name, k))
                steps = ",".join([str(d) for d in delays[:k]] + ["c"])
                run("image", path, out, "--canvas", "d2d", "--steps", steps)
                with open(out, "rb") as f:
                    ours = read_png_rgba(f.read())
                theirs = pixbuf_rgba(it.get_pixbuf())
                bad = sum(1 for y in range(len(theirs)) for x in range(len(theirs[0]))
                          if not same(ours[y][x], theirs[y][x]))
                if bad:
                    fail("%s frame %d: %d pixels differ from gdk-pixbuf" % (name, k, bad))
                now_ms += it.get_delay_time()
                tv.tv_sec, tv.tv_usec = now_ms // 1000, (now_ms % 1000) * 1000
                it.advance(tv)

        # The file asks for two passes (loop=2): stepping past the last frame of the last pass stays there, composed
        # or not.
        lines = run("image", os.path.join(GIF_DIR, "pil_disposal.gif"), "--canvas", "d2d", "--steps",
                    "10,0,30,40,10,0,30,40,c,1000,c").splitlines()
        if lines[1:] != ["step 10 changed=1 frame=1", "step 0 changed=1 frame=2", "step 30 changed=1 frame=3",
                         "step 40 changed=1 frame=0", "step 10 changed=1 frame=1", "step 0 changed=1 frame=2",
                         "step 30 changed=1 frame=3", "step 40 changed=0 frame=3", "compose frame=3",
                         "step 1000 changed=0 frame=3", "compose frame=3"]:
            fail("passes: %s" % lines)

print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
