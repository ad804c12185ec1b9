#!/usr/bin/env python3
"""The character references of the math toolbar's faces and galleries, read by htcli's HTML parser and by Chromium's.

Each face and gallery of the golden file (one line of HTML each, the toolbar's own text, which its unit test holds
byte for byte) is parsed by `htcli html --values` and by headless Chromium (DOMParser, the page's HTML parser): the
texts and attribute values of the tree in its order, an element's attributes sorted by name. Of both the characters
a reference can give are kept in order: every one outside ASCII, and "<", ">" and "&" (a reference left undecoded
shows as its "&"). They must be the same code points, the references without their ";" ("&#177", "&#8729")
included.

    math_items_chromium_oracle.py HTCLI GOLDEN

Exit status: 0 when every face and gallery agrees, 1 otherwise (each difference printed), 77 when Chromium is not
installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def kept(text):
    return [ord(c) for c in text if ord(c) > 0x7F or c in "<>&"]


def snippets(golden):
    """(name, HTML) of every face and gallery holding a reference, in the file's order."""
    out = []
    with open(golden, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for head, html in zip(lines[0::2], lines[1::2]):
        if not head.startswith("== "):
            raise SystemExit("unexpected line in %s: %s" % (golden, head))
        if "&" in html:
            out.append((head[3:], html))
    return out


def htcli_values(htcli, work, i, html):
    path = os.path.join(work, "snippet%d.html" % i)
    # The byte-order mark names the encoding without adding markup.
    with open(path, "wb") as f:
        f.write(b"\xef\xbb\xbf" + html.encode("utf-8"))
    out = subprocess.run([htcli, "html", "--values", path], capture_output=True, check=True).stdout.decode("utf-8")
    return "".join(json.loads(line) for line in out.splitlines())


def chromium_code_points(chromium, work, htmls):
    # JSON with "<" escaped stays one script; the answer is numbers only, so the DOM dump needs no unescaping.
    data = json.dumps(htmls).replace("<", "\\u003c")
    page = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><pre id="out"></pre><script>'
            'const snippets = %s;'
            'const values = h => { const d = new DOMParser().parseFromString(h, "text/html"); let s = "";'
            ' const w = d.createTreeWalker(d.documentElement, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);'
            ' for (let n = w.currentNode; n; n = w.nextNode()) {'
            '  if (n.nodeType === Node.TEXT_NODE) { s += n.data; continue; }'
            '  for (const a of Array.from(n.attributes).sort((x, y) => x.name < y.name ? -1 : 1))'
            '   s += a.value; }'
            ' return s; };'
            'const out = snippets.map(h => Array.from(values(h)).map(c => c.codePointAt(0)));'
            'document.getElementById("out").textContent = JSON.stringify(out);</script></body></html>' % data)
    path = os.path.join(work, "page.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
    dom = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + work + "/p",
                          "--dump-dom", "file://" + path], capture_output=True, text=True, timeout=120).stdout
    start = dom.find('<pre id="out">')
    end = dom.find("</pre>", start)
    if start < 0 or end < 0:
        raise SystemExit("no answer from Chromium")
    return json.loads(dom[start + len('<pre id="out">'):end])


def main():
    htcli, golden = sys.argv[1], sys.argv[2]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("Chromium is not installed: skipped")
        return 77
    work = tempfile.mkdtemp()
    try:
        named = snippets(golden)
        theirs = chromium_code_points(chromium, work, [html for _, html in named])
        failed = 0
        for i, ((name, html), code_points) in enumerate(zip(named, theirs)):
            want = [c for c in code_points if c > 0x7F or chr(c) in "<>&"]
            got = kept(htcli_values(htcli, work, i, html))
            if got != want:
                failed += 1
                print("%s: htcli %s, Chromium %s" % (name, " ".join("%X" % c for c in got),
                                                    " ".join("%X" % c for c in want)))
        # The two references without their semicolon are among those compared.
        if not any("&#177<" in html for _, html in named) or not any("&#8729<" in html for _, html in named):
            print("the references without a semicolon are missing from %s" % golden)
            failed += 1
        print("%d faces and galleries compared, %d differ" % (len(named), failed))
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
