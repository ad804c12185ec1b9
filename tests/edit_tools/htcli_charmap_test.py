#!/usr/bin/env python3
"""htcli charmap: the cells of a font's table are exactly the code points above 32 that fontconfig's own fc-query
lists for the face fc-match picks for the family (an independent reading of the font file), in ascending order, 21
to a row; the summary line and the row lines agree with the table.
Usage: htcli_charmap_test.py HTCLI   (skipped without fc-match and fc-query)"""
import re
import shutil
import subprocess
import sys


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def fc_codepoints(family):
    face = subprocess.run(["fc-match", "-f", "%{file}\n%{index}", family + ":weight=regular:slant=roman"],
                          check=True, capture_output=True, text=True).stdout.split("\n")
    charset = subprocess.run(["fc-query", "-i", face[1], "-f", "%{charset}", face[0]], check=True,
                             capture_output=True, text=True).stdout.split()
    points = []
    for part in charset:
        first, _, last = part.partition("-")
        points.extend(range(int(first, 16), int(last or first, 16) + 1))
    return [p for p in points if p > 32]


def main():
    htcli = sys.argv[1]
    if not shutil.which("fc-query") or not shutil.which("fc-match"):
        sys.exit(77)
    for family in ["Symbol", "DejaVu Sans", "Droid Sans Fallback", "Liberation Serif"]:
        html = subprocess.run([htcli, "charmap", family, "--html"], check=True, capture_output=True,
                              text=True).stdout
        cells = [int(n) for n in re.findall(r'data-xhint="&#(\d+);"', html)]
        expected = fc_codepoints(family)
        if cells != expected:
            extra = sorted(set(cells) - set(expected))[:10]
            missing = sorted(set(expected) - set(cells))[:10]
            fail("%s: %d cells, fc-query lists %d (extra %r, missing %r)" % (family, len(cells), len(expected),
                                                                           extra, missing))
        summary = subprocess.run([htcli, "charmap", family], check=True, capture_output=True,
                                 text=True).stdout.splitlines()
        rows = (len(cells) + 20) // 21
        if summary[0] != 'font "%s" cells %d rows %d' % (family, len(cells), rows):
            fail("%s: summary %r" % (family, summary[0]))
        for k in range(rows):
            part = cells[21 * k:21 * k + 21]
            want = "row %d %s %d %d" % (k + 1, "xhint--bottom" if k < 4 else "xhint--top", part[0], part[-1])
            if summary[1 + k] != want:
                fail("%s: %r, expected %r" % (family, summary[1 + k], want))
        if len(summary) != rows + 1:
            fail("%s: %d lines for %d rows" % (family, len(summary), rows))
    # Above U+FFFF: DejaVu Sans has letters of the mathematical alphabets.
    html = subprocess.run([htcli, "charmap", "DejaVu Sans", "--html"], check=True, capture_output=True,
                          text=True).stdout
    if 'data-xhint="&#120120;"' not in html:
        fail("no cell beyond U+FFFF in DejaVu Sans")
    print("ok")


main()
