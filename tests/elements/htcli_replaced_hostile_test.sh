#!/usr/bin/env bash
# htcli replaced on hostile fixtures (tests/data/replaced_hostile), on the test canvas:
# - the body's HTML written after layout is read back by Python's own HTML parser, an oracle independent of ours:
#   every img keeps its attributes, and an embedded picture's src names the same bytes as the markup gave;
# - hostile sizes, names and data URLs end with rows for every element, in bounded time and memory;
# - a page that frames itself through links (made here, in a scratch folder) loads no copy of itself, and frames
#   that multiply at every level stop.
# With "display" as third argument: hostile control markup (tests/data/replaced_hostile/controls.html) with --gtk in
# the viewer control, the progress bar registered: sizes and values that do not convert, odd class names, "name"
# and component text from untrusted markup, and a progress bar inside a frame's document.
# Usage: htcli_replaced_hostile_test.sh HTCLI DATA_DIR [display]
set -euo pipefail
htcli=$1
data=$2
mode=${3:-headless}
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Bounded: no run may take more than 60 s.
run() { timeout 60 "$htcli" replaced "$@"; }

if [ "$mode" = display ]; then
  out=$(run "$data/controls.html" --gtk get:e:position get:e:align get:b:max) || fail "controls.html: exit $?"
  for id in a b c d e j l m; do
    grep -Eq "^control#$id control=TProgressBar cname=\"\" " <<<"$out" || fail "no bar for control#$id: $out"
  done
  # Odd class names make nothing; nor does component text from markup the viewer does not trust.
  for id in f g h i k; do
    grep -qx "control#$id control=- cname=\"\" x=0 y=0 cw=0 ch=0 visible=0" <<<"$out" || fail "control#$id: $out"
  done
  grep -qx 'prop e position 0' <<<"$out" || fail "position -0: $out"
  grep -qx 'prop e align alNone' <<<"$out" || fail "align garbage: $out"
  grep -qx 'prop b max 100' <<<"$out" || fail "max nan: $out"
  grep -q '^iframe#n nested=1 ' <<<"$out" || fail "frame: $out"
  echo ok
  exit 0
fi

# ---- Written HTML against the markup, through an independent parser ----
out=$(run "$data/writeback.html")
echo "$out" | sed -n '/^html: /,$p' | sed '1s/^html: //' > "$scratch/written.html"
python3 - "$data/writeback.html" "$scratch/written.html" <<'EOF'
import base64, sys, urllib.parse
from html.parser import HTMLParser

class Imgs(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.imgs = {}
    def handle_starttag(self, tag, attrs):
        if tag == 'img':
            a = dict(attrs)
            self.imgs[a.get('id')] = a
    handle_startendtag = handle_starttag

def read(path):
    p = Imgs()
    p.feed(open(path, encoding='utf-8').read())
    p.close()
    return p.imgs

def payload(src):
    if not src.startswith('data:'):
        return ('url', src)
    head, _, body = src.partition(',')
    if head.lower().endswith(';base64'):
        return ('bytes', base64.b64decode(body + '=' * (-len(body) % 4), validate=False))
    return ('bytes', urllib.parse.unquote_to_bytes(body))

given, written = read(sys.argv[1]), read(sys.argv[2])
errors = []
if set(given) != set(written):
    errors.append(f'img ids {sorted(given)} written as {sorted(written)}')
for id_, attrs in given.items():
    back = written.get(id_, {})
    for name, value in attrs.items():
        if name == 'src':
            if payload(back.get('src', '')) != payload(value):
                errors.append(f'{id_}: src {value[:60]!r} written as {back.get("src", "")[:60]!r}')
        elif back.get(name) != value:
            errors.append(f'{id_}: {name} {value!r} written as {back.get(name)!r}')
if errors:
    print('\n'.join(errors))
    sys.exit(1)
EOF
[ $? -eq 0 ] || fail "written HTML does not read back as the markup"

# ---- Hostile sizes, names and data URLs: rows for every element, no crash, no hang ----
out=$(run "$data/hostile.html" resize:a:0:0 resize:e:1000000:1000000 resize:l:1:1 resize:m:0:0) ||
  fail "hostile.html: exit $?"
for id in a b c d e f g h i j k l m n; do
  grep -q "^img#$id state=" <<<"$out" || fail "no row for img#$id: $out"
done
for id in o p; do grep -q "^iframe#$id nested=0 " <<<"$out" || fail "no row for iframe#$id: $out"; done
# hspace with declarations after the number adds none of them.
grep -qx 'img#d state=2 w=200 h=100 src="wide.png"' <<<"$out" || fail "hspace declarations: $out"

# ---- Frames naming their own page through links, ten to a page ----
frames=""
for i in 0 1 2 3 4 5 6 7 8 9; do
  frames="$frames<iframe style=\"position:absolute;left:0;top:0;width:20px;height:20px\" src=\"l$i.html\"></iframe>"
  ln -s self.html "$scratch/l$i.html"
done
echo "<body style=\"margin:0\">$frames</body>" > "$scratch/self.html"
out=$(run "$scratch/self.html") || fail "self.html: exit $?"
[ "$(echo "$out" | grep -c '^iframe nested=0 w=20 h=20$')" = 10 ] || fail "a frame loaded its own page: $out"
# The same frames naming ten distinct pages that each frame the ten again: a fixed number of documents.
for i in 0 1 2 3 4 5 6 7 8 9; do rm "$scratch/l$i.html"; echo "<body style=\"margin:0\">$frames</body>" > "$scratch/l$i.html"; done
out=$(run "$scratch/self.html") || fail "ten pages of ten frames: exit $?"
[ "$(echo "$out" | grep -c '^iframe ')" = 10 ] || fail "frame rows: $out"
# Four levels under every frame would be thousands of documents: the count stops them before that.
if grep -q '^iframe nested=4 ' <<<"$out"; then fail "frames multiplied to the nesting limit: $out"; fi
echo ok
