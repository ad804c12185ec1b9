/*
 * Pins down the edge cases of the string helpers, integer conversion, rounding and the unit
 * searches. Most tests are tables of literal results, while the search test compares against
 * std::find over many lengths and positions.
 */
#include "platform/rtl/strings.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

namespace ht {
namespace {

TEST(Strings, CopyAndPosClampLikeTheClassicHelpers) {
  // Positions count from 1. A start of 0 is treated as 1 without shortening the count, so two
  // units still come back.
  EXPECT_EQ(Copy(u"hello", 0, 2), u"he");
  EXPECT_EQ(Copy(u"hello", 4, 100), u"lo");
  EXPECT_EQ(Copy(u"hello", 6, 1), u"");
  EXPECT_EQ(Copy(u"hello", 2, -1), u"");
  EXPECT_EQ(Pos(u"l", u"hello"), 3);
  EXPECT_EQ(Pos(u"", u"hello"), 0);
  // The result counts from the start of the whole string, not from the offset, so the second "l"
  // is found at 4.
  EXPECT_EQ(PosEx(u"l", u"hello", 4), 4);
  EXPECT_EQ(PosEx(u"l", u"hello", 6), 0);
  EXPECT_EQ(PosEx(u"l", u"hello", 0), 0);
}

TEST(Strings, DeleteAndInsert) {
  String s = u"hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, u"hlo");
  Delete(s, 9, 1);
  EXPECT_EQ(s, u"hlo");
  Insert(u"el", s, 2);
  EXPECT_EQ(s, u"hello");
  Insert(u"!", s, 99);
  EXPECT_EQ(s, u"hello!");
}

TEST(Strings, OrdinalComparisons) {
  EXPECT_LT(CompareStr(u"B", u"a"), 0);
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_TRUE(SameText(u"Div", u"DIV"));
  EXPECT_FALSE(SameText(u"\u00e9", u"\u00c9"));  // ASCII only
}

TEST(Strings, IntegerText) {
  EXPECT_EQ(StrToIntDef(u" -12 ", 0), -12);
  EXPECT_EQ(StrToIntDef(u"$ff", 0), 255);
  EXPECT_EQ(StrToIntDef(u"12a", 7), 7);
  EXPECT_EQ(StrToIntDef(u"2147483648", 7), 7);
  // The lowest 32-bit value must parse although its magnitude, 2147483648, is rejected without the
  // sign just above.
  EXPECT_EQ(StrToIntDef(u"-2147483648", 7), INT32_MIN);
  EXPECT_THROW(StrToInt(u"x"), EConvertError);
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
}

TEST(Numbers, RoundingModes) {
  // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(MulDiv(5, 3, 2), 8);    // 7.5 away from zero
  EXPECT_EQ(MulDiv(-5, 3, 2), -8);
  // A zero divisor is reported as -1 instead of trapping.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

// The vector scan must answer as a plain loop does wherever the unit sits against its eight-unit steps, and must not
// take a unit that shares only one byte with the one looked for.
TEST(Strings, FindUnitAnswersAsALoopAtEveryPlace) {
  // Lengths up to 40 cover five full eight-unit steps and every shorter tail. When at equals size
  // no match is planted, so the expected answer is end.
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t at = 0; at <= size; ++at) {
      String text(size, u'x');
      // '<' is 0x003C, so these decoys match it in the high or the low byte alone. A byte-wise
      // comparison would stop at them too early.
      for (size_t i = 0; i < size; i += 3) text[i] = i % 2 ? Char(0x3C00) : Char(0x013C);  // '<' in one byte only
      if (at < size) text[at] = u'<';
      const Char* begin = text.data();
      const Char* end = begin + size;
      const Char* expected = std::find(begin, end, u'<');
      ASSERT_EQ(FindUnit(begin, end, u'<'), expected) << size << " " << at;
      ASSERT_EQ(FindEitherUnit(begin, end, u'<', u'&'), expected) << size << " " << at;
      if (at < size) {
        // The same place now holds the second unit sought, then zero, so a search that honours
        // only its first argument or treats zero as the end would fail.
        text[at] = u'&';
        ASSERT_EQ(FindEitherUnit(begin, end, u'<', u'&'), begin + at) << size << " " << at;
        text[at] = 0;
        ASSERT_EQ(FindEitherUnit(begin, end, u'&', Char(0)), begin + at) << size << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace ht
