// The CSS writers: identifiers written in runs with their escapes, selectors of any length written in their
// order in time linear in their length, and a sheet written rule by rule with its @charset and @import lines first.
#include <gtest/gtest.h>

#include <string_view>

#include "../cost_growth.h"
#include "css/css_parser.h"
#include "css/css_selectors.h"
#include "css/css_values.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(CSSWriters, IdentifiersKeepTheirEscapesWhenWrittenInRuns) {
  using namespace std::literals;
  const struct {
    StringView in;
    bool digitsFirst;
    const char16_t* out;
  } cases[] = {
      {u"plain-name_2", false, u"plain-name_2"},
      {u"1st", false, u"\\31 st"},
      {u"-1st", false, u"-\\31 st"},
      {u"12", false, u"\\31 2"},
      {u"123", true, u"123"},
      {u"a b", false, u"a\\20 b"},
      {u"tab\tend", false, u"tab\\9 end"},
      {u"nul\0x"sv, false, u"nul\\fffd x"},
      {u"a.b#c:d", false, u"a\\.b\\#c\\:d"},
      {u"caf\u00E9", false, u"caf\\\u00E9"},
      {u"\u65E5\u672C-x", false, u"\u65E5\u672C-x"},
      {u"--", false, u"--"},
      {u"", false, u""},
  };
  for (const auto& c : cases) {
    const String in(c.in);
    String out = u"<";
    AppendIdentText(out, in, c.digitsFirst);
    EXPECT_EQ(Utf16ToUtf8(out), "<" + Utf16ToUtf8(c.out)) << Utf16ToUtf8(in);
  }
}

// The sheet as this writer has always written it: @charset and @import lines go first even when read after rules,
// blocks open and close around the rules read in them, and carriage returns inside a rule are dropped.
TEST(CSSWriters, SheetWrittenRuleByRuleKeepsItsOrderAndHeaders) {
  const struct {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"a{top:0}\n@import \"y.css\" print;\nb c > d + e ~ f{color:red}\n@charset \"utf-8\";\n"
       u"@media print{g{top:1px}}\nh{left:0}\n",
       "@charset 'utf-8';\n@import url('y.css') print;\na\n{  top:0;\n}\nb c>d+e~f\n{  color:red;\n}\n"
       "@media print {\ng\n{  top:1px;\n}\n}\nh\n{  left:0;\n}\n"},
      {u"a{--x:1\r\n2;top:0}\r\nb\r\n{left:0}", "a\n{  --x:1 2;\n  top:0;\n}\nb\n{  left:0;\n}\n"},
      {u"a>b c~d+e > .x#y[z] :hover{top:0}", "a>b c~d+e>#y.x[z] :hover\n{  top:0;\n}\n"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(StyleSheetAsText(c.in)), c.out) << Utf16ToUtf8(c.in);
}

// Written in pieces, a sheet gives the same text as written whole, whatever the size of the pieces: every piece ends
// at a line end, and the @charset and @import lines still go first when they are read after rules already handed out
// (or could be: an escaped at-name may spell either).
TEST(CSSWriters, SheetWrittenInPiecesGivesTheWholeText) {
  for (const char16_t* in : {
           u"a{top:0}\n@import \"y.css\" print;\nb{color:red}\n@charset \"utf-8\";\n@media print{g{top:1px}}h{left:0}",
           u"a{top:0} b{left:0} @\\69mport 'z.css'; c{right:0} @I\\6dPORT 'w.css'; d{top:1px}",
           u"a{top:0} b{left:0} @CHARSET 'x'; c{right:0} /* @import in a comment */ d{top:2px}",
           u"@keyframes k{from{top:0}to{top:1px}} @media screen{a{top:0}@media print{b{left:0}}} c{right:0}",
           u"a{top:0} b{left:0}",
           u"",
       }) {
    const String whole = StyleSheetAsText(in);
    for (const size_t pieceSize : {size_t{1}, size_t{16}, size_t{1} << 16}) {
      String joined;
      WriteStyleSheet(
          String(in),
          [&joined](StringView piece) {
            EXPECT_TRUE(piece.ends_with(u'\n')) << Utf16ToUtf8(piece);
            joined += piece;
          },
          pieceSize);
      EXPECT_EQ(Utf16ToUtf8(joined), Utf16ToUtf8(whole)) << Utf16ToUtf8(in) << " in pieces of " << pieceSize;
    }
  }
  // Pieces are handed out while the rest is read once no front line can follow.
  String sheet;
  for (int i = 0; i < 100; ++i) sheet += u".r" + IntToStr(i) + u"{top:0}";
  Integer pieces = 0;
  WriteStyleSheet(String(sheet), [&pieces](StringView) { ++pieces; }, 64);
  EXPECT_GT(pieces, 10);
}

// A sheet written once reads back as the same rules: writing it again gives the same text. A negation left empty
// (it held only a tag name) is written as ":not(*)", whose ")" ends the compound for the reader, so it must come
// after every other negation of its compound.
TEST(CSSWriters, WrittenSheetWritesAgainUnchanged) {
  for (const char16_t* in : {
           u"p:not(div):not(.x){top:0} p:not(.x):not(div) q{top:1px}",
           u"p:not(,){top:0} p:not(.a,){left:0} li:not(p, .q)>a{right:0}",
           u"a:not(.b, .c, [d=\"e,f\"]) g{top:0}",
           u".a\\{b\\}c{content:\"}{\"} #x\\;y{top:1px}",
           u"\\@import x{color:red} \\@charset{top:0} \\@media print{left:0} \\@foo{right:0} @page{margin:0}",
           u"-->p{color:red} a-->b{top:0} a-- > b.c-->d{left:0}",
       }) {
    const String once = StyleSheetAsText(in);
    EXPECT_EQ(Utf16ToUtf8(StyleSheetAsText(once)), Utf16ToUtf8(once)) << Utf16ToUtf8(in);
    // No rule's text becomes an at-rule: an escaped at-name is written escaped. Nor does a name and a combinator
    // make the "-->" that ends an HTML comment, which other readers pass over.
    for (const char* at : {"\n@import", "\n@charset", "\n@media", "\n@foo", "-->"})
      EXPECT_EQ(("\n" + Utf16ToUtf8(once)).find(at), std::string::npos) << Utf16ToUtf8(once);
  }
}

// The chain of "a>b>a>b..." of N compounds.
String LongSelector(Integer N) {
  String s;
  for (Integer i = 0; i < N; ++i) {
    if (i) s += i % 2 ? u">" : u" ";
    s += i % 2 ? u"b.c" : u"a";
  }
  return s;
}

TEST(CSSWriters, LongSelectorsAreWrittenInOrderInLinearTime) {
  const auto write = [](Integer N) {
    const String text = LongSelector(N);
    TCSSParser parser(text + u"{top:0}", true);
    EXPECT_TRUE(parser.ParseSection());
    ASSERT_TRUE(parser.Section && parser.Section->Selectors->Count() == 1);
    EXPECT_EQ(parser.Section->Selectors->GetItem(0)->AsString(), text);
  };
  write(5);
  EXPECT_LT(test_cost::GrowthAtFourTimes([&](Integer n) { write(n); }, 4000), 8.0);
}

}  // namespace
}  // namespace ht
