/*
 * Runs short CSS texts through TCSSTokenizer and checks the kind, text, position, number and unit
 * of the tokens. Tokens drains a tokenizer into a list and Describe flattens the list into one
 * string, so a whole sequence is compared with a single literal. Tests that need other fields call
 * Next themselves and then read tk.Token, which the following call overwrites. A false result from
 * Next can still come with a token, so Eof tells whether the text was already used up.
 */
#include "css/css_tokenizer.h"

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"

namespace ht {
namespace {

struct Tok {
  TCSSTokenType type;
  std::string text;
};

// All tokens of a text, with the text of each as UTF-8.
std::vector<Tok> Tokens(const String& text, std::vector<TCSSToken>* full = nullptr) {
  TCSSTokenizer tk(text, true);
  std::vector<Tok> out;
  for (int guard = 0; guard < 1000; ++guard) {
    bool more = tk.Next();
    // Eof is tested before the token is stored, the result of Next after it: at the end of "a "
    // Next returns false yet has delivered the blank, which leaving on false first would lose.
    if (tk.Eof) break;
    out.push_back({tk.Token.CType, Utf16ToUtf8(tk.Token.Name)});
    if (full) full->push_back(tk.Token);
    if (!more) break;
  }
  return out;
}

std::string Describe(const std::vector<Tok>& toks) {
  std::string s;
  // The kind is written as its ordinal, so "a b" becomes "1:a|24: |1:b|".
  for (const Tok& t : toks) s += std::to_string(t.type) + ":" + t.text + "|";
  return s;
}

TEST(CSSTokenizer, KindOrdinalsAreFixed) {
  // The sequence tests spell these ordinals out in their expected strings, so a reordered enum
  // would break them in bulk; here the shift is named directly.
  EXPECT_EQ(ctUnknown, 0);
  EXPECT_EQ(ctIdent, 1);
  EXPECT_EQ(ctURI, 10);
  EXPECT_EQ(ctFunction, 14);
  EXPECT_EQ(ctDelimiter, 20);
  EXPECT_EQ(ctSpace, 24);
}

TEST(CSSTokenizer, EmptyAndBlankTextsEndAtOnce) {
  for (const char16_t* text : {u"", u"  \t\r\n"}) {
    TCSSTokenizer tk(text, true);
    EXPECT_FALSE(tk.Next());
    EXPECT_TRUE(tk.Eof);
    EXPECT_FALSE(tk.Next());
  }
}

TEST(CSSTokenizer, TrailingBlankGivesFalseWithoutEof) {
  TCSSTokenizer tk(u"a ", true);
  ASSERT_TRUE(tk.Next());
  EXPECT_EQ(tk.Token.CType, ctIdent);
  EXPECT_FALSE(tk.Next());
  EXPECT_EQ(tk.Token.CType, ctSpace);
  EXPECT_FALSE(tk.Eof);
  EXPECT_FALSE(tk.Next());
  EXPECT_TRUE(tk.Eof);
}

TEST(CSSTokenizer, TokenSequences) {
  struct Case {
    const char16_t* text;
    const char* expected;
  };
  // Some rows need tracing. In "'a\rb'" the line break ends the string, b is an identifier, and
  // the last quote opens an empty string. "12abc" stays one identifier, while "12pxabc" is a
  // dimension that keeps the whole text.
  const Case cases[] = {
      {u"\\31 0", "1:10|"},
      {u"\\@x", "1:@x|"},
      {u"a\\\r\nb", "1:ab|"},
      {u"url('x.png')", "10:x.png|"},
      {u"url( x.png )", "10:x.png|"},
      {u"url()", "10:url|19:)|"},
      {u"URL(\"a b\" ) x", "10:a b|24: |1:x|"},
      {u"rgb(", "14:rgb|18:(|"},
      {u"#fff", "6:fff|"},
      {u"#", "6:|"},
      {u"-x", "1:-x|"},
      {u".5", "7:.5|"},
      {u".", "20:.|"},
      {u"1ems", "1:1e|1:ms|"},
      {u"1DEG", "1:1DE|1:G|"},
      {u"2n", "1:2|1:n|"},
      {u"12abc", "1:12abc|"},
      {u"12pxabc", "9:12pxabc|"},
      {u"50%", "8:50%|"},
      {u"50 %", "8:50 %|"},
      {u"'abc", "3:abc|"},
      {u"'a\rb'", "3:a|1:b|3:|"},
      {u"\"it's\"", "3:it's|"},
      {u"'a\\'b'", "3:a'b|"},
      {u"/* a **/", "13: a *|"},
      {u"/* open", "13: open|"},
      {u"@media", "2:@media|"},
      {u"@", "2:@|"},
      {u"a/b", "1:a|23:/|1:b|"},
      {u"+>~*!=|^$&", "20:+|20:>|20:~|20:*|20:!|20:=|20:||20:^|20:$|20:&|"},
      {u"{a:b;c,d}[x]", "4:{|1:a|15::|1:b|16:;|1:c|17:,|1:d|5:}|21:[|1:x|22:]|"},
      // Form feed is white space; any other control character is a delimiter, also after a blank.
      {u"a\f", "1:a|24:\f|"},
      {u"a \x01\x02", "1:a|24: |20:\x01|20:\x02|"},
      // "-." is a number only when a digit follows.
      {u"-.5 -.a", "7:-.5|24: |1:-|20:.|1:a|"},
      {u"\\", "24:|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(Tokens(c.text)), c.expected) << Utf16ToUtf8(c.text);
}

TEST(CSSTokenizer, NumbersAndUnits) {
  struct Case {
    const char16_t* text;
    TCSSTokenType type;
    float value;
    TMeasureUnit unit;
  };
  // The 42-digit integer is about 1.2e41, beyond the range of a float, and reads as 0 rather than
  // infinity.
  const Case cases[] = {
      {u"-1.5em", ctDimension, -1.5f, muEM},   {u"1deg", ctDimension, 1, muDeg},
      {u"1Deg", ctDimension, 1, muDeg},        {u"5s", ctDimension, 5, muS},
      {u"5sec", ctIdent, 0, muPX},             {u"1vmin", ctIdent, 0, muPX},  // units this engine does not know
      {u"2ch", ctDimension, 2, muCH},          {u"3vh", ctDimension, 3, muVH},
      {u"2vw", ctDimension, 2, muVW},          {u"3REm", ctDimension, 3, muREM},
      {u"4In", ctDimension, 4, muIN},          {u"2.54cm", ctDimension, 2.54f, muCM},
      {u"6pc", ctDimension, 6, muPC},          {u"72pt", ctDimension, 72, muPt},
      {u"25mm", ctDimension, 25, muMM},        {u"7ms", ctDimension, 7, muMS},
      {u"2ex", ctDimension, 2, muEX},          {u"12px", ctDimension, 12, muPX},
      {u"50%", ctPercentage, 50, muPercent},   {u"1e3", ctNumber, 1000, muPX},
      {u"1e38", ctNumber, 1, muPX},  // the exponent is ignored from 38 on
      {u"123456789012345678901234567890123456789012", ctNumber, 0, muPX},
      {u"1ems", ctIdent, 0, muPX},
  };
  for (const Case& c : cases) {
    TCSSTokenizer tk(c.text, true);
    tk.Next();
    EXPECT_EQ(tk.Token.CType, c.type) << Utf16ToUtf8(c.text);
    EXPECT_FLOAT_EQ(tk.Token.AsFloat(), c.value) << Utf16ToUtf8(c.text);
    if (c.type == ctDimension || c.type == ctPercentage) EXPECT_EQ(tk.Token.MUnit, c.unit) << Utf16ToUtf8(c.text);
    // Letters after a number that name no unit mark the token, so that its declaration is dropped.
    EXPECT_EQ((tk.Token.Flags & TokenFlagUnknownUnit) != 0, c.text == StringView(u"5sec") ||
                                                             c.text == StringView(u"1vmin") ||
                                                             c.text == StringView(u"1ems"))
        << Utf16ToUtf8(c.text);
  }
}

TEST(CSSTokenizer, PositionsAndCarriedNumber) {
  std::vector<TCSSToken> toks;
  // Positions count from 1 and include the last character: two blanks put "12px" at 3 to 6, the
  // blank after it is 7, and the comma starts and ends at 8.
  Tokens(u"  12px ,x", &toks);
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[0].StartPos, 3);
  EXPECT_EQ(toks[0].EndPos, 6);
  EXPECT_EQ(toks[2].StartPos, 8);
  EXPECT_EQ(toks[2].EndPos, 8);
  // A comma carries no number of its own: it keeps the one before it.
  EXPECT_FLOAT_EQ(toks[2].AsFloat(), 12);
  EXPECT_EQ(toks[2].MUnit, muPX);
  // An identifier clears it.
  EXPECT_FLOAT_EQ(toks[3].AsFloat(), 0);
  EXPECT_EQ(toks[3].Flags, 0);
}

TEST(CSSTokenizer, WithoutNumberReadingOnlyTheTextIsKept) {
  TCSSTokenizer tk(u"-1.5e3em 7%", false);
  ASSERT_TRUE(tk.Next());
  EXPECT_EQ(tk.Token.CType, ctIdent);  // the digits are skipped, "e3em" is no unit
  EXPECT_EQ(tk.Token.Name, u"-1.5e3e");
  // The first two calls pass over the rest of the first word, "m", and the blank; the third
  // reaches "7%".
  tk.Next();
  tk.Next();
  tk.Next();
  EXPECT_EQ(tk.Token.CType, ctPercentage);
  EXPECT_EQ(tk.Token.Name, u"7%");
}

TEST(CSSTokenizer, EscapesOfInvalidCodePointsGiveReplacementCharacter) {
  struct Case {
    const char16_t* text;
    String expected;
  };
  // Zero, a surrogate and a value above 10FFFF have no character to give. One blank after the hex
  // digits belongs to the escape, so "\41 B" is "AB" without a gap.
  const Case cases[] = {
      {u"\\0 a", u"\uFFFDa"},
      {u"\\d800 ", u"\uFFFD"},
      {u"\\110000 ", u"\uFFFD"},
      {u"\\1F600 x", u"\U0001F600x"},
      {u"'\\0'", u"\uFFFD"},
      {u"\\41 B", u"AB"},
  };
  for (const Case& c : cases) {
    TCSSTokenizer tk(c.text, true);
    tk.Next();
    EXPECT_EQ(tk.Token.Name, c.expected) << Utf16ToUtf8(c.text);
  }
}

TEST(CSSTokenizer, NonLatinCharactersAreIdentifiers) {
  // The accented letter comes out as a delimiter of its own (20), while the two Han characters
  // together form one identifier (1).
  EXPECT_EQ(Describe(Tokens(u"\u00e9a \u4e2d\u6587")), "20:\xC3\xA9|1:a|24: |1:\xE4\xB8\xAD\xE6\x96\x87|");
}

TEST(CSSTokenizer, EncodeCodePoint) {
  Char a, b;
  EncodeCodePoint(0x41, a, b);
  EXPECT_EQ(a, u'A');
  EXPECT_EQ(b, 0);
  // Above FFFF both units are filled: 1F600 less 10000 is F600, whose upper ten bits, 3D, give
  // D83D and whose lower ten, 200, give DE00.
  EncodeCodePoint(0x1F600, a, b);
  EXPECT_EQ(a, 0xD83D);
  EXPECT_EQ(b, 0xDE00);
  EncodeCodePoint(0xDC00, a, b);
  EXPECT_EQ(a, 0xFFFD);
}

}  // namespace
}  // namespace ht
