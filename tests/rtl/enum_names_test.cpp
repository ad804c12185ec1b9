/*
 * Checks the macro that declares an enum together with a table of its names, and the lookups that
 * use the table in both directions. Text is matched to a name after the prefix is set aside,
 * either given as text or as a number of characters, with hyphens dropped and ASCII case ignored.
 * Lookups that return an ordinal give -1 when nothing matches.
 */
#include "platform/rtl/enum_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ht {

// The enumerators count from 0 in the order listed, so an ordinal is also an index into the names.
// The second enum mixes two prefixes of equal length for the lookups by prefix length.
HT_ENUM(TTestDisplayStyle, dsNone, dsInline, dsBlock, dsInlineBlock, dsListItem)
HT_ENUM(TTestMixed, tmAlpha, xyBeta, tmGamma)

namespace {

TEST(EnumNames, DefinesEnumInOrderWithNames) {
  static_assert(dsNone == 0 && dsInlineBlock == 3 && dsListItem == 4);
  static_assert(EnumCount<TTestDisplayStyle>() == 5);
  EXPECT_EQ(EnumName(dsInlineBlock), u"dsInlineBlock");
  EXPECT_EQ(EnumName(dsNone), u"dsNone");
  // The count is 5, so 5 is the first index past the end; it and -1 give an empty name rather than
  // reading outside the table.
  EXPECT_EQ(EnumName(EnumTypeInfo<TTestDisplayStyle>(), 5), u"");
  EXPECT_EQ(EnumName(EnumTypeInfo<TTestDisplayStyle>(), -1), u"");
  EXPECT_EQ(String(EnumTypeInfo<TTestDisplayStyle>()->TypeName), u"TTestDisplayStyle");
}

TEST(EnumNames, LooksUpByNameWithPrefix) {
  struct Case {
    const char16_t* name;
    const char16_t* prefix;
    Integer expected;
  } cases[] = {
      {u"inline-block", u"ds", dsInlineBlock},
      {u"INLINE-BLOCK", u"ds", dsInlineBlock},
      {u"inlineblock", u"DS", dsInlineBlock},
      {u"list-item", u"ds", dsListItem},
      {u"-in-line-", u"ds", dsInline},  // every hyphen goes
      {u"dsblock", u"", dsBlock},
      {u"block", u"", -1},
      {u"", u"ds", -1},
      {u"inline block", u"ds", -1},
      {u"inline-blocks", u"ds", -1},
      {u"inlin", u"ds", -1},
      {u"blöck", u"ds", -1},
      {u"bl\u212Ack", u"ds", -1},  // no Unicode case folding (KELVIN SIGN is not "k")
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnumValueByName<TTestDisplayStyle>(c.name, c.prefix), c.expected)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
  // A very long name is refused without work proportional to the table.
  EXPECT_EQ(EnumValueByName<TTestDisplayStyle>(String(100000, u'a'), u"ds"), -1);
}

TEST(EnumNames, LooksUpByPrefixLength) {
  EXPECT_EQ(EnumValueByName<TTestDisplayStyle>(u"Inline-Block", 2), dsInlineBlock);
  EXPECT_EQ(EnumValueByName<TTestDisplayStyle>(u"dsblock", 0), dsBlock);
  // Cutting three characters leaves "lock" of dsBlock, which no longer equals "block".
  EXPECT_EQ(EnumValueByName<TTestDisplayStyle>(u"block", 3), -1);
  // Names with different prefixes: each name loses its own first characters.
  EXPECT_EQ(EnumValueByName<TTestMixed>(u"beta", 2), xyBeta);
  EXPECT_EQ(EnumValueByName<TTestMixed>(u"gamma", 2), tmGamma);
  EXPECT_EQ(EnumValueByName<TTestMixed>(u"delta", 2), -1);
}

TEST(EnumNames, ClassicFormReportsThroughOutValue) {
  // Starts at a value that is neither a result nor -1, so the checks show that v is written on
  // success and on failure alike. Missing type information counts as a failed lookup.
  Integer v = 99;
  EXPECT_TRUE(EnumValueByName(u"ds", u"block", EnumTypeInfo<TTestDisplayStyle>(), v));
  EXPECT_EQ(v, dsBlock);
  EXPECT_FALSE(EnumValueByName(u"ds", u"nope", EnumTypeInfo<TTestDisplayStyle>(), v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(EnumValueByName(u"ds", u"block", nullptr, v));
  EXPECT_EQ(v, -1);

  TTestDisplayStyle d = dsNone;
  EXPECT_TRUE(EnumValueByName(u"ds", u"list-item", d));
  EXPECT_EQ(d, dsListItem);
  // Unlike the form with an Integer, the typed form leaves its variable as it was on failure, so d
  // keeps the style found before.
  EXPECT_FALSE(EnumValueByName(u"ds", u"x", d));
  EXPECT_EQ(d, dsListItem);
}

}  // namespace
}  // namespace ht
