"""htcli balloon: the balloon's frame, the ends of its gradient, the stem on its side and nothing outside the shape.

usage: htcli_balloon_test.py HTCLI
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "backends"))
from png_rows import read_png_rgba  # noqa: E402

FRAME = (0x76, 0x76, 0x76, 255)
TOP = (0xFF, 0xFF, 0xFF)
BOTTOM = (0xE3, 0xE3, 0xEF)  # the platform value 15721699, red in the low byte
CLEAR = (0, 0, 0, 0)


def balloon(htcli, work, text, *flags):
    out = os.path.join(work, "b.png")
    run = subprocess.run([htcli, "balloon", text, out, *flags], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    words = run.stdout.split()
    assert words[0] == "size", run.stdout
    w, h = int(words[1]), int(words[2])
    with open(out, "rb") as f:
        rows = read_png_rgba(f.read())
    assert len(rows) == h and len(rows[0]) == w, (len(rows), len(rows[0]), w, h)
    return rows


def near(p, want, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p, want))


def check(rows, stem_at_bottom):
    h, w = len(rows), len(rows[0])
    top, bottom = (0, h - 10) if stem_at_bottom else (10, h)
    mid = w // 2 + 12  # beside the stem
    # The frame runs along the body's edges; the body's corners are cut.
    assert rows[top][mid] == FRAME, rows[top][mid]
    assert rows[bottom - 1][mid] == FRAME, rows[bottom - 1][mid]
    assert rows[(top + bottom) // 2][0] == FRAME and rows[(top + bottom) // 2][w - 1] == FRAME
    assert rows[top][0] == CLEAR and rows[bottom - 1][w - 1] == CLEAR
    # The gradient runs over the whole window, white in the top row to the lavender grey in the bottom row.
    def gradient(y):
        return tuple(a + (b - a) * y / (h - 1) for a, b in zip(TOP, BOTTOM))
    for y in (top + 1, (top + bottom) // 2, bottom - 2):
        assert near(rows[y][mid][:3], gradient(y), 1), (y, rows[y][mid], gradient(y))
    # The stem's band: clear beside the stem, framed where the stem is.
    band = range(h - 10, h) if stem_at_bottom else range(0, 10)
    for y in band:
        assert rows[y][1] == CLEAR and rows[y][w - 2] == CLEAR, y
    edge = rows[h - 2] if stem_at_bottom else rows[1]
    assert any(p == FRAME for p in edge), edge
    # Nothing of the classic transparent colour (lime) is left.
    assert not any(p[:3] == (0, 255, 0) and p[3] for row in rows for p in row)


def main():
    htcli = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        check(balloon(htcli, work, "<b>Bold</b> hint text"), False)
        check(balloon(htcli, work, "<b>Bold</b> hint text", "--above"), True)
        check(balloon(htcli, work, "<b>Bold</b> hint text", "--above", "--always-bottom"), False)
        # A body with a background of its own takes both ends of the gradient.
        rows = balloon(htcli, work, "<style>body{background:#3060c0}</style>tinted")
        assert near(rows[11][len(rows[0]) // 2 + 12][:3], (0x30, 0x60, 0xC0), 1), rows[11]
        bad = subprocess.run([htcli, "balloon", "x"], capture_output=True, text=True)
        assert bad.returncode != 0 and "usage" in bad.stderr
    print("ok")


main()
