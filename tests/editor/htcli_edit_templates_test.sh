#!/usr/bin/env bash
# htcli edit's templates from the shell: the variable and function menus, a variable inserted and a field wrapped in
# functions (one undo step each), the labels in the three modes, what is saved (read back by xmllint when present),
# the functions' results ("charstorects" read back by Python's HTML parser: text never becomes markup), a function
# registered under another name, and "include" kept inside the allowed folders.
# Usage: htcli_edit_templates_test.sh HTCLI   (needs a display)
set -euo pipefail
htcli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
edit() { "$htcli" edit "$@" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "htcli edit $*"; }; }

cat >"$tmp/vars.xml" <<'XML'
<vars>
  <customer caption="Customer"><name caption="Name" sample="A1"/><city caption="City"/></customer>
  <client caption="Client"><name caption="Name"/></client>
</vars>
XML
printf '<p id="p">Dear <xtemplate id="f">{{#upper}}{{customer.name}}{{/upper}}</xtemplate>, hello</p>' >"$tmp/doc.html"

out=$(edit "$tmp/doc.html" --vars "$tmp/vars.xml" menu? fnmenu?)
expected='menu 0 "Customer" click=0
menu 1 "Name" click=1
menu 1 "City" click=1
menu 0 "Client" click=0
menu 1 "Name" click=1'
[[ "$(grep '^menu ' <<<"$out")" == "$expected" ]] || fail "menu: $out"
[[ "$(grep -c '^fnmenu ' <<<"$out")" == 10 ]] || fail "ten functions: $out"
for f in upper lower trim include charstorects padleft date formatmoney formatdate eq; do
  grep -qxF "fnmenu \"$f\"" <<<"$out" || fail "function $f: $out"
done

# Labels in each mode; a field of no variable shows its text.
out=$(edit "$tmp/doc.html" --vars "$tmp/vars.xml" label?:f mode:caption label?:f mode:value label?:f)
[[ "$(grep '^label ' <<<"$out")" == 'label "upper(customer.name)"
label "upper(Customer.Name)"
label "upper(A1)"' ]] || fail "labels: $out"

# A variable in text, then two functions around it: three undo steps; saved, the fields keep their text.
out=$(edit "$tmp/doc.html" --vars "$tmp/vars.xml" abs:3 var:client.name abs:6 fn:upper fn:trim mode:caption \
  "save:$tmp/out.html:utf8")
grep -qF '<xtemplate>{{#trim}}{{#upper}}{{client.name}}{{/upper}}{{/trim}}</xtemplate>' <<<"$out" || fail "fields: $out"
grep -qx 'undo: 3 redo: 0 modified: 0' <<<"$out" || fail "undo steps: $out"
grep -qF '{{#trim}}{{#upper}}{{client.name}}{{/upper}}{{/trim}}' "$tmp/out.html" || fail "saved field: $(cat "$tmp/out.html")"
grep -qF 'Client.Name' "$tmp/out.html" && fail "a label was saved: $(cat "$tmp/out.html")"
if command -v xmllint >/dev/null; then
  xmllint --html --noout "$tmp/out.html" 2>"$tmp/lint" || { cat "$tmp/lint" >&2; fail "xmllint reads the save"; }
fi
out=$(edit "$tmp/doc.html" --vars "$tmp/vars.xml" abs:3 var:client.name abs:6 fn:upper undo)
grep -qF '<xtemplate>{{client.name}}</xtemplate>' <<<"$out" || fail "function undone: $out"
# Inside a field a variable replaces the whole text, markers and all.
out=$(edit "$tmp/doc.html" --vars "$tmp/vars.xml" abs:7 var:customer.city)
grep -qF '<xtemplate id="f">{{customer.city}}</xtemplate>' <<<"$out" || fail "field replaced: $out"
grep -qx 'undo: 1 redo: 0 modified: 1' <<<"$out" || fail "replacing is an undo step: $out"

# The functions' results, by table: NAME:TEXT#expected line.
while IFS='#' read -r arg want; do
  out=$(edit "$tmp/doc.html" "tfn:$arg")
  grep -qxF "$want" <<<"$out" || fail "tfn:$arg gave $out"
done <<'TABLE'
eq:x=x:yes#tfn "yes"
eq:X=x:yes#tfn ""
eq:=x#tfn "=x"
trim:  a b  #tfn "a b"
padleft:4 ab#tfn "  ab"
padleft:70000 ab#error: '70000' is not a valid pad count (at most 65536)
formatmoney:1234567.891#tfn "1 234 567.89"
formatdate:05.03.2024 10:11|dd.mm.yyyy hh:nn#tfn "05.03.2024 10:11"
TABLE

# "charstorects" keeps every character text, one div each, a pair whole.
text="<b>&\"x'$(printf '\xf0\x9f\x98\x80')"
out=$(edit "$tmp/doc.html" "tfn:charstorects:$text")
line=$(grep '^tfn ' <<<"$out")
python3 - "$line" "$text" <<'PY' || fail "charstorects: $line"
import html.parser, json, sys
line, text = sys.argv[1], sys.argv[2]
markup = json.loads(line[len("tfn "):])
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.texts, self.depth = [], [], 0
    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, attrs))
        self.depth += 1
    def handle_endtag(self, tag):
        self.depth -= 1
    def handle_data(self, data):
        assert self.depth == 1, "text outside a div"
        self.texts.append(data)
p = P()
p.feed(markup)
p.close()
assert all(t == ("div", [("class", "charrect")]) for t in p.tags), p.tags
assert p.texts == list(text), (p.texts, list(text))
PY

# A name registered again replaces the function; registered under another name it is listed by that name.
out=$(edit "$tmp/doc.html" regfn:Upper:lower fnmenu? tfn:upper:AbC regfn:shout:upper fnmenu?)
grep -qxF 'fnmenu "Upper"' <<<"$out" || fail "Upper listed: $out"
grep -qxF 'fnmenu "upper"' <<<"$out" && fail "upper replaced: $out"
grep -qxF 'tfn "abc"' <<<"$out" || fail "Upper's function: $out"
[[ "$(grep -c '^fnmenu ' <<<"$out")" == 21 ]] || fail "ten, then eleven: $out"

# "include" reads inside the allowed folders only.
mkdir -p "$tmp/allowed"
printf 'caf\xc3\xa9' >"$tmp/allowed/part.html"
printf 'secret' >"$tmp/secret.txt"
ln -s "$tmp/secret.txt" "$tmp/allowed/link.txt"
out=$(edit "$tmp/doc.html" --allow "$tmp/allowed" tfn:include:part.html "tfn:include:$tmp/allowed/part.html" \
  "tfn:include:$tmp/secret.txt" tfn:include:../secret.txt tfn:include:link.txt tfn:include:/etc/passwd)
[[ "$(grep -c "^tfn \"caf$(printf '\xc3\xa9')\"$" <<<"$out")" == 2 ]] || fail "include inside: $out"
[[ "$(grep -c '^error: Cannot open file' <<<"$out")" == 4 ]] || fail "include outside: $out"
grep -q secret <<<"$(grep '^tfn' <<<"$out")" && fail "a file outside was read: $out"
exit 0
