#!/usr/bin/env python3
"""Writes tests/data/rtf/code_page_oracle.txt: bytes and the text Python's codecs decode them to, for the code pages
an RTF document's byte escapes name most (the Windows single-byte pages, Thai and the four CJK double-byte pages).
One line per sample: the Windows code page, the bytes in hexadecimal, the UTF-16 code units in hexadecimal. Only
bytes that decode strictly to one character are listed. Run from the repository root."""
import codecs

SINGLE = [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]
DOUBLE = [932, 936, 949, 950]


def units(text):
    return "".join("%04x" % u for u in memoryview(text.encode("utf-16-le")).cast("H"))


def sample(cp, data, out):
    try:
        text = codecs.decode(data, "cp%d" % cp, "strict")
    except UnicodeDecodeError:
        return
    if len(text) == 1:
        out.append("%d %s %s" % (cp, data.hex(), units(text)))


lines = []
for cp in SINGLE:
    for b in range(0x20, 0x100):
        sample(cp, bytes([b]), lines)
for cp in DOUBLE:
    for lead in range(0x81, 0xFF, 4):
        for trail in list(range(0x40, 0xFF, 6)) + [0xA1, 0xFE]:
            sample(cp, bytes([lead, trail]), lines)
with open("tests/data/rtf/code_page_oracle.txt", "w") as f:
    f.write("\n".join(lines) + "\n")
