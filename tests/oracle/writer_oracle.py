#!/usr/bin/env python3
"""Independent readers of what the engine writes.

The round-trip tests hand this script a file of cases, one JSON object per line, each holding a generated hostile
document, the engine's own reading of it and what the engine wrote back. Readers that share no code with the engine
read the written text, and the script checks that they see exactly what the engine read: no element, attribute,
comment, rule or declaration more or less, and the same text in every place.

    writer_oracle.py html CASES   Python's html.parser
    writer_oracle.py xml CASES    xml.dom.minidom, and xmllint over every written document
    writer_oracle.py css CASES    tinycss2
    writer_oracle.py members CASES  tinycss2: each longhand a shorthand gave is whole values of the declaration

Exit status: 0 when every case agrees, 1 on the first disagreement (printed), 77 when a reader is not installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def fail(kind, case, detail):
    print("%s oracle disagrees: %s" % (kind, detail))
    for key, value in case.items():
        print("  %s: %r" % (key, value))
    sys.exit(1)


# ---- HTML ----------------------------------------------------------------------------------------------------

FOREIGN = ("svg", "math")
INTEGRATION = ("foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml")


def merge(events):
    """Neighbouring text events count as one; empty texts count as none."""
    out = []
    for ev in events:
        if ev[0] == "text":
            if not ev[1]:
                continue
            if out and out[-1][0] == "text":
                out[-1] = ("text", out[-1][1] + ev[1])
                continue
        out.append(ev)
    return out


def comment_as_written(text):
    """A comment's text as written: a blank in front of a leading ">" or "->", and between the dashes of every "--"
    that would end the comment ("-->", "--!>")."""
    text = re.sub(r"-(?=-!?>)", "- ", text)
    return " " + text if text.startswith((">", "->")) else text


def engine_events(tree):
    """The engine's tree (lines of [depth, kind, tag, attributes, content]) as the events a tokenizer reports."""
    events, stack = [], []
    for depth, kind, tag, attrs, content in tree:
        del stack[depth:]
        foreign = False
        for t in stack:
            if t in FOREIGN:
                foreign = True
            elif t in INTEGRATION:
                foreign = False
        if kind == "element":
            events.append(("start", tag, tuple(sorted((n, v) for n, v in attrs))))
            stack.append(tag)
        elif kind == "raw":
            events.append(("start", tag, tuple(sorted((n, v) for n, v in attrs))))
            events.append(("text", content))
            stack.append(tag)
        elif kind == "comment":
            events.append(("comment", content))
        elif kind == "instruction":
            events.append(("pi", content))
        elif kind == "cdata" and foreign:
            events.append(("cdata", content))
        elif kind == "cdata":
            # Outside svg and math a CDATA section shows nothing: it is written as a comment, which shows nothing
            # either, with a blank that keeps any comment end inside from ending it.
            events.append(("comment", comment_as_written(content)))
        else:
            # Written as text, a NUL goes out as "&#0;", which reads as U+FFFD.
            events.append(("text", content.replace("\0", "\ufffd")))
    return merge(events)


def html_events(text):
    from html.parser import HTMLParser

    events = []

    class Reader(HTMLParser):
        # Comments as HTML reads them today: they end at "-->" or "--!>", and "<!-->" and "<!--->" are empty (older
        # Pythons also end them at "--" with blanks before the ">", which no browser does).
        def parse_comment(self, i, report=1):
            rawdata = self.rawdata
            if rawdata[i:i + 4] != "<!--":
                return super().parse_comment(i, report)
            for empty in ("<!-->", "<!--->"):
                if rawdata.startswith(empty, i):
                    if report:
                        self.handle_comment("")
                    return i + len(empty)
            m = re.compile(r"--!?>").search(rawdata, i + 4)
            if not m:
                return -1
            if report:
                self.handle_comment(rawdata[i + 4:m.start()])
            return m.end()

        def handle_starttag(self, tag, attrs):
            events.append(("start", tag, tuple(sorted((n, n if v is None else v) for n, v in attrs))))

        def handle_startendtag(self, tag, attrs):
            self.handle_starttag(tag, attrs)

        def handle_data(self, data):
            events.append(("text", data))

        def handle_comment(self, data):
            events.append(("comment", data))

        def handle_pi(self, data):
            events.append(("pi", data[:-1] if data.endswith("?") else data))

        def unknown_decl(self, data):
            events.append(("cdata", data[6:]) if data.startswith("CDATA[") else ("decl", data))

        def handle_decl(self, decl):
            events.append(("decl", decl))

    reader = Reader(convert_charrefs=True)
    reader.feed(text)
    reader.close()
    return merge(events)


# A tag name as every HTML reader knows one. The engine also opens elements at "<" and a letter beyond ASCII (or
# "-", ".", ":" or "_"); other readers keep such text as text, which is no text turning into markup, so those
# documents are left to the engine's own round trip.
TAG_NAME = re.compile(r"[a-zA-Z][^\t\n\r\f />\x00]*\Z")


def check_html(cases):
    checked = 0
    for case in cases:
        if any(kind in ("element", "raw") and not TAG_NAME.match(tag) for _, kind, tag, _, _ in case["tree"]):
            continue
        checked += 1
        mine = engine_events(case["tree"])
        theirs = html_events(case["written"])
        if mine != theirs:
            first = next((i for i, (a, b) in enumerate(zip(mine, theirs)) if a != b), min(len(mine), len(theirs)))
            fail("html", case, "event %d: engine %r, html.parser %r" % (
                first, mine[first:first + 3], theirs[first:first + 3]))
    if checked < len(cases) * 3 // 4:
        print("html: only %d of %d cases have tag names every reader knows" % (checked, len(cases)))
        sys.exit(1)
    print("html: %d cases with such tag names only, checked" % checked)


# ---- XML -----------------------------------------------------------------------------------------------------

def xml_chars(s):
    """What XML can carry: forbidden characters, lone surrogates and the noncharacters become U+FFFD."""
    out = []
    for ch in s:
        c = ord(ch)
        if (c < 0x20 and c not in (9, 10, 13)) or 0xD800 <= c <= 0xDFFF or c in (0xFFFE, 0xFFFF):
            out.append("\ufffd")
        else:
            out.append(ch)
    return "".join(out)


def scalar_text(v):
    if v is True:
        return "true"
    if v is False:
        return "false"
    if v is None:
        return "null"
    if isinstance(v, str):
        return v
    return v.text  # a number as written


class Number:
    def __init__(self, text):
        self.text = text


def expected_element(tag, value):
    """The element the JSON value becomes: (tag, {attribute: value}, [children], text)."""
    attrs, children, text = {}, [], ""
    if isinstance(value, list):
        for item in value:
            if isinstance(item, list):
                children.append(expected_element("array", item))
            elif isinstance(item, tuple):
                children.append(expected_element("object", item))
            else:
                children.append(("value", {}, [], xml_chars(scalar_text(item))))
    elif isinstance(value, tuple):  # an object: its members in order
        for name, item in value:
            if isinstance(item, (list, tuple)):
                parts = name.split("/")
                node = expected_element(parts[-1], item)
                for part in reversed(parts[:-1]):
                    node = (part, {}, [node], "")
                children.append(node)
            else:
                attrs[name] = xml_chars(scalar_text(item))
    return (tag, attrs, children, text)


def decode_name(name):
    if name == "_":
        return ""
    return re.sub(r"_x([0-9A-F]{4})_", lambda m: chr(int(m.group(1), 16)), name)


def minidom_element(node):
    attrs = {decode_name(k): v for k, v in node.attributes.items()}
    children, text = [], ""
    for child in node.childNodes:
        if child.nodeType == child.ELEMENT_NODE:
            children.append(minidom_element(child))
        elif child.nodeType in (child.TEXT_NODE, child.CDATA_SECTION_NODE):
            text += child.data
    tag = decode_name(node.tagName)
    if tag in ("object", "array") and not attrs and not children:
        text = ""
    return (tag, attrs, children, text if not children else "")


def normalise(element):
    tag, attrs, children, text = element
    # Python joins a surrogate pair into one character; compare code points alike on both sides.
    fix = lambda s: s.encode("utf-16", "surrogatepass").decode("utf-16", "replace")
    return (fix(tag), {fix(k): fix(v) for k, v in attrs.items()}, [normalise(c) for c in children], fix(text))


def check_xml(cases):
    from xml.dom import minidom

    files = []
    tmp = tempfile.mkdtemp(prefix="writer_oracle_")
    try:
        for n, case in enumerate(cases):
            value = json.loads(case["json"], object_pairs_hook=tuple, parse_float=Number, parse_int=Number)
            expected = normalise(expected_element("object", value))
            for key in ("compact", "formatted"):
                written = case[key]
                path = os.path.join(tmp, "%d_%s.xml" % (n, key))
                with open(path, "w", encoding="utf-8", errors="surrogatepass") as f:
                    f.write(written)
                files.append(path)
                doc = minidom.parseString(written.encode("utf-8", "surrogatepass"))
                seen = normalise(minidom_element(doc.documentElement))
                if seen != expected:
                    fail("xml", case, "%s: minidom reads %r, the JSON says %r" % (key, seen, expected))
        if shutil.which("xmllint") is None:
            print("xmllint not available: only minidom read the documents")
        else:
            for start in range(0, len(files), 200):
                run = subprocess.run(["xmllint", "--noout"] + files[start:start + 200], capture_output=True, text=True)
                if run.returncode != 0:
                    print(run.stderr[:4000])
                    sys.exit(1)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


# ---- CSS -----------------------------------------------------------------------------------------------------

def css_rules(nodes, tinycss2, out, case):
    for node in nodes:
        if node.type in ("whitespace", "comment"):
            continue
        if node.type == "error":
            fail("css", case, "tinycss2 reports %s" % node.message)
        if node.type == "qualified-rule":
            out.append(declarations(node.content, tinycss2, case))
        elif node.type == "at-rule":
            name = node.lower_at_keyword
            if name in ("media", "keyframes") and node.content is not None:
                css_rules(tinycss2.parse_rule_list(node.content), tinycss2, out, case)
            elif name in ("font-face", "page"):
                out.append(declarations(node.content or [], tinycss2, case))
            elif name in ("charset", "import"):
                out.append(("@" + name,))
            else:
                fail("css", case, "an at-rule the engine never wrote: @%s" % name)


def declarations(content, tinycss2, case):
    names = []
    for d in tinycss2.parse_declaration_list(content, skip_comments=True, skip_whitespace=True):
        if d.type == "error":
            fail("css", case, "tinycss2 reports %s in a declaration list" % d.message)
        if d.type == "declaration":
            # A stray ")" or "]" is only an invalid value; a string or address cut short would be text escaping.
            for token in d.value:
                if token.type == "error" and token.kind in ("bad-string", "bad-url"):
                    fail("css", case, "tinycss2 reports %s in %s" % (token.message, d.name))
            names.append(d.name)
    return tuple(names)


def check_css(cases):
    try:
        import tinycss2
    except ImportError:
        print("tinycss2 not available")
        sys.exit(77)
    for case in cases:
        if case.get("inline"):
            seen = declarations(tinycss2.parse_component_value_list(case["written"]), tinycss2, case)
            if list(seen) != case["names"]:
                fail("css", case, "tinycss2 reads %r, the engine read %r" % (seen, case["names"]))
            continue
        seen = []
        css_rules(tinycss2.parse_stylesheet(case["written"]), tinycss2, seen, case)
        mine = [tuple(r) for r in case["rules"]]
        if seen != mine:
            fail("css", case, "tinycss2 reads %r, the engine read %r" % (seen, mine))


def check_members(cases):
    """Each case holds a shorthand's value and the longhands the engine split it into, as written. A longhand is one
    or more whole component values of the declaration, neighbours in it: no function or block is cut in two."""
    try:
        import tinycss2
    except ImportError:
        print("tinycss2 not available")
        sys.exit(77)
    def values(text):
        # Each value as tinycss2 writes it (one kind of quote), without blanks.
        return tuple(re.sub(r"\s+", "", tinycss2.serialize([node]))
                     for node in tinycss2.parse_component_value_list(text) if node.type not in ("whitespace", "comment"))

    for case in cases:
        parts = values(case["value"])
        runs = {parts[i:j] for i in range(len(parts)) for j in range(i + 1, len(parts) + 1)}
        for name, text in case["members"]:
            if values(text) not in runs:
                fail("members", case, "%s is %r, which is no run of whole values of %r" % (name, text, parts))


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8", errors="surrogatepass") as f:
        cases = [json.loads(line) for line in f if line.strip()]
    {"html": check_html, "xml": check_xml, "css": check_css, "members": check_members}[kind](cases)
    print("%s: %d cases agree" % (kind, len(cases)))


if __name__ == "__main__":
    main()
