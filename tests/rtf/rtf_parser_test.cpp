/*
 * Feeds small RTF documents to the converter and compares the HTML as whole strings. Most tests go
 * through the helpers Body, Paras and Style, each of which builds a TRTFParser, runs Parse and
 * then reads the body stream or the style text as UTF-8. Tables of input and expected output run
 * through ExpectParas, with P writing the paragraph element around the expected inner HTML. Two
 * tests call ExpandSpaces and TwipsToPixels directly, and the last one looks at the parser's state
 * after Parse, at ParaList and the Style that its paragraphs point to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/html_output.h"
#include "platform/rtl/streams.h"
#include "rtf/rtf_test_helpers.h"

namespace ht {
namespace {

using namespace rtf_test;

struct ConvertCase {
  const char16_t* Rtf;
  std::string Expected;  // the paragraphs
};

// EXPECT_EQ lets the remaining rows run after a mismatch, and the RTF source is printed because
// the line number is the same for every row.
void ExpectParas(const std::vector<ConvertCase>& cases) {
  for (const ConvertCase& c : cases) EXPECT_EQ(Paras(c.Rtf), c.Expected) << Utf16ToUtf8(c.Rtf);
}

TEST(RTFConverter, WritesTheBodyAndTheStyleText) {
  EXPECT_EQ(Body(u"{\\rtf1\\ansi hello}"),
            "<div class=\"part docbody\"><p class=\"MsoNormal\" style=\"\">hello</p></div>");
  // RTFtoHTML puts the style element in front of the body. The document sets no margins, so the
  // defaults of 96 and 120 pixels appear, and \deff0 selects Calibri for the docbody rule.
  EXPECT_EQ(Utf16ToUtf8(RTFtoHTML(u"{\\rtf1\\deff0{\\fonttbl{\\f0\\fswiss Calibri;}}x}")),
            "<style>\r\n@page {margin: 96px 120px 96px 120px;}.docbody {font-family: 'Calibri'}p.MsoNormal, "
            "li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\tmargin-bottom: 1.0pt; "
            "margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}\r\n</style>"
            "<div class=\"part docbody\"><p class=\"MsoNormal\" style=\"\">x</p></div>");
  // Empty input still gives the body div, with no paragraph in it.
  EXPECT_EQ(Body(u""), "<div class=\"part docbody\"></div>");
}

TEST(RTFConverter, StyleTextTakesMarginsAndTheDefaultFont) {
  // CSS order is top, right, bottom, left. At 15 twips to a pixel, 720 gives 48 and 1440 gives 96;
  // the 7 of \margt is under half a pixel but still becomes 1px, while 0 stays 0. The cut at 38
  // characters ends inside the p.MsoNormal selector, which shows that no docbody rule comes
  // between.
  EXPECT_EQ(Style(u"{\\rtf1\\margl1440\\margr720\\margt7\\margb0 x}").substr(0, 38),
            "@page {margin: 1px 48px 0px 96px;}p.Ms");
  // \deff1 selects by font number, not by place in the table, so B is taken although A comes
  // first.
  EXPECT_EQ(Style(u"{\\rtf1\\deff1{\\fonttbl{\\f0 A;}{\\f1 B;}}}").substr(0, 65),
            "@page {margin: 96px 120px 96px 120px;}.docbody {font-family: 'B'}");
  // Without a font of the default number there is no docbody rule.
  EXPECT_EQ(Style(u"{\\rtf1\\deff3{\\fonttbl{\\f0 A;}}}").substr(0, 40), "@page {margin: 96px 120px 96px 120px;}p.");
}

TEST(RTFConverter, RunsSpacesAndParagraphs) {
  ExpectParas({
      {u"{\\rtf1 {\\b bold} plain\\par}", P("", "<span style=\"font-weight:bold;\">bold</span> plain")},
      {u"{\\rtf1 a\\par\\par b}", P("", "a") + P("", "&nbsp;") + P("", "b")},
      {u"{\\rtf1 a   b}", P("", "a&nbsp;&nbsp; b")},
      {u"{\\rtf1 a    b  c}", P("", "a&nbsp; &nbsp; b&nbsp; c")},
      {u"{\\rtf1 x\\tab a   b}",
       P("", "x<span style=\"font-family: Arial\">&nbsp; &nbsp; </span>a   b")},
      {u"{\\rtf1 \\u8364?\\u-3913?}", P("", "&#8364;&#61623;")},
      {u"{\\rtf1 {\\*\\xyz x}y}", P("", "y")},
      {u"{\\rtf1 {\\xyz x}y}", P("", "xy")},
      {u"{\\rtf1 \\b a{}b}", P("", "<span style=\"font-weight:bold;\">ab</span>")},
      {u"{\\rtf1 abc\\\r\ndef}", P("", "abc<br/>def")},
      {u"{\\rtf1 a\\line b}", P("", "a<br/>b")},
      {u"{\\rtf1 \\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\objattph}",
       P("", "&#8226;&#8212;&#8211;&#8216;&#8217;&#8220;&#8221;<img src=\"_embedded\"/>")},
      {u"{\\rtf1 a\\~b}", P("", "a&nbsp;b")},
      {u"{\\rtf1 a\\b0\\~b}", P("", "a\u00a0b")},
      {u"{\\rtf1 <b>&amp;</b>}", P("", "&lt;b&gt;&amp;amp;&lt;/b&gt;")},
      {u"{\\rtf1 {\\deleted gone}kept}", P("", "kept")},
      {u"{\\rtf1 {\\info {\\title T}}{\\headerr H}{\\footerr F}{\\header h}body}", P("", "hbody")},
      {u"{\\rtf1 {\\*\\generator G;}a{\\pntext 1.\\tab}b}", P("", "ab")},
      {u"{\\rtf1 a{\\*\\fldinst x}b{\\fldrslt c}}", P("", "abc")},
      {u"{\\rtf1 x\\b0\\*\\unknownword y}z}", P("", "xz")},
      {u"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}", P("", "<a href=\"x\">link</a>")},
      {u"{\\rtf1 a\\fldinst dropped b}", P("", "a")},
      {u"{\\rtf1 {\\*\\htmltag84 <b a=\"1\">}x{\\*\\htmltag <br>\\tab}}", P("", "<b a=\"1\">x<br>\t")},
  });
}

TEST(RTFConverter, UnbalancedGroupsConvertWhatTheyHold) {
  // Closing braces with no open group are skipped, both before the document and after it. Groups
  // still open at the end are finished as if they had been closed, so the bold b is written with
  // its formatting.
  EXPECT_EQ(Paras(u"{\\rtf1 a\\par}}}"), Paras(u"{\\rtf1 a\\par}"));
  EXPECT_EQ(Paras(u"{\\rtf1 a\\par {\\b b"), P("", "a") + P("", "<span style=\"font-weight:bold;\">b</span>"));
  EXPECT_EQ(Paras(u"}}{\\rtf1 x}"), P("", "x"));
}

TEST(RTFConverter, SubscriptsAndSuperscriptsAreElements) {
  // The sub or sup element carries the run's style attribute itself, so no span is nested in it.
  // In the last row \fs20 counts half-points, so b gets 10pt.
  ExpectParas({
      {u"{\\rtf1 H{\\sub 2}O}", P("", "H<sub>2</sub>O")},
      {u"{\\rtf1 x{\\super\\b 2}}", P("", "x<sup style=\"font-weight:bold;\">2</sup>")},
      // What follows in the same group is level again.
      {u"{\\rtf1 {\\super a\\b b}}", P("", "<sup>a</sup><span style=\"font-weight:bold;\">b</span>")},
      {u"{\\rtf1 \\fs20 {\\sub a\\nosupersub b}}",
       P("", "<sub>a</sub><span style=\"font-size:10pt;\">b</span>")},
  });
}

TEST(RTFConverter, ACombiningAccentJoinsThePreviousPiece) {
  // Byte EC is the combining acute accent U+0301 in code page 1258. It must follow its base letter
  // without a tag between them, so it moves into the previous piece and its own italic is lost,
  // while an x after it keeps the italic. With no piece before it in the paragraph, or after a
  // line break, it stands alone.
  ExpectParas({
      {u"{\\rtf1\\ansicpg1258 {\\b e}{\\i \\'ec}}", P("", "<span style=\"font-weight:bold;\">e\u0301</span>")},
      {u"{\\rtf1\\ansicpg1258 e{\\i \\'ecx}}", P("", "e\u0301<span style=\"font-style:italic;\">x</span>")},
      {u"{\\rtf1\\ansicpg1258 {\\i \\'ec}}", P("", "\u0301")},
      {u"{\\rtf1\\ansicpg1258 a\\\r\n{\\i \\'ec}}", P("", "a<br/>\u0301")},
      {u"{\\rtf1\\ansicpg1258 {\\b x}\\par{\\i \\'ec}}",
       P("", "<span style=\"font-weight:bold;\">x</span>") + P("", "\u0301")},
  });
}

TEST(RTFConverter, UnicodeEscapesAndCodePages) {
  ExpectParas({
      {u"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", P("", "\u0410\u0431")},
      {u"{\\rtf1\\ansi\\ansicpg1251 {\\lang1032 \\'e1}\\'e1}", P("", "\u03b1\u0431")},
      {u"{\\rtf1 {\\fonttbl{\\f0\\fcharset204 X;}{\\f1\\fcharset2 Symbol;}}{\\f0 \\'c0}{\\f1 \\'61}}",
       P("", "<span style=\"font-family:'X';\">\u0410</span><span style=\"font-family:'Symbol';\">\u03b1</span>")},
      // \uc1 and \uc2 fallbacks.
      {u"{\\rtf1 \\u1055\\'cf x}", P("", "&#1055; x")},
      {u"{\\rtf1 \\uc2\\u1055\\'cf\\'d0x}", P("", "&#1055;x")},
      {u"{\\rtf1 {\\uc0\\u1055 a}\\u1056?}", P("", "&#1055;a&#1056;")},
  });
}

TEST(RTFConverter, StylesheetStylesApplyTheirParagraphFormatting) {
  const char16_t* doc =
      u"{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\sb240\\b\\brdrb\\brdrs Title;}{\\*\\cs2\\i Emph;}"
      u"{\\s1\\qr Second;}}\\pard\\s1 T\\par\\pard\\s9 N\\par}";
  // Style 1 is defined twice and the first definition holds, hence centred and not right-aligned.
  // \sb240 is 240 / 15 = 16 pixels. The style's \b does not reach the text T, and \s9, which has
  // no definition, adds nothing.
  EXPECT_EQ(Paras(doc), "<div style=\"border-bottom:solid #000000 1px;;\">" +
                            P("margin-top:16px;text-align:center;", "T") + "</div>" + P("", "N"));
}

TEST(RTFConverter, ParagraphResetTakesTheDefaultFontAndDropsBorders) {
  // \pard writes the default font into the paragraph's own style: the \deff font, or with no \deff
  // here the one marked \fhiminor, although f0 comes first. Neighbouring paragraphs with the same
  // border share one wrapper div; \pard or a different border closes it.
  ExpectParas({
      {u"{\\rtf1\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\qc a\\par\\pard b}",
       P("font-family:Times New Roman;text-align:center;", "a") + P("font-family:Times New Roman;", "b")},
      {u"{\\rtf1{\\fonttbl{\\f0 A;}{\\f5\\fhiminor B;}}\\pard x}", P("font-family:B;", "x")},
      {u"{\\rtf1\\pard\\brdrt\\brdrs a\\par b\\par\\pard c}",
       "<div style=\"border-top:solid #000000 1px;;\">" + P("", "a") + P("", "b") + "</div>" + P("", "c")},
      {u"{\\rtf1\\pard\\brdrb\\brdrs a\\par\\pard\\brdrt\\brdrs b\\par}",
       "<div style=\"border-bottom:solid #000000 1px;;\">" + P("", "a") + "</div>" +
           "<div style=\"border-top:solid #000000 1px;;\">" + P("", "b") + "</div>"},
  });
}

TEST(RTFConverter, BorderWrappersCloseInsideTheBodyAndStayOutOfLists) {
  // The last paragraph's wrapper ends before the body does.
  EXPECT_EQ(Body(u"{\\rtf1\\pard\\brdrt\\brdrs a\\par}"),
            "<div class=\"part docbody\"><div style=\"border-top:solid #000000 1px;;\">" + P("", "a") + "</div></div>");
  // A list item carries its border itself: a wrapper between a list and its items ended the list, and the body,
  // where it closed.
  const std::u16string lists =
      u"{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  // \ls1 leads through the override table to list 1, whose level has number format 23, a bullet,
  // hence the ul. The wrapper around x must close before the list opens, and the item's border
  // goes into the li's own style.
  EXPECT_EQ(Paras(lists + u"\\pard\\brdrb\\brdrs x\\par\\pard\\ls1\\brdrt\\brdrs a\\par\\pard c\\par}"),
            "<div style=\"border-bottom:solid #000000 1px;;\">" + P("", "x") + "</div>" +
                "<ul class=\"MsoNormal\" style=\"list-style-type: disk;\">"
                "<li class=\"MsoNormal\" style=\"border-top:solid #000000 1px;;\">a</li></ul>" +
                P("", "c"));
}

TEST(RTFConverter, GroupEndsFinishParagraphFormattingAndListText) {
  // A paragraph format that ends with its group ends the paragraph.
  EXPECT_EQ(Paras(u"{\\rtf1 {\\qc a}b}"), P("text-align:center;", "a") + P("", "b"));
  // With no text before the closing brace there is no paragraph to end, so b keeps the default
  // alignment.
  EXPECT_EQ(Paras(u"{\\rtf1 {\\qc }b}"), P("", "b"));
  // A list text waits for its paragraph; it is not written in the paragraph's text.
  EXPECT_EQ(Paras(u"{\\rtf1 {\\listtext\\b 1.\\tab}item\\par}"), P("", "item"));
  // \plain ends character formatting, and the run before it keeps its own.
  EXPECT_EQ(Paras(u"{\\rtf1 \\i a\\plain b}"), P("", "<span style=\"font-style:italic;\">a</span>b"));
}

TEST(RTFConverter, RtlGroupsAndWords) {
  // \ltrch later in the same group also takes the direction back from x, which was read before it.
  // A change such as \b starts a new run and both runs keep the direction.
  ExpectParas({
      {u"{\\rtf1 {\\rtlch x}y}", P("", "<span style=\"direction:rtl;\">x</span>y")},
      {u"{\\rtf1 \\rtlch x\\ltrch y}", P("", "xy")},
      {u"{\\rtf1 \\rtlch x\\b y}", P("", "<span style=\"direction:rtl;\">x</span><span style=\"direction:rtl;font-weight:bold;\">y</span>")},
  });
}

TEST(RTFConverter, ExpandSpacesMatchesRepeatedPairReplacement) {
  // The rule as stated: replace every pair of spaces by "&nbsp; " while two spaces in a row remain.
  auto slow = [](std::u16string s) {
    // A tab counts as four spaces, so it is expanded before any pair is looked for.
    std::u16string t;
    for (char16_t c : s) t += c == u'\t' ? std::u16string(u"    ") : std::u16string(1, c);
    // One pass is not enough for odd counts. Three spaces become "&nbsp;" and two spaces, because
    // the space that ends the replacement stands next to the one left over; the second pass gives
    // "&nbsp;&nbsp; ". Each replacement leaves one plain space fewer, so the loop ends.
    for (;;) {
      const size_t at = t.find(u"  ");
      if (at == std::u16string::npos) return t;
      std::u16string r;
      for (size_t i = 0; i < t.size();) {
        if (t.compare(i, 2, u"  ") == 0) {
          r += u"&nbsp; ";
          i += 2;
        } else {
          r += t[i++];
        }
      }
      t = r;
    }
  };
  for (const char16_t* s : {u"a b", u"a  b", u"a   b", u"     ", u"a      b", u"\t", u" \t x", u"x\t\t y  ", u""})
    EXPECT_EQ(ExpandSpaces(s), slow(s)) << Utf16ToUtf8(s);
  // Text that holds markup is returned unchanged.
  EXPECT_EQ(ExpandSpaces(u"a   <b>"), u"a   <b>");
}

TEST(RTFConverter, TwipsToPixels) {
  // 15 twips are one pixel, rounded to the nearest: 22 / 15 = 1.47 gives 1 and 23 / 15 = 1.53
  // gives 2. A positive value never rounds down to 0, so 1 gives 1, but a negative one may: -7
  // gives 0 and -8 gives -1.
  const std::pair<Integer, Integer> cases[] = {{0, 0}, {1, 1}, {15, 1}, {16, 1}, {22, 1}, {23, 2}, {37, 2},
                                               {38, 3}, {1440, 96}, {-7, 0}, {-8, -1}, {-22, -1}, {-23, -2}};
  for (auto [twips, px] : cases) EXPECT_EQ(TwipsToPixels(twips), px) << twips;
}

TEST(RTFConverter, ConvertStreamAndFileReadTheSystemCodePage) {
  // 0x80 stands here as a raw byte, not as a \' escape, and the system code page reads it as the
  // euro sign. The stream is handed over at position 5, in the middle of the document, and the
  // sign must still come out, in the form EscapeHTMLEntities gives it.
  TBytesStream stream(std::vector<Byte>{'{', '\\', 'r', 't', 'f', '1', ' ', 0x80, '}'});
  stream.SetPosition(5);
  EXPECT_NE(Utf16ToUtf8(TRTFParser::ConvertStream(stream)).find(Utf16ToUtf8(EscapeHTMLEntities(u"\u20ac"))),
            std::string::npos);
}

// Finished paragraphs of the same formatting share one kept state, whatever their character formatting, \pard
// marks or list texts; any difference in what a paragraph keeps (its CSS, list, border, table) gives it its own.
// Writing a list item leaves a shared state as it was.
TEST(RTFConverter, ParagraphsOfOneFormattingShareTheirState) {
  const struct {
    const char16_t* Rtf;  // two paragraphs
    bool Shared;
  } cases[] = {
      {u"{\\rtf1 a\\par b\\par}", true},
      {u"{\\rtf1 {\\b a\\par} b\\par}", true},
      {u"{\\rtf1 a\\par\\pard b\\par}", true},
      {u"{\\rtf1 {\\listtext x}a\\par b\\par}", true},
      {u"{\\rtf1 \\qc a\\par\\qr b\\par}", false},
      {u"{\\rtf1 \\ls1 a\\par\\ls2 b\\par}", false},
      {u"{\\rtf1 \\ls1\\ilvl0 a\\par\\ilvl1 b\\par}", false},
      {u"{\\rtf1 \\brdrt\\brdrs a\\par\\brdrb b\\par}", false},
      {u"{\\rtf1 \\brdrt\\brdrs a\\par\\brdrcf0 b\\par}", true},
      {u"{\\rtf1 a\\par\\uc2 b\\par}", false},
  };
  for (const auto& c : cases) {
    TRTFParser parser(c.Rtf);
    parser.Parse();
    // ParaList is filled by Parse, and the assertion must hold before elements 0 and 1 are read.
    ASSERT_EQ(parser.ParaList.size(), 2u) << Utf16ToUtf8(c.Rtf);
    EXPECT_EQ(parser.ParaList[0]->Style == parser.ParaList[1]->Style, c.Shared) << Utf16ToUtf8(c.Rtf);
  }
  TRTFParser lists(
      u"{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0}\\listid1}}"
      u"{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1\\fi-360\\li720 a\\par b\\par}");
  lists.Parse();
  ASSERT_EQ(lists.ParaList.size(), 2u);
  EXPECT_EQ(lists.ParaList[0]->Style, lists.ParaList[1]->Style);
  // The two lengths use different units: \li720 is 720 / 15 = 48 pixels, and \fi-360 is -360 / 20
  // = -18 points.
  EXPECT_EQ(lists.ParaList[1]->Style->Para.AsString(), u"margin-left:48px;text-indent:-18pt;");
}

}  // namespace
}  // namespace ht
