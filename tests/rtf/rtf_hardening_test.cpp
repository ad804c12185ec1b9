// Pasted RTF is other people's text: deep nesting, hostile font names and code pages the system lacks convert
// without a crash, without losing the text and without markup of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "markup/html_output.h"
#include "markup/node.h"
#include "platform/rtl/code_pages.h"
#include "rtf/rtf_test_helpers.h"

namespace ht {
namespace {

using namespace rtf_test;

std::string Escaped(const std::u16string& Text) { return Utf16ToUtf8(EscapeHTMLEntities(Text)); }

TEST(RTFHardening, DeepNestingSharesTheStateAtTheCapAndCountsItsEnds) {
  const size_t depth = 100000;
  std::u16string doc = u"{\\rtf1 ";
  doc += std::u16string(depth, u'{');
  doc += u"\\i x";
  doc += std::u16string(depth, u'}');
  doc += u" y\\par}";
  TRTFParser parser(doc);
  parser.Parse();
  EXPECT_LE(parser.Stack.Count(), TRTFParser::MaxGroupDepth);
  EXPECT_EQ(Utf16ToUtf8(parser.OutStream->AsString()),
            "<div class=\"part docbody\">" + P("", "<span style=\"font-style:italic;\">x</span> y") + "</div>");
  // Deep groups inside a destination are counted, not followed.
  std::u16string fonts = u"{\\rtf1{\\fonttbl{\\f0 A;" + std::u16string(depth, u'{') + std::u16string(depth, u'}') +
                         u"}{\\f1 B;}}\\f1 z}";
  EXPECT_EQ(Paras(fonts), P("", "<span style=\"font-family:'B';\">z</span>"));
}

TEST(RTFHardening, AFontNameCannotWriteMarkupOrLeaveItsString) {
  const std::u16string doc =
      u"{\\rtf1\\deff0{\\fonttbl{\\f0 a\"b'c\\\\</style><script>x;}}\\pard\\f0 t\\par}";
  const String html = RTFtoHTML(doc);
  const std::string utf8 = Utf16ToUtf8(html);
  EXPECT_NE(utf8.find(".docbody {font-family: 'a\"b\\'c\\\\/stylescriptx'}"), std::string::npos) << utf8;
  EXPECT_EQ(utf8.find("<script"), std::string::npos);
  EXPECT_NE(utf8.find("style=\"font-family:'a&quot;b\\'c\\\\/stylescriptx';\""), std::string::npos) << utf8;
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(html);
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->GetNode(0)->Tag(), u"style");
  EXPECT_EQ(root->GetNode(1)->Tag(), u"div");
  // A plain name stays bare in the paragraph's font; one with other characters becomes a CSS string there too.
  EXPECT_EQ(Paras(u"{\\rtf1{\\fonttbl{\\f0 Times New Roman;}}\\pard x}"), P("font-family:Times New Roman;", "x"));
  EXPECT_EQ(Paras(u"{\\rtf1{\\fonttbl{\\f0 A:B}}\\pard x}"), P("font-family:'A:B';", "x"));
}

TEST(RTFHardening, AFontNameIsItsLastRunThatIsNotEmpty) {
  TRTFParser parser(
      u"{\\rtf1{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman{\\*\\falt Liberation Serif};}"
      u"{\\f1\\fnil Only;}{\\f2\\fswiss Sans ;  }}}");
  parser.Parse();
  EXPECT_EQ(parser.FindFont(u"0")->FontName, u"Times New Roman");
  EXPECT_EQ(parser.FindFont(u"1")->FontName, u"Only");
  EXPECT_EQ(parser.FindFont(u"2")->FontName, u"Sans");
}

// Fonts and styles are found by their number as the reader writes it; a font of \fhiminor only by that name, the
// first definition of a number stays, and "s" and "cs" styles of one number are two styles.
TEST(RTFHardening, FontsAndStylesAreFoundByTheirNumbers) {
  TRTFParser parser(
      u"{\\rtf1{\\fonttbl{\\f0 A;}{\\f-3 B;}{\\fhiminor\\f5 C;}{\\f0 D;}{\\f214748364 E;}}"
      u"{\\stylesheet{\\s1\\qc S;}{\\cs1\\b CS;}{\\s-2\\qr M;}{\\s3\\qc T;}{\\s4\\qc\\b U;}}}");
  parser.Parse();
  const struct {
    const char16_t* Key;
    const char16_t* Font;  // nullptr: none
  } fonts[] = {{u"0", u"A"},  {u"-3", u"B"},      {u"fhiminor", u"C"}, {u"214748364", u"E"}, {u"5", nullptr},
               {u"00", nullptr}, {u"+0", nullptr}, {u"-0", nullptr},     {u"", nullptr},           {u"f0", nullptr},
               {u"2147483648", nullptr}};
  for (const auto& c : fonts) {
    const TRTFFont* font = parser.FindFont(c.Key);
    EXPECT_EQ(font ? font->FontName : u"(none)", c.Font ? c.Font : u"(none)") << Utf16ToUtf8(c.Key);
  }
  EXPECT_EQ(parser.FontCount(), 5);
  ASSERT_NE(parser.FindStyle(u"s1"), nullptr);
  EXPECT_EQ(parser.FindStyle(u"s1")->Para.AsString(), u"text-align:center;");
  ASSERT_NE(parser.FindStyle(u"cs1"), nullptr);
  EXPECT_EQ(parser.FindStyle(u"cs1")->Para.AsString(), u"");
  ASSERT_NE(parser.FindStyle(u"s-2"), nullptr);
  EXPECT_EQ(parser.FindStyle(u"s-2")->Para.AsString(), u"text-align:right;");
  // Styles of one formatting share their state; character formatting makes a difference.
  EXPECT_EQ(parser.FindStyle(u"s3"), parser.FindStyle(u"s1"));
  ASSERT_NE(parser.FindStyle(u"s4"), nullptr);
  EXPECT_NE(parser.FindStyle(u"s4"), parser.FindStyle(u"s1"));
  EXPECT_EQ(parser.FindStyle(u"s4")->Span.AsString(), u"font-weight:bold;");
  for (const char16_t* missing : {u"s2", u"cs2", u"s01", u"1", u"c1", u"s", u""})
    EXPECT_EQ(parser.FindStyle(missing), nullptr) << Utf16ToUtf8(missing);
}

TEST(RTFHardening, CodePagesTheSystemLacksReadAsTheSystemCodePage) {
  struct Case {
    const char16_t* Rtf;
    std::u16string Text;
  };
  const Case cases[] = {
      {u"{\\rtf1\\lang1081 \\'e0b}", u"\u00e0b"},                         // 439, a row that names no code page
      {u"{\\rtf1\\ansicpg99999 \\'e9t\u00e9}", u"\u00e9t\u00e9"},         // no such code page
      {u"{\\rtf1\\ansicpg-1 \\'e9}", u"\u00e9"},                          // taken modulo 65536
      {u"{\\rtf1{\\fonttbl{\\f0\\fcharset78 J;}}\\f0 \\'e9}", u"\u00e9"},  // a Mac page iconv lacks
      {u"{\\rtf1\\ansicpg1200 plain text}", u"plain text"},  // a page that reads ASCII as something else
      {u"{\\rtf1\\ansicpg37 plain}", u"plain"},
  };
  for (const Case& c : cases) {
    const std::string body = Paras(c.Rtf);
    EXPECT_NE(body.find(Escaped(c.Text)), std::string::npos) << Utf16ToUtf8(c.Rtf) << " gave " << body;
  }
}

TEST(RTFHardening, RawBytesGoBackThroughTheSystemCodePage) {
  // A 0x80 byte in the file is read as the euro sign; under 1252 it stays one, under 1251 it is the byte 0x80.
  const String in1252 = SystemCodePageToString("{\\rtf1\\ansi\\ansicpg1252 \x80 \xe9}");
  EXPECT_EQ(Paras(in1252), P("", Escaped(u"\u20ac \u00e9")));
  const String in1251 = SystemCodePageToString("{\\rtf1\\ansi\\ansicpg1251 \x80\xc0}");
  EXPECT_EQ(Paras(in1251), P("", Escaped(u"\u0402\u0410")));
  const String in932 = SystemCodePageToString("{\\rtf1\\ansi\\ansicpg932 \x82\xa0}");
  EXPECT_EQ(Paras(in932), P("", Escaped(u"\u3042")));
}

TEST(RTFHardening, AnEscapeCutOffAtTheEndGivesNothing) {
  EXPECT_EQ(Paras(u"{\\rtf1 a\\'"), P("", "a"));
  EXPECT_EQ(Paras(u"{\\rtf1 a\\'4"), P("", "a"));
  EXPECT_EQ(Paras(u"{\\rtf1 a\\"), P("", "a"));
  EXPECT_EQ(Paras(u"{\\rtf1 a\\u"), P("", "a&#65535;"));
}

TEST(RTFHardening, SurrogateHalvesFromUnicodeWordsMakeOneCharacter) {
  EXPECT_EQ(Paras(u"{\\rtf1 \\u-10179?\\u-8704?!}"), P("", "&#128512;!"));
  // A lone half is written as it came.
  EXPECT_EQ(Paras(u"{\\rtf1 \\u-10179?x\\u-8704?}"), P("", "&#55357;x&#56832;"));
}

TEST(RTFHardening, HtmlTagTextPassesOnForTheCallerToClean) {
  // The document's own HTML is handed on as it is: the paste cleans the result like pasted HTML.
  EXPECT_EQ(Paras(u"{\\rtf1{\\*\\htmltag <script>}x}"), P("", "<script>x"));
}

}  // namespace
}  // namespace ht
