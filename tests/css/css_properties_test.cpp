/*
 * Pins down the tables that tie CSS names to enum constants and to property rows. Keywords are
 * found through the names of enum constants, so a property row carries an enum type and a prefix,
 * and the tests check that names and ordinals convert both ways. The remaining tests check
 * individual rows, the members of shorthands and late registration, which changes the same table
 * the other tests read.
 */
#include "css/css_properties.h"

#include <gtest/gtest.h>

#include "base/dictionary.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(CSSProperties, EveryKeywordRoundTripsThroughItsName) {
  struct Enum {
    PEnumInfo info;
    const char16_t* prefix;
  };
  // A constant's name is this prefix followed by the keyword. Some prefixes serve two types, such
  // as "fw" for flex wrap and font weight or "tl" for table layout and decoration line, so a
  // lookup needs the type as well as the prefix.
  const Enum enums[] = {
      {EnumTypeInfo<TBackgroundAttachment>(), u"ba"},
      {EnumTypeInfo<TBackgroundOrigin>(), u"bo"},
      {EnumTypeInfo<TBackgroundRepeat>(), u"br"},
      {EnumTypeInfo<TBorderCollapse>(), u"bc"},
      {EnumTypeInfo<TBoxSizing>(), u"bs"},
      {EnumTypeInfo<TCSSAlignItems>(), u"ai"},
      {EnumTypeInfo<TCSSAppearance>(), u"ca"},
      {EnumTypeInfo<TCSSBreakAfter>(), u"cba"},
      {EnumTypeInfo<TCSSCursor>(), u"ec"},
      {EnumTypeInfo<TCSSDirection>(), u"cd"},
      {EnumTypeInfo<TCSSDraggable>(), u"dg"},
      {EnumTypeInfo<TCSSFlexDirection>(), u"fd"},
      {EnumTypeInfo<TCSSFlexWrap>(), u"fw"},
      {EnumTypeInfo<TCSSFontStyle>(), u"cfs"},
      {EnumTypeInfo<TCSSFontWeight>(), u"fw"},
      {EnumTypeInfo<TCSSHyphens>(), u"ch"},
      {EnumTypeInfo<TCSSJustifyContent>(), u"jc"},
      {EnumTypeInfo<TCSSListStylePosition>(), u"lsp"},
      {EnumTypeInfo<TCSSPageBreak>(), u"pb"},
      {EnumTypeInfo<TCSSPointerEvents>(), u"pe"},
      {EnumTypeInfo<TCSSTableLayout>(), u"tl"},
      {EnumTypeInfo<TCSSTextDecorationLine>(), u"tl"},
      {EnumTypeInfo<TCSSTextDecorationStyle>(), u"ts"},
      {EnumTypeInfo<TCSSTextOverflow>(), u"to"},
      {EnumTypeInfo<TCSSTextTransform>(), u"ctt"},
      {EnumTypeInfo<TCSSTiming>(), u"tm"},
      {EnumTypeInfo<TCSSVisibility>(), u"cv"},
      {EnumTypeInfo<TCSSWordBreak>(), u"wb"},
      {EnumTypeInfo<TCSSWordWrap>(), u"ww"},
      {EnumTypeInfo<TCSSWritingMode>(), u"wm"},
      {EnumTypeInfo<TDisplayStyle>(), u"ds"},
      {EnumTypeInfo<TElementOverflow>(), u"eo"},
      {EnumTypeInfo<TElementPosition>(), u"ep"},
      {EnumTypeInfo<TElementResize>(), u"er"},
      {EnumTypeInfo<TFloat>(), u"f"},
      {EnumTypeInfo<TFontKerningMode>(), u"km"},
      {EnumTypeInfo<THAlign>(), u"th"},
      {EnumTypeInfo<TLineStyle>(), u"ls"},
      {EnumTypeInfo<TListStyleType>(), u"lst"},
      {EnumTypeInfo<TVAlign>(), u"va"},
      {EnumTypeInfo<TWhiteSpace>(), u"ws"},
  };
  // Adding or removing an entry above means changing this number too.
  EXPECT_EQ(std::size(enums), 41u);
  for (const Enum& e : enums) {
    const String prefix = e.prefix;
    for (Integer ord = 0; ord < e.info->Count; ++ord) {
      const String name = EnumName(e.info, ord);
      // Stops the test on a mismatch, since the next step cuts the prefix off by its length and
      // would otherwise look up a meaningless rest.
      ASSERT_EQ(name.substr(0, prefix.size()), prefix) << Utf16ToUtf8(name);
      // Neither a valid ordinal nor the -1 that KeywordOrdinal gives for an unknown keyword, so a
      // lookup that writes nothing is noticed.
      Integer found = -2;
      EXPECT_TRUE(EnumValueByName(prefix, name.substr(prefix.size()), e.info, found)) << Utf16ToUtf8(name);
      EXPECT_EQ(found, ord) << Utf16ToUtf8(name);
      EXPECT_EQ(EnumName(e.info, found), name);
    }
  }
}

TEST(CSSProperties, OrdinalsAndSpellings) {
  // Fixed numbers sampled along the enum: inserting or removing a constant shifts the ones after
  // it and fails here.
  EXPECT_EQ(cspBorderTopLeftradius, 56);
  EXPECT_EQ(cspbackgroundPositionY, 109);
  EXPECT_EQ(cspClipPath, 124);
  EXPECT_EQ(cspBreakAfter, 133);
  EXPECT_EQ(cspFontKerning, 164);
  // The separately declared count has to follow the enum whenever a property is added.
  EXPECT_EQ(EnumCount<TCSSProperty>(), CSSPropertyCount);
  EXPECT_EQ(lstDisk, 2);
  EXPECT_EQ(fw900, 12);
  EXPECT_EQ(thXCenter, 7);
  EXPECT_EQ(cbaRegion, 13);
  EXPECT_EQ(EnumName(bsContentbox), u"bsContentbox");
}

TEST(CSSProperties, KeywordsFindTheirValues) {
  struct Case {
    const char16_t* property;
    const char16_t* keyword;
    Integer ordinal;
  };
  // Letter case and hyphens do not matter, so "INLINE-table" finds dsInlineTable. "disc" and
  // "disk" both give lstDisk, and "700" finds fw700 because the prefix comes before the digits.
  // Unknown keywords give -1, as does any keyword of contenteditable, whose row has no enum type.
  const Case cases[] = {
      {u"display", u"inline-block", dsInlineBlock},
      {u"display", u"INLINE-table", dsInlineTable},
      {u"list-style-type", u"disc", lstDisk},
      {u"list-style-type", u"disk", lstDisk},
      {u"list-style-type", u"upper-roman", lstUpperRoman},
      {u"font-weight", u"700", fw700},
      {u"text-decoration-line", u"line-through", tlLineThrough},
      {u"table-layout", u"fixed", tlFixed},
      {u"flex-wrap", u"wrap", fwWrap},
      {u"cursor", u"pointer", ecPointer},
      {u"display", u"nonsense", -1},
      {u"float", u"", -1},
      {u"contenteditable", u"true", -1},
  };
  for (const Case& c : cases) {
    TCSSPropRec* row = FindCSSProperty(c.property);
    ASSERT_NE(row, nullptr) << Utf16ToUtf8(c.property);
    EXPECT_EQ(row->KeywordOrdinal(c.keyword), c.ordinal) << Utf16ToUtf8(c.keyword);
  }
}

// Uses the row without a null check, so the name has to be a registered property.
std::vector<String> MemberNames(const char16_t* name) {
  std::vector<String> out;
  for (TCSSPropRec* m : FindCSSProperty(name)->Members) out.push_back(m->Name);
  return out;
}

TEST(CSSProperties, TableRows) {
  // A lower bound, because rows can still be registered at run time, as LaterRowsJoinTheTable
  // does.
  EXPECT_GE(CSSPropertyTable->Count(), 149);
  // Member order is part of the check: top, right, bottom, left, the order in which CSS assigns
  // the values of the shorthand.
  EXPECT_EQ(MemberNames(u"margin"), (std::vector<String>{u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"}));
  // Corners run clockwise from the top left, again the CSS value order.
  EXPECT_EQ(MemberNames(u"border-radius"),
            (std::vector<String>{u"border-top-left-radius", u"border-top-right-radius", u"border-bottom-right-radius",
                                 u"border-bottom-left-radius"}));
  // The members are themselves shorthands, not the longhands of the single sides.
  EXPECT_EQ(MemberNames(u"border"), (std::vector<String>{u"border-color", u"border-style", u"border-width"}));
  EXPECT_EQ(MemberNames(u"outline"), (std::vector<String>{u"outline-style", u"outline-color", u"outline-width"}));
  EXPECT_TRUE(MemberNames(u"display").empty());

  TCSSPropRec* font = FindCSSProperty(u"font");
  EXPECT_EQ(font->ID, cspFont);
  EXPECT_EQ(font->PropType, cptComplex);
  EXPECT_EQ(font->RelativeTo, 2);
  EXPECT_EQ(font->Members.size(), 4u);

  // The flag belongs to each row, so two sides of the same border can differ.
  EXPECT_TRUE(FindCSSProperty(u"border-left")->Relayout);
  EXPECT_FALSE(FindCSSProperty(u"border-top")->Relayout);
  EXPECT_FLOAT_EQ(FindCSSProperty(u"opacity")->DefaultValue, 1);
  EXPECT_FLOAT_EQ(FindCSSProperty(u"zoom")->DefaultValue, 1);
  EXPECT_FLOAT_EQ(FindCSSProperty(u"width")->DefaultValue, 0);
  EXPECT_EQ(FindCSSProperty(u"height")->RelativeTo, 4);
  EXPECT_EQ(FindCSSProperty(u"background-position-y")->RelativeTo, 1);
  EXPECT_TRUE(FindCSSProperty(u"color")->Inherited);
  EXPECT_EQ(FindCSSProperty(u"table-layout")->EnumPrefix, u"tl");
  EXPECT_EQ(FindCSSProperty(u"text-decoration-line")->EnumType, EnumTypeInfo<TCSSTextDecorationLine>());
  EXPECT_EQ(FindCSSProperty(u"contenteditable")->EnumType, nullptr);
  // Property names are matched exactly, unlike keywords, so "Color" finds no row although "color"
  // has one.
  EXPECT_EQ(FindCSSProperty(u"Color"), nullptr);
  EXPECT_EQ(FindCSSProperty(u"fill"), nullptr);
  // Even the unknown id has a row, so looking it up gives a usable result instead of null.
  EXPECT_EQ(CSSPropertyByID(cspUnknown)->Name, u"unknown");
}

TEST(CSSProperties, LaterRowsJoinTheTable) {
  // The row stays in the shared table after this test ends, as nothing here removes it.
  TCSSPropRec* row = RegisterCSSProperty(u"stroke-linecap", cspStrokeLinecap, cptString, true, 0, 0, false);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(FindCSSProperty(u"stroke-linecap"), row);
  EXPECT_EQ(CSSPropertyByID(cspStrokeLinecap), row);
  // Registering the same name again hands back the existing row instead of making a second one, so
  // pointers to it stay valid.
  EXPECT_EQ(RegisterCSSProperty(u"stroke-linecap", cspStrokeLinecap, cptString, true, 0, 0, false), row);
}

}  // namespace
}  // namespace ht
