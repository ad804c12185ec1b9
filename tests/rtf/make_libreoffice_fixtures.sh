#!/usr/bin/env bash
# Remakes the word-processor fixtures of the RTF tests from their HTML sources: LibreOffice writes each
# tests/data/rtf/lo_NAME.html as lo_NAME.rtf; lo_NAME.words holds the source's words (one a line, as a reader of the
# HTML sees them), lo_NAME.pandoc the words pandoc's RTF reader finds in the RTF, and lo_NAME.counts what LibreOffice
# reading the RTF back makes of it: the numbers of li, td, a and img elements and each link's address. Needs soffice and pandoc
# (Debian: libreoffice-writer-nogui, pandoc). Run from the repository root. The tests need neither: they read the
# files this writes.
set -euo pipefail
dir=tests/data/rtf
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for html in "$dir"/lo_*.html; do
  name=$(basename "$html" .html)
  soffice -env:UserInstallation="file://$tmp/profile" --headless --infilter="HTML (StarWriter)" \
    --convert-to rtf --outdir "$tmp" "$html" >/dev/null 2>&1
  cp "$tmp/$name.rtf" "$dir/$name.rtf"
  python3 - "$html" >"$dir/$name.words" <<'PY'
import html.parser, sys
class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.parts = []; self.skip = 0
    def handle_starttag(self, tag, attrs):
        if tag in ("head", "style", "title"): self.skip += 1
        if tag in ("p", "pre", "h1", "h2", "li", "td", "br", "div"): self.parts.append(" ")
    def handle_endtag(self, tag):
        if tag in ("head", "style", "title"): self.skip -= 1
        if tag in ("p", "pre", "h1", "h2", "li", "td", "div"): self.parts.append(" ")
    def handle_data(self, data):
        if not self.skip: self.parts.append(data)
t = Text(); t.feed(open(sys.argv[1], encoding="utf-8").read())
print("\n".join("".join(t.parts).replace("\u00a0", " ").split()))
PY
  pandoc -f rtf -t plain --wrap=none "$dir/$name.rtf" |
    python3 -c '
import re, sys
# The plain writer marks struck text with "~~", writes raised and lowered digits as such characters, and draws list
# markers ("-", "1.") and table borders ("+---+", "|"), which are not words of the document, and the punctuation
# left where it loses the text of a link.
text = sys.stdin.read().replace("\u00a0", " ").replace("~~", "")
text = text.translate(str.maketrans("\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079\u2080\u2081\u2082\u2083\u2084\u2085\u2086\u2087\u2088\u2089", "01234567890123456789"))
print("\n".join(w for w in text.split() if not re.fullmatch(r"[-+|=]+|[0-9]+\.|[.,;:!?]+", w)))' >"$dir/$name.pandoc"
  soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to html --outdir "$tmp/back" \
    "$dir/$name.rtf" >/dev/null 2>&1
  python3 - "$tmp/back/$name.html" >"$dir/$name.counts" <<'PY'
import html.parser, sys
class Count(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.n = {"li": 0, "td": 0, "a": 0, "img": 0}; self.hrefs = []
    def handle_starttag(self, tag, attrs):
        if tag in self.n: self.n[tag] += 1
        if tag == "a" and dict(attrs).get("href"): self.hrefs.append(dict(attrs)["href"])
c = Count(); c.feed(open(sys.argv[1], encoding="utf-8", errors="replace").read())
for tag in ("li", "td", "a", "img"): print(tag, c.n[tag])
for h in c.hrefs: print("href", h)
PY
done
