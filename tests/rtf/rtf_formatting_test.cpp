/*
 * Checks how formatting words become CSS, and how colour, charset and language numbers are looked
 * up. Two helpers wrap the words under test in a small document: one cuts the style of the first
 * span out of the HTML, the other reads the first paragraph's style from the parser after Parse.
 * The charset and language tests check the listed rows and then scan a range of numbers to show
 * that the rest give the fallback.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rtf/rtf_code_pages.h"
#include "rtf/rtf_test_helpers.h"

namespace ht {
namespace {

using namespace rtf_test;

// The CSS text of a run after the words, in a document with colours 1 red, 2 "auto" (0) and 3 blue.
std::string SpanOf(const std::u16string& Words) {
  // The space added after the words ends the last control word and is not text; the x gives the
  // formatting a run to appear on.
  TRTFParser parser(u"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;;\\red0\\green0\\blue255;}" +
                    Words + u" x}");
  parser.Parse();
  const std::string body = Utf16ToUtf8(parser.OutStream->AsString());
  const size_t at = body.find("<span style=\"");
  // An empty result therefore means either no span or a span with an empty style.
  if (at == std::string::npos) return "";
  // 13 is the length of the searched opening text. The style ends at the next double quote, which
  // works because font names are written in single quotes.
  return body.substr(at + 13, body.find('"', at + 13) - at - 13);
}

// The para CSS text of the first paragraph after the words.
std::string ParaOf(const std::u16string& Words) {
  TRTFParser parser(u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}" + Words + u" x\\par}");
  parser.Parse();
  return parser.ParaList.empty() ? "" : Utf16ToUtf8(parser.ParaList[0]->Style->Para.AsString());
}

// One row for both word tables. Css is the complete expected text, in the order the parser writes
// the properties, which need not be the order of the words: \sb240\sa120 gives the bottom margin
// first.
struct WordCase {
  const char16_t* Words;
  std::string Css;
};

TEST(RTFFormatting, CharacterWords) {
  const WordCase cases[] = {
      {u"\\b", "font-weight:bold;"},
      {u"\\b1", "font-weight:bold;"},
      {u"\\b\\b0", ""},
      {u"\\caps", "text-transform:uppercase;"},
      {u"\\i", "font-style:italic;"},
      {u"\\ul", "text-decoration:underline;"},
      {u"\\ul\\ul0", ""},
      {u"\\strike\\ul", "text-decoration:underline;"},
      {u"\\ul\\ulnone", ""},
      {u"\\embo", "text-shadow:-1px -1px white;"},
      {u"\\cf1", "color:#ff0000;"},
      {u"\\cf3", "color:#0000ff;"},
      {u"\\cf1\\cf0", ""},
      {u"\\cf1\\cf2", "color:#ff0000;"},  // an "auto" entry changes nothing
      {u"\\cf1\\cf5", "color:#ff0000;"},
      {u"\\highlight1", "background-color:#ff0000;"},
      {u"\\highlight1\\highlight9", ""},
      {u"\\dn6", "position:relative;top:3pt;;"},
      {u"\\up5", "position:relative;top:-2.5pt;;"},
      {u"\\fs21", "font-size:10pt;"},
      {u"\\fs24", "font-size:12pt;"},
      {u"\\f0", "font-family:'Arial';"},
      {u"\\f0\\f7", "font-family:'Arial';"},
      {u"\\rtlch", "direction:rtl;"},
  };
  for (const WordCase& c : cases) EXPECT_EQ(SpanOf(c.Words), c.Css) << Utf16ToUtf8(c.Words);
}

// Left indents come out in pixels and first-line indents in points: 720 / 15 = 48px, -360 / 20 =
// -18pt. For \sl, 240 is a single line, so 360 gives 150%; the sign is ignored, and 120 is raised
// to 100%. \cbpat0 removes the background, whereas \clcfpat0 takes entry 0 of the colour table,
// which is black.
TEST(RTFFormatting, ParagraphWords) {
  const WordCase cases[] = {
      {u"\\fi-360\\li720", "margin-left:48px;text-indent:-18pt;"},
      {u"\\sb240\\sa120", "margin-bottom:8px;margin-top:16px;"},
      {u"\\sl360", "line-height:150%;"},
      {u"\\sl-360", "line-height:150%;"},
      {u"\\sl120", "line-height:100%;"},
      {u"\\sl0", "line-height:normal;"},
      {u"\\sl240", "line-height:normal;"},
      {u"\\sl1000", "line-height:normal;"},
      {u"\\sl2147483647", "line-height:89478485%;"},
      {u"\\ql", "text-align:left;"},
      {u"\\qc", "text-align:center;"},
      {u"\\qr", "text-align:right;"},
      {u"\\qj", "text-align:justify;"},
      {u"\\cbpat1", "background-color:#ff0000;"},
      {u"\\cbpat1\\cbpat0", ""},
      {u"\\cbpat1\\cbpat4", "background-color:#ff0000;"},
      {u"\\clcbpat1", "background-color:#ff0000;"},
      {u"\\clcfpat0", "background-color:#000000;"},
      {u"\\trqc", ""},
  };
  for (const WordCase& c : cases) EXPECT_EQ(ParaOf(c.Words), c.Css) << Utf16ToUtf8(c.Words);
}

// A side word such as \brdrb selects the side that the following border words change. The arrays
// run top, right, bottom, left, as in CSS.
TEST(RTFFormatting, BordersTakeSideWidthAndColour) {
  TRTFParser parser(u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard\\brdrb\\brdrs\\brdrw30\\brdrcf1 "
                    u"\\brdrl\\brdrdot\\brdrt\\brdrdb\\brdrr\\brdrs\\brdrnone x\\par}");
  parser.Parse();
  const TRTFBorder& b = parser.ParaList[0]->Style->Border;
  // \brdrw is in twips: 30 / 15 = 2 pixels.
  EXPECT_EQ(b.BorderWidth[2], 2);
  // The top byte is an opaque alpha, unlike the entries of ColorTable, which have none.
  EXPECT_EQ(b.BorderColor[2], 0xFFFF0000u);
  // No \brdrw was given for this side, so it gets 1; the double line on top gets 2 in the same
  // way.
  EXPECT_EQ(b.BorderWidth[3], 1);
  EXPECT_EQ(b.BorderStyle[3], u"dotted");
  EXPECT_EQ(b.BorderWidth[0], 2);
  // \brdrnone takes back the \brdrs before it.
  EXPECT_EQ(b.BorderWidth[1], 0);
  EXPECT_EQ(Paras(u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard\\brdrb\\brdrs\\brdrw30\\brdrcf1 x\\par}"),
            "<div style=\"border-bottom:solid #ff0000 2px;;\">" + P("", "x"))
      << "a wrapper open at the end stays open";
}

TEST(RTFFormatting, SubscriptRemembersTheSizeForNosupersub) {
  // The lowered run carries no font size, and \nosupersub brings back the 10pt set by \fs20.
  EXPECT_EQ(Paras(u"{\\rtf1\\fs20 a\\sub b\\nosupersub c}"),
            P("", "<span style=\"font-size:10pt;\">a</span><sub>b</sub><span style=\"font-size:10pt;\">c</span>"));
  // With no size set beforehand there is nothing to bring back, so c gets no span.
  EXPECT_EQ(Paras(u"{\\rtf1 a\\super b\\nosupersub c}"), P("", "a<sup>b</sup>c"));
}

TEST(RTFFormatting, ColorTableEntries) {
  TRTFParser parser(u"{\\rtf1{\\colortbl;\\red255\\green128\\blue1;\\blue7;\\red65537\\green0\\blue0;}}");
  parser.Parse();
  // Entries are 0xRRGGBB. The leading semicolon makes entry 0. An entry that sets only \blue7
  // keeps red and green from the one before, giving 0xFF8007. Components are cut to their low
  // byte: 65537 is 0x10001, so red is 1.
  EXPECT_EQ(parser.ColorTable, (std::vector<Cardinal>{0, 0xFF8001, 0xFF8007, 0x010000}));
  TRTFParser noAuto(u"{\\rtf1{\\colortbl\\red1\\green2\\blue3;}}");
  noAuto.Parse();
  // Without a leading semicolon the first colour itself takes index 0.
  EXPECT_EQ(noAuto.ColorTable, (std::vector<Cardinal>{0x010203}));
}

TEST(RTFFormatting, CharsetTableInFull) {
  const std::pair<Integer, Integer> rows[] = {
      {0, 1252},    {1, 0},       {2, 2},       {77, 10000},  {78, 10001},  {79, 10003}, {80, 10008}, {81, 10002},
      {83, 10005},  {84, 10004},  {85, 10006},  {86, 10081},  {87, 10021},  {88, 10029}, {89, 10007}, {128, 932},
      {129, 949},   {130, 1361},  {134, 936},   {136, 950},   {161, 1253},  {162, 1254}, {163, 1258}, {177, 1255},
      {178, 1256},  {186, 1257},  {204, 1251},  {222, 874},   {238, 1250},  {254, 437},  {255, 850}};
  std::set<Integer> listed;
  for (auto [charset, cp] : rows) {
    EXPECT_EQ(CharsetToCodePage(charset), cp) << charset;
    listed.insert(charset);
  }
  // The scan goes past both ends of a byte. Charset 1 is a listed row that also gives 0, so 0
  // alone does not tell an unknown charset.
  for (Integer c = -2; c < 300; ++c)
    if (!listed.count(c)) EXPECT_EQ(CharsetToCodePage(c), 0) << c;
}

TEST(RTFFormatting, LanguageTableInFull) {
  // The rows by the code page they give.
  const std::pair<Integer, std::vector<Integer>> groups[] = {
      {1250, {1052, 1050, 1029, 1038, 1045, 1048, 2074, 1051, 1060}},
      {1251, {2092, 1059, 1026, 1071, 1087, 1088, 1104, 1049, 3098, 1092, 1058, 2115}},
      {1252, {1078,  1069,  1027,  1030,  2067,  1043,  3081,  10249, 4105,  9225,  2057,  16393, 6153,  8201,
              5129,  13321, 7177,  11273, 1033,  12297, 1080,  1035,  2060,  3084,  1036,  5132,  6156,  4108,
              1110,  3079,  1031,  5127,  4103,  2055,  1039,  1057,  1040,  2064,  2110,  1086,  1044,  2068,
              1046,  2070,  11274, 16394, 13322, 9226,  5130,  7178,  12298, 17418, 4106,  18442, 2058,  19466,
              6154,  15370, 10250, 20490, 1034,  14346, 8202,  1089,  2077,  1053}},
      {1253, {1032}},
      {1254, {1068, 1055, 1091}},
      {1255, {1037}},
      {1257, {1061, 1062, 1063}},
      {1258, {1066}},
      {1256, {5121, 15361, 3073, 2049, 11265, 13313, 12289, 4097, 6145, 8193, 16385, 1025, 10241, 7169, 14337, 9217,
              1065, 1056}},
      {932, {1041}},
      {949, {1042}},
      {950, {1028}},
      {20936, {2052}},
  };
  std::set<Integer> listed;
  size_t rows = 0;
  for (const auto& [cp, langs] : groups)
    for (Integer lang : langs) {
      // 7 is the fallback for a language without a row. No row expects 7, so a missing one shows
      // up as a failure.
      EXPECT_EQ(LangToCodePage(lang, 7), cp) << lang;
      listed.insert(lang);
      ++rows;
    }
  // The rows whose code page is the identifier in hexadecimal read as a decimal number.
  for (Integer lang : {1047, 1064, 1072, 1073, 1074, 1075, 1076, 1077, 1079, 1081, 1090, 1093, 1094, 1095,
                       1096, 1097, 1105, 1106, 1107, 1108, 1109, 1111, 1112, 1113, 1120, 1121, 1122, 1124,
                       1125, 1126, 1136, 1140, 1142, 1143, 1153, 2072, 2073, 2117, 2128, 4100, 5124}) {
    char hex[16];
    // For example, 1047 is 0x417 and its code page is 417. The identifiers in this list have no
    // hexadecimal digit above 9; std::stoi would stop at a letter.
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(lang));
    EXPECT_EQ(LangToCodePage(lang, 7), std::stoi(hex)) << lang;
    listed.insert(lang);
    ++rows;
  }
  // 118 rows from the groups and 41 from the list above. The table reports its own length below,
  // so a row added there without being added here fails the test.
  EXPECT_EQ(rows, 159u);
  Integer count = 0;
  RTFLangRows(count);
  EXPECT_EQ(count, 159);
  // ASSERT stops at the first wrong number instead of reporting thousands. The limit lies above
  // the highest listed identifier, 20490.
  for (Integer lang = 0; lang < 25000; ++lang)
    if (!listed.count(lang)) ASSERT_EQ(LangToCodePage(lang, 7), 7) << lang;
}

TEST(RTFFormatting, LanguageAndCharsetChooseTheCodePage) {
  TRTFParser parser(u"{\\rtf1\\lang1049 a\\lang9999 b{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset2 S;}}}");
  parser.Parse();
  EXPECT_EQ(parser.FindFont(u"0")->Codepage, 1251);
  // \lang1049 also leads to 1251, so this font is the one that shows the charset deciding over the
  // language.
  EXPECT_EQ(parser.FindFont(u"1")->Codepage, 2);
  TRTFParser lang(u"\\lang1049 a");
  lang.Parse();
  EXPECT_EQ(lang.GetCodePage(), 1251);
  // 9999 has no row, so the code page set by \ansicpg stays.
  TRTFParser keep(u"\\ansicpg1250\\lang9999 a");
  keep.Parse();
  EXPECT_EQ(keep.GetCodePage(), 1250);
}

}  // namespace
}  // namespace ht
