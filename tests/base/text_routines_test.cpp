/*
 * Checks free-standing text helpers, mostly by running tables of inputs and expected results
 * through them. Searches return positions counted from 1, with 0 for not found, apart from the two
 * low-level ones that take a pointer and a length and count from 0. Where a function has a fast
 * path, the result is compared with a slower equivalent over many lengths, so that block edges and
 * leftovers are covered. The number routines differ on purpose in how they round and what they
 * reject, and the tables pin those differences.
 */
#include "base/text_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// An empty prefix does not match, while an empty suffix does, even on an empty text. Comparison is
// case-sensitive.
TEST(TextRoutines, PrefixAndSuffix) {
  EXPECT_TRUE(StartsWith(u"abcdef", u"abc"));
  EXPECT_TRUE(StartsWith(u"abc", u"abc"));
  EXPECT_FALSE(StartsWith(u"abc", u""));
  EXPECT_FALSE(StartsWith(u"ab", u"abc"));
  EXPECT_FALSE(StartsWith(u"abc", u"abd"));
  EXPECT_TRUE(StrStartsWith(std::string_view("http://x"), std::string_view("http")));
  EXPECT_FALSE(StartsWith(std::string_view("x"), std::string_view("")));
  EXPECT_TRUE(EndsWith(u"abc", u""));
  EXPECT_TRUE(StrEndsWith(u"", u""));
  EXPECT_FALSE(StrEndsWith(u"abc", u"B"));
  EXPECT_TRUE(EndsWith(u"abc", u"bc"));
  EXPECT_FALSE(EndsWith(u"bc", u"abc"));
  EXPECT_FALSE(EndsWith(u"abc", u"ab"));
}

// The start position is counted from 1 as well. A start below 1 is held to 1, and one past the end
// finds nothing.
TEST(TextRoutines, FindCharPositions) {
  const String s = u"abcabc";
  EXPECT_EQ(FindChar(u'c', s), 3);
  EXPECT_EQ(FindChar(u'c', s, 4), 6);
  EXPECT_EQ(FindChar(u'a', s, -5), 1);
  EXPECT_EQ(FindChar(u'a', s, 7), 0);  // one beyond the end
  EXPECT_EQ(FindChar(u'a', u""), 0);
  EXPECT_EQ(FindChar(u'z', s), 0);
  EXPECT_EQ(CharPosFrom(u'b', s, 3), 5);
}

// The vector search must agree with the scalar one for every length and match position, around block edges too.
TEST(TextRoutines, VectorAndScalarSearchAgree) {
  for (Integer len = 0; len <= 40; ++len) {
    // The value -1 stands for a text without a match, which is also what both searches then
    // return.
    for (Integer at = -1; at < len; ++at) {
      String s(static_cast<size_t>(len), u'x');
      if (at >= 0) s[static_cast<size_t>(at)] = u'\xFFFF';
      // A second match three units later shows that the first one is reported, also when both fall
      // into the same block.
      if (at >= 0 && at + 3 < len) s[static_cast<size_t>(at + 3)] = u'\xFFFF';
      ASSERT_EQ(FindCharVector(u'\xFFFF', s.data(), len), FindCharScalar(u'\xFFFF', s.data(), len))
          << "len " << len << " at " << at;
      // Compares with the known position too, since the two searches could otherwise agree on a
      // wrong answer.
      ASSERT_EQ(FindCharScalar(u'\xFFFF', s.data(), len), at);
    }
  }
}

// The two blank tests differ: BlankString accepts control characters such as U+0001 but not the
// no-break space, and IsBlankPChar does the reverse. IsBlankPChar also takes a null pointer as
// blank.
TEST(TextRoutines, BlankTests) {
  EXPECT_TRUE(BlankString(u""));
  EXPECT_TRUE(BlankString(u" \t\r\n\x01"));
  EXPECT_FALSE(BlankString(u"  a"));
  EXPECT_FALSE(IsBlank(u"\xA0"));  // no-break space is above 32
  EXPECT_TRUE(IsBlankPChar(nullptr));
  EXPECT_TRUE(IsBlankPChar(u" \t\r\n\xA0"));
  EXPECT_FALSE(IsBlankPChar(u" \x01"));
  EXPECT_FALSE(IsBlankPChar(u" x"));
  EXPECT_TRUE(StrInArray(u"b", {u"a", u"b"}));
  EXPECT_FALSE(StrInArray(u"B", {u"a", u"b"}));
  EXPECT_TRUE(StrInArray(u"a", std::vector<String>{u"a"}));
}

TEST(TextRoutines, Crc32) {
  // The register starts at all ones and is not inverted at the end, so an empty text returns the
  // start value. For "123456789" the result is the complement of the usual CRC-32 check value
  // CBF43926.
  EXPECT_EQ(CalcStrCrc32(u""), 0xFFFFFFFFu);
  EXPECT_EQ(CalcStrCrc32(u"123456789"), 0x340BC6D9u);
  // Only the low byte of each unit counts, and the text ends at U+0000.
  EXPECT_EQ(CalcStrCrc32(u"\x0131\x0132\x0133"), CalcStrCrc32(u"123"));
  // The literal is split after the zero because "\034" would be read as one octal escape. Counting
  // stops at the inner U+0000, so "34" has no effect.
  EXPECT_EQ(StrCRC32(String(u"12\0" u"34", 5)), CalcStrCrc32(u"12"));
  // Eight units at a time must agree with the bit-by-bit definition at every length.
  String text;
  // The low bytes run from 1 to 250 and so are never 0, which would end the text early. The high
  // byte 0x31 must have no influence.
  for (int i = 0; i < 70; ++i) text.push_back(static_cast<Char>(0x3100 + i * 37 % 250 + 1));
  for (size_t len = 0; len <= text.size(); ++len) {
    Cardinal crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i) {
      crc ^= text[i] & 0xFF;
      for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    ASSERT_EQ(CalcStrCrc32(StringView(text).substr(0, len)), crc) << len;
  }
}

TEST(TextRoutines, ReplaceChar) {
  String s = u"a.b.c";
  ReplaceChar(s, u'.', u'/');
  EXPECT_EQ(s, u"a/b/c");
  const String original = u"abc";
  String copy = original;
  ReplaceChar(copy, u'x', u'y');
  EXPECT_EQ(copy, original);
}

// Matches are taken from left to right and do not overlap: "aaa" with "aa" replaced by "b" gives
// "ba". An empty pattern, or one longer than the source, leaves the text as it is.
TEST(TextRoutines, FastReplace) {
  struct Case {
    const char16_t *source, *pattern, *replacement, *expected;
  };
  const Case cases[] = {
      {u"abc", u"", u"x", u"abc"},
      {u"ab", u"abc", u"x", u"ab"},
      {u"abc", u"x", u"yy", u"abc"},
      {u"a.b.c", u".", u"/", u"a/b/c"},
      {u"a.b.c", u".", u"::", u"a::b::c"},
      {u"aaaa", u"aa", u"b", u"bb"},
      {u"aaa", u"aa", u"b", u"ba"},
      {u"xabxab", u"ab", u"", u"xx"},
      {u"ab", u"ab", u"0123456789", u"0123456789"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FastReplace(c.source, c.pattern, c.replacement), c.expected) << Utf16ToUtf8(c.source);
  // Many growing replacements.
  const String many(1000, u'a');
  EXPECT_EQ(FastReplace(many, u"a", u"bcd"), [] {
    String s;
    for (int i = 0; i < 1000; ++i) s += u"bcd";
    return s;
  }());
}

// CutToken returns the first token and shortens s to what follows. With true, leading delimiters
// are dropped and the one after the token goes too. With false, leading delimiters count as part
// of the token and the one that ends it stays in s. The second argument is a set of characters,
// and an empty set cuts nothing.
TEST(TextRoutines, CutToken) {
  String s = u"  ab cd";
  EXPECT_EQ(CutToken(s, u" ", true), u"ab");
  EXPECT_EQ(s, u"cd");
  s = u"  ab cd";
  EXPECT_EQ(CutToken(s, u" ", false), u"  ab");
  EXPECT_EQ(s, u" cd");
  s = u"ab";
  EXPECT_EQ(CutToken(s, u" ", true), u"ab");
  EXPECT_EQ(s, u"");
  s = u"   ";
  EXPECT_EQ(CutToken(s, u" ", false), u"   ");
  EXPECT_EQ(s, u"");
  s = u"   ";
  EXPECT_EQ(CutToken(s, u" ", true), u"");
  EXPECT_EQ(s, u"");
  s = u"a,b;c";
  EXPECT_EQ(CutToken(s, u",;", true), u"a");
  EXPECT_EQ(CutToken(s, u",;", true), u"b");
  EXPECT_EQ(s, u"c");
  EXPECT_EQ(CutToken(s, u"", true), u"");
  EXPECT_EQ(s, u"c");
}

TEST(TextRoutines, AppendWithSeparator) {
  String s;
  AppendWithSeparator(s, u"a", u", ");
  AppendWithSeparator(s, u"b", u", ");
  EXPECT_EQ(s, u"a, b");
}

// Malformed text gives 0 and raises nothing: trailing blanks, a second point and a plus sign in
// the exponent all count as malformed. A comma works as decimal point. Exponents beyond 16 either
// way give 0. In "1e00000016" the first seven exponent digits are 0000001, so the value is 10.
TEST(TextRoutines, StrToFloat) {
  struct Case {
    const char16_t* text;
    double expected;
  };
  const Case cases[] = {
      {u"", 0},           {u"1.5", 1.5},         {u",5", 0.5},       {u"-2e3", -2000},  {u"1e+3", 0},
      {u"1e17", 0},       {u"1e-17", 0},         {u" 7", 7},         {u"7 ", 0},        {u"+4", 4},
      {u"x", 0},          {u"1.2.3", 0},         {u"-", 0},          {u"12e", 12},      {u"1E2", 100},
      {u"1e16", static_cast<double>(1e16f)}, {u"1e00000016", 10}, {u"\t1", 0},        {u".25", 0.25},    {u"00012", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(iStrToFloat(c.text), c.expected) << Utf16ToUtf8(c.text);
  // Only seven fraction digits count (and seven exponent digits, above).
  EXPECT_DOUBLE_EQ(FastStrToFloat(u"0.123456789"), 0.1234567);
  // The power of ten is a single-precision value.
  EXPECT_EQ(iStrToFloat(u"1e-1"), static_cast<double>(0.1f));
  // Too many digits overflow to infinity and do not fall back to 0.
  EXPECT_TRUE(std::isinf(iStrToFloat(String(400, u'9'))));
}

// Letters past "f" are not rejected but go on counting, so "g" is 16. In "0Xff" the capital "X" is
// no prefix and counts as 33: 33 * 256 + 255 = 8703. Digits beyond 32 bits push the top ones out,
// so "1ffffffff" is -1.
TEST(TextRoutines, HexStrToInt) {
  struct Case {
    const char16_t* text;
    Integer expected;
  };
  const Case cases[] = {
      {u"", 0},           {u"ff", 255},    {u"FF", 255},         {u"0xff", 255},         {u"ffh", 255},
      {u"0Xff", 8703},    {u"g", 16},      {u"-", -1},           {u"ffffffff", -1},      {u"1ffffffff", -1},
      {u"0x", 0},         {u"H", 0},       {u"7fffffff", INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(HexStrToInt(c.text), c.expected) << Utf16ToUtf8(c.text);
}

// Leading and trailing zeros are dropped, and halves go to the even neighbour: 2.5 gives "2" and
// 3.5 gives "4". A negative value that rounds to zero loses its sign. Eighteen digits are accepted
// and nineteen raise, 10^18 being the last power of ten that fits a signed 64-bit integer.
TEST(TextRoutines, FloatToStrDigits) {
  struct Case {
    double value;
    Integer digits;
    const char16_t* expected;
  };
  const Case cases[] = {
      {100, 2, u"100"},    {0.5, 0, u"0"},     {-0.05, 2, u"-.05"}, {0.05, 2, u".05"},  {1.5, 3, u"1.5"},
      {0.5, 2, u".5"},     {2.5, 0, u"2"},     {3.5, 0, u"4"},      {1.999, 2, u"2"},   {-0.004, 2, u"0"},
      {0.006, 2, u".01"},  {-0.25, 2, u"-.25"}, {12.345678, 4, u"12.3457"}, {-3, -1, u"-3"},
      {0.005, 2, u"0"},    {123456.5, 1, u"123456.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStrDigits(c.value, c.digits), c.expected) << c.value;
  EXPECT_EQ(FloatToStrDigits(0.25, 18), u".25");
  EXPECT_THROW(FloatToStrDigits(0.25, 19), EIntOverflow);
  // The appending form writes the same text after what the buffer holds, without touching it.
  for (const Case& c : cases) {
    String buffer = u"x|";
    AppendFloatToStrDigits(buffer, c.value, c.digits);
    EXPECT_EQ(buffer, u"x|" + String(c.expected)) << c.value;
  }
}

// Halves go up here, unlike in FloatToStrDigits, so 2.5 gives "3". The comma in a format groups
// thousands with a space, and semicolons separate the positive, negative and zero forms. A carry
// can lengthen the number: 9.96 with "0.0E+00" becomes 10.0 and is written as "1.0E+01".
TEST(TextRoutines, FormatFloatDot) {
  struct Case {
    const char16_t* format;
    double value;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"0.00", 1.5, u"1.50"},
      {u"0.##", 1.5, u"1.5"},
      {u"0.##", 2, u"2"},
      {u"#,##0.00", 1234567.891, u"1 234 567.89"},
      {u"#,##0", -1234, u"-1 234"},
      {u"0.0E+00", 12345, u"1.2E+04"},
      {u"0.00E-0", 0.00123, u"1.23E-3"},
      {u"000", 7, u"007"},
      {u"#", 0, u""},
      {u"0.0;(0.0)", -2.5, u"(2.5)"},
      {u"0;-0;'zero'", 0, u"zero"},
      {u"'x='0.0", 3.14159, u"x=3.1"},
      {u"0", 123456, u"123456"},
      {u"", 0.1, u"0.1"},
      // Halves of the last place go up, also when the binary value is exactly half way.
      {u"0.##", 0.125, u"0.13"},
      {u"0.##", 1.375, u"1.38"},
      {u"0.##", 1.365, u"1.36"},  // stored just below the half
      {u"0", 2.5, u"3"},
      {u"0", 0.5, u"1"},
      {u"0.00", 9.995, u"9.99"},
      {u"0.00", 9.9951, u"10.00"},
      {u"0.##", 0.004, u"0"},
      {u"0.###", 0.0005, u"0.001"},
      {u"#,##0.0", 999999.96, u"1 000 000.0"},
      {u"0.##", 1e20, u"100000000000000000000"},
      {u"0.0E+00", 1.25, u"1.3E+00"},
      {u"0.0E+00", 9.96, u"1.0E+01"},
      {u"0.00E+00", 1.005, u"1.00E+00"},  // stored just below the half
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloatDot(c.format, c.value), c.expected) << Utf16ToUtf8(c.format);
}

TEST(TextRoutines, RangesAndFill) {
  EXPECT_TRUE(InRangeI(5, 5, 6));
  EXPECT_FALSE(InRangeI(7, 5, 6));
  EXPECT_TRUE(InRangeF(0.5f, 0, 1));
  // Wide, narrow and one-by-one stores must all stop at the count.
  for (bool avx2 : {true, false}) {
    SetCpuFeaturesForTesting(true, true, avx2);
    for (Integer count : {0, 1, 7, 8, 9, 17, 33}) {
      // One extra cell on each side stays 0 and reveals a store outside the range. The counts lie
      // around 8, the number of cells in one 256-bit store.
      std::vector<Cardinal> cells(static_cast<size_t>(count) + 2, 0);
      FillDWords(0xDEADBEEF, cells.data() + 1, count);
      EXPECT_EQ(cells.front(), 0u);
      EXPECT_EQ(cells.back(), 0u);
      for (Integer i = 1; i <= count; ++i) EXPECT_EQ(cells[static_cast<size_t>(i)], 0xDEADBEEFu);
    }
  }
  // The feature override is global and would reach later tests. The loop uses EXPECT and not
  // ASSERT, so a failed check cannot return before this call.
  ResetCpuFeaturesForTesting();
}

}  // namespace
}  // namespace ht
