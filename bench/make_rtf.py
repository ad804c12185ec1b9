#!/usr/bin/env python3
"""Writes a word-processor-like RTF document of about SIZE bytes (default 1 MB) to stdout, shaped like what Word and
LibreOffice write: a font table with alternative names, a colour table, a style sheet, document information, then
paragraphs under \\pard\\plain with style, language and revision words, runs of bold, italic, coloured and sized text,
byte escapes of accented letters, \\u escapes of Cyrillic and CJK text with their fallbacks, tabs and line breaks.
The text is made from a fixed seed, so every run writes the same bytes. With --structure the document also has
bulleted and numbered lists (a list table, overrides, nested levels), tables of three cells with a merged column, and
a picture every fifty paragraphs.

  python3 bench/make_rtf.py [SIZE] [--structure] > doc.rtf"""
import random
import sys

args = [a for a in sys.argv[1:] if a != "--structure"]
structure = "--structure" in sys.argv[1:]
size = int(args[0]) if args else 1 << 20
rnd = random.Random(20240501)
words = ("the of and to in report quarterly results growth market customer product service team project "
         "delivery schedule budget review meeting analysis strategy quality support system data").split()
accented = ["caf\\'e9", "na\\'efve", "r\\'e9sum\\'e9", "\\'fcber", "se\\'f1or", "fa\\'e7ade"]
cyrillic = "\u041e\u0442\u0447\u0451\u0442 \u043e \u0440\u0430\u0431\u043e\u0442\u0435"
cjk = "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0"


def uescape(text):
    return "".join("\\u%d?" % (ord(c) if ord(c) < 32768 else ord(c) - 65536) if ord(c) > 127 else c for c in text)


head = (r"{\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1033{\fonttbl{\f0\fswiss\fprq2\fcharset0 Calibri;}"
        r"{\f1\froman\fprq2\fcharset0 Liberation Serif{\*\falt Times New Roman};}{\f2\fmodern\fcharset0 Courier New;}"
        r"{\f3\fnil\fcharset204 Arial Cyr;}{\f4\fnil\fcharset128 MS Mincho;}}" "\n"
        r"{\colortbl ;\red255\green0\blue0;\red0\green112\blue192;\red0\green176\blue80;\red127\green127\blue127;}" "\n"
        r"{\stylesheet{\s0\snext0\sa160\sl259\slmult1\f0\fs22\lang1033 Normal;}"
        r"{\s1\sbasedon0\snext0\keepn\sb240\sa60\b\f0\fs32 heading 1;}{\s2\sbasedon0\snext0\sb120\sa60\b\i\fs26 heading 2;}"
        r"{\*\cs10\additive Default Paragraph Font;}}" "\n"
        r"{\*\generator Riched20 10.0.19041}{\info{\title Report}{\author Someone}{\creatim\yr2024\mo5\dy1}}" "\n"
        r"\viewkind4\uc1\margl1440\margr1440\margt1440\margb1440" "\n")
if structure:
    head += (r"{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23\leveljc0{\leveltext\'01\u8226 ?;}"
             r"{\levelnumbers;}\fi-360\li720}{\listlevel\levelnfc0{\leveltext\'02\'01.;}{\levelnumbers\'01;}"
             r"\fi-360\li1440}\listid11}{\list\listtemplateid2{\listlevel\levelnfc0{\leveltext\'02\'00.;}"
             r"{\levelnumbers\'01;}\fi-360\li720}\listid12}}" "\n"
             r"{\*\listoverridetable{\listoverride\listid11\listoverridecount0\ls1}"
             r"{\listoverride\listid12\listoverridecount0\ls2}}" "\n")
picture = "".join("%02x" % rnd.randrange(256) for _ in range(600))
out = [head]
total = len(head)
n = 0
while total < size:
    n += 1
    if structure and n % 50 == 10:
        para = (r"\pard\plain\s0\qc{\*\shppict{\pict\pngblip\picw40\pich30\picwgoal600\pichgoal450 %s}}"
                r"{\nonshppict{\pict\wmetafile8 00}}\par" "\n" % picture)
    elif structure and n % 25 == 5:
        items = []
        for i in range(rnd.randrange(3, 8)):
            level = rnd.randrange(2) if i else 0
            items.append(r"{\listtext\f0 %s\tab}\pard\plain\ls%d\ilvl%d\fi-360\li%d %s\par" % (
                "1." if level else "\'95", 1 if n % 2 else 2, level, 720 * (level + 1),
                " ".join(rnd.choice(words) for _ in range(rnd.randrange(3, 10)))))
        para = "\n".join(items) + "\n"
    elif structure and n % 25 == 15:
        rows = []
        for r in range(rnd.randrange(2, 6)):
            merge = r"\clvmrg" if r else r"\clvmgf"
            cells = "".join(r"\pard\intbl %s\cell " % " ".join(rnd.choice(words) for _ in range(3)) for _ in range(3))
            rows.append(r"\trowd\trgaph108\trleft-108\clbrdrt\brdrs\brdrw10 %s\cellx3000\clbrdrt\brdrs\cellx6000"
                        r"\clcbpat4\cellx9000 %s\row" % (merge, cells))
        para = "\n".join(rows) + "\n\\pard\n"
    elif n % 25 == 1:
        para = (r"\pard\plain\s1\sb240\sa60\keepn\f0\fs32\b\cf2\lang1033\insrsid%d Section %d %s\par" "\n"
                % (rnd.randrange(10 ** 6), n // 25 + 1, rnd.choice(words).title()))
    else:
        runs = []
        for _ in range(rnd.randrange(4, 9)):
            k = rnd.randrange(10)
            text = " ".join(rnd.choice(words) for _ in range(rnd.randrange(3, 12)))
            if k == 0:
                runs.append(r"{\b %s}" % text)
            elif k == 1:
                runs.append(r"{\i\cf1 %s}" % text)
            elif k == 2:
                runs.append(r"{\ul\fs24 %s} %s" % (text, rnd.choice(accented)))
            elif k == 3:
                runs.append(r"{\f3\lang1049 %s}" % uescape(cyrillic))
            elif k == 4:
                runs.append(r"{\f4\lang1041\uc2 %s}" % "".join("\\u%d\\'82\\'a0" % ord(c) for c in cjk))
            elif k == 5:
                runs.append(r"%s\tab %s" % (text, rnd.choice(words)))
            elif k == 6:
                runs.append(r"{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid%d %s}" % (rnd.randrange(10 ** 6), text))
            else:
                runs.append(text + " " + rnd.choice(accented))
        para = (r"\pard\plain\s0\sa160\sl259\slmult1\qj\f0\fs22\lang1033 %s\par" "\n" % " ".join(runs))
    out.append(para)
    total += len(para)
out.append("}\n")
sys.stdout.write("".join(out))
