/*
 * Checks what the typed getters of a node's computed style answer for given markup and CSS. A test
 * builds a TStyledDocument from HTML and, where needed, a sheet, finds a node by selector and
 * compares the getter's answer with an expected keyword, number or measure. Tables of CSS or
 * markup rows build a fresh document per row, so no declaration carries over to the next, and a
 * failure prints the row's input. Where an answer depends on box sizes or the font size, the test
 * writes those fields itself before asking, since percentages and em lengths are resolved against
 * them.
 */
#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

TEST(StyleGetters, DefaultsWithoutDeclarations) {
  TStyledDocument doc(u"<div><span id=s>x</span></div>");
  TBaseElementStyle& s = doc.Style(u"#s");
  EXPECT_EQ(s.Float(), fNone);
  EXPECT_EQ(s.JustifyContent(), jcFlexStart);
  EXPECT_EQ(s.AlignItems(), aiNormal);
  // The default of align-self is the inherit keyword itself, so this getter answers aiInherit with
  // or without a declaration.
  EXPECT_EQ(s.AlignSelf(), aiInherit);
  EXPECT_EQ(s.FlexDirection(), fdRow);
  EXPECT_EQ(s.FlexWrap(), fwNowrap);
  EXPECT_FLOAT_EQ(s.FlexGrow(), 0);
  EXPECT_FLOAT_EQ(s.FlexShrink(), 1);
  EXPECT_EQ(s.Appearance(), caNone);
  EXPECT_EQ(s.Resize(), erNone);
  EXPECT_EQ(s.TableLayout(), tlAuto);
  EXPECT_EQ(s.TextOverflow(), toClip);
  EXPECT_EQ(s.TextDecorationStyle(), tsSolid);
  EXPECT_EQ(s.Draggable(), dgFalse);
  EXPECT_EQ(s.PageBreakBefore(), pbAuto);
  EXPECT_EQ(s.PageBreakInside(), pbAuto);
  EXPECT_EQ(s.BreakAfter(), cbaAuto);
  EXPECT_EQ(s.BackgroundRepeat(), brRepeat);
  EXPECT_EQ(s.BackgroundAttachment(), baScroll);
  EXPECT_EQ(s.BackgroundOrigin(), boPaddingBox);
  EXPECT_EQ(s.TextTransform(), cttNone);
  EXPECT_EQ(s.Cursor(), ecAuto);
  EXPECT_EQ(s.Direction(), cdLTR);
  EXPECT_EQ(s.WritingMode(), wmHorizontalTB);
  EXPECT_EQ(s.WordWrap(), wwNormal);
  EXPECT_EQ(s.Hyphens(), chNone);
  EXPECT_EQ(s.BorderCollapse(), bcSeparate);
  EXPECT_EQ(s.ListStyleType(), lstDisk);
  EXPECT_EQ(s.ListStylePosition(), lspOutside);
  EXPECT_EQ(s.PointerEvents(), peAuto);
  EXPECT_TRUE(s.ContentEditable());
  EXPECT_EQ(s.ColumnCount(), 1);
  EXPECT_FLOAT_EQ(s.Opacity(), 1);
  EXPECT_EQ(s.TextDecorationLine(), tlNone);
  EXPECT_EQ(s.BoxSizing(), bsContentbox);
  EXPECT_EQ(s.VerticalAlign(), vaBaseLine);
  EXPECT_EQ(s.OverflowX(), eoVisible);
  EXPECT_EQ(s.OverflowY(), eoVisible);
  EXPECT_EQ(s.Page(), 0);
  EXPECT_EQ(s.Filter(), nullptr);
  EXPECT_EQ(s.TabStops(), nullptr);
  EXPECT_TRUE(s.PageSize().empty());
  EXPECT_TRUE(s.RunningBlock().empty());
  EXPECT_TRUE(s.Left().GetAuto());
  EXPECT_TRUE(s.MaxHeight().GetAuto());
  // The gap between columns is one em, never auto.
  const TMeasure gap = s.ColumnGap();
  EXPECT_FALSE(gap.GetAuto());
  EXPECT_EQ(gap.FMUnit, muEM);
  EXPECT_FLOAT_EQ(gap.FValue, 1);
  // Line height: the multiplier 1.2, marked as not set (the body's "normal" of the user-agent sheet, inherited).
  const TMeasure lh = s.LineHeight();
  EXPECT_EQ(lh.FMUnit, muNone);
  EXPECT_FLOAT_EQ(lh.FValue, 1.2f);
  // The flag is what tells this 1.2 from a declared "line-height: 1.2"; value and unit alone would
  // be equal.
  EXPECT_TRUE(lh.Flags.Contains(mfInitial));
  const TCSSColumnRule rule = s.ColumnRule();
  EXPECT_TRUE(rule.Width.GetAuto());
  EXPECT_EQ(rule.Style, lsNone);
}

TEST(StyleGetters, KeywordGettersNeverAnswerTheInheritMarker) {
  // Getters that do not follow "inherit" answer their default, never the marker as an ordinal.
  TStyledDocument doc(
      u"<div id=p><p id=c>x</p></div>",
      u"#p {float: left; align-self: center; cursor: pointer; column-count: 3; opacity: .5; flex-grow: 2; "
      u"overflow-x: hidden; text-align: right}"
      u"#c {float: inherit; align-self: inherit; cursor: inherit; column-count: inherit; opacity: inherit; "
      u"flex-grow: inherit; flex-shrink: inherit; overflow-x: inherit; text-align: inherit; page-break-inside: "
      u"inherit; list-style-position: inherit}");
  // The parent's values differ from the defaults on purpose: a getter that followed "inherit"
  // would answer 3 columns instead of 1, opacity .5 instead of 1, flex-grow 2 instead of 0. The
  // parent leaves flex-shrink, page-break-inside and list-style-position undeclared, so those
  // checks only show that the marker does not leak out.
  TBaseElementStyle& c = doc.Style(u"#c");
  EXPECT_EQ(c.Float(), fNone);
  EXPECT_EQ(c.AlignSelf(), aiInherit);
  // A declared "inherit" gives the default here, while a cursor that is not declared at all does
  // take the parent's value, as DeclaredKeywordsAndNumbers shows.
  EXPECT_EQ(c.Cursor(), ecAuto);
  EXPECT_EQ(c.ColumnCount(), 1);
  EXPECT_FLOAT_EQ(c.Opacity(), 1);
  EXPECT_FLOAT_EQ(c.FlexGrow(), 0);
  EXPECT_FLOAT_EQ(c.FlexShrink(), 1);
  EXPECT_EQ(c.OverflowX(), eoVisible);
  EXPECT_EQ(c.PageBreakInside(), pbAuto);
  EXPECT_EQ(c.ListStylePosition(), lspOutside);
  // text-align walks on to the parent's answer.
  EXPECT_EQ(c.TextAlign(), thRight);
}

TEST(StyleGetters, DeclaredKeywordsAndNumbers) {
  TStyledDocument doc(
      u"<div id=p style='cursor: pointer; list-style-type: square; direction: rtl'><p id=c>x</p></div>",
      u"#c {float: right; justify-content: center; align-items: stretch; flex-wrap: wrap; flex-grow: 2; "
      u"flex-shrink: 0; resize: both; draggable: true; page-break-before: always; overflow: hidden; "
      u"overflow-y: scroll; box-sizing: border-box; text-decoration-line: underline; column-count: 2.5; "
      u"opacity: .25; contenteditable: false; size: A4 landscape; position: running(header)}");
  TBaseElementStyle& c = doc.Style(u"#c");
  EXPECT_EQ(c.Float(), fRight);
  EXPECT_EQ(c.JustifyContent(), jcCenter);
  EXPECT_EQ(c.AlignItems(), aiStretch);
  EXPECT_EQ(c.FlexWrap(), fwWrap);
  EXPECT_FLOAT_EQ(c.FlexGrow(), 2);
  EXPECT_FLOAT_EQ(c.FlexShrink(), 0);
  EXPECT_EQ(c.Resize(), erBoth);
  EXPECT_EQ(c.Draggable(), dgTrue);
  EXPECT_EQ(c.PageBreakBefore(), pbAlways);
  // "overflow" sets both axes and the later "overflow-y" replaces only the vertical one, so the
  // order of the two declarations in the sheet matters.
  EXPECT_EQ(c.OverflowX(), eoHidden);
  EXPECT_EQ(c.OverflowY(), eoScroll);
  EXPECT_EQ(c.BoxSizing(), bsBorderbox);
  EXPECT_EQ(c.TextDecorationLine(), tlUnderline);
  EXPECT_EQ(c.ColumnCount(), 2);  // halves to even
  EXPECT_FLOAT_EQ(c.Opacity(), 0.25f);
  EXPECT_FALSE(c.ContentEditable());
  EXPECT_EQ(c.PageSize(), u"A4 landscape");
  // Inherited from the parent.
  EXPECT_EQ(c.Cursor(), ecPointer);
  // The child's rule names none of these properties; the values can only come from the parent's
  // style attribute.
  EXPECT_EQ(c.ListStyleType(), lstSquare);
  EXPECT_EQ(c.Direction(), cdRTL);
}

TEST(StyleGetters, OverflowWrapIsReadAsWordWrapIs) {
  TStyledDocument doc(u"<div id=a>x</div><div id=b>y</div><div id=c><span id=s>z</span></div>",
                      u"#a {overflow-wrap: break-word} #b {word-wrap: break-word} #c {overflow-wrap: anywhere}");
  EXPECT_EQ(doc.Style(u"#a").WordWrap(), wwBreakWord);
  EXPECT_EQ(doc.Style(u"#b").WordWrap(), wwBreakWord);
  // The span declares nothing and its parent has "anywhere", which must not arrive as wwBreakWord.
  EXPECT_EQ(doc.Style(u"#s").WordWrap(), wwNormal);
}

TEST(StyleGetters, ColumnCountStaysWithinLimits) {
  struct Case {
    const char16_t* value;
    Integer count;
  };
  // The count is held between 1 and 1000: 0 and -4 rise to 1, a million drops to 1000. 1e30 fits
  // no integer type, so the limit has to apply while the number is still floating point;
  // converting such a value first is undefined in C++.
  const Case cases[] = {{u"3", 3}, {u"0", 1}, {u"-4", 1}, {u"1e30", 1000}, {u"1000000", 1000}};
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {column-count: ") + k.value + u"}");
    EXPECT_EQ(doc.Style(u"#d").ColumnCount(), k.count) << Utf16ToUtf8(k.value);
  }
}

TEST(StyleGetters, PercentagesReferToTheirReference) {
  TStyledDocument doc(u"<div id=p><p id=c>x</p></div>",
                      u"#c {margin-left: 10%; margin-top: 5%; padding-right: 10%; width: 50%; left: 25%; "
                      u"top: 10%; text-indent: 10%; min-width: 20%; flex-basis: 30%; letter-spacing: 50%; "
                      u"background-position-x: 50%; line-height: 150%}");
  TStyledHTMLNode* p = doc.Find(u"#p");
  TStyledHTMLNode* c = doc.Find(u"#c");
  // The sizes set below on p only matter if p is the box the child's percentages refer to, so the
  // test stops here otherwise.
  ASSERT_EQ(c->Container, p);
  // The sizes all differ, so a wrong reference shows up as a wrong number: margin-top 5% is 10
  // from the container's width of 200, but would be 20 from its height of 400.
  p->InnerWidth = 200;
  p->InnerHeight = 400;
  c->InnerWidth = 80;
  c->InnerHeight = 60;
  TBaseElementStyle& s = *c->BaseStyle();
  // Stands for the computed font size in pixels. Letter-spacing 50% then gives 10 and line-height
  // 150% gives 30. It must be set before the measures are converted.
  s.IntFontSize = 20;
  struct Case {
    const char* name;
    TMeasure m;
    Single px;
  };
  // With the container at 200 by 400 and the node 80 wide: width 50% is 100, left 25% is 50, top
  // 10% of the height is 40. Text-indent and background-position-x use the node's own width: 10%
  // of 80 is 8, 50% of 80 is 40.
  const Case cases[] = {
      {"margin-left", s.MarginLeft(), 20},  {"margin-top (the container's width)", s.MarginTop(), 10},
      {"padding-right", s.PaddingRight(), 20}, {"width", s.Width(), 100},
      {"left", s.Left(), 50},               {"top (the container's height)", s.Top(), 40},
      {"text-indent (own width)", s.TextIndent(), 8}, {"min-width", s.MinWidth(), 40},
      {"flex-basis", s.FlexBasis(), 60},    {"letter-spacing (font size)", s.LetterSpacing(), 10},
      {"background-position-x (own width)", s.BackgroundPositionX(), 40},
      {"line-height (font size)", s.LineHeight(), 30},
  };
  // Each case is copied, so ToPixels is called on a measure that is not const.
  for (Case k : cases) EXPECT_FLOAT_EQ(k.m.ToPixels(), k.px) << k.name;
}

TEST(StyleGetters, LineHeightForms) {
  struct Case {
    const char16_t* css;
    TMeasureUnit unit;
    Single value;
  };
  // The getter keeps the declared form and does not convert to pixels: a plain number is a
  // multiplier with unit muNone, and 150% stays 150 with muPercent. In the font shorthand the line
  // height is the part after the slash.
  const Case cases[] = {
      {u"line-height: normal", muNone, 1.2f},
      {u"line-height: 1.5", muNone, 1.5f},
      {u"line-height: 20px", muPX, 20},
      {u"font: bold 12px/1.5 Arial", muNone, 1.5f},
      {u"font: 12px/150% Arial", muPercent, 150},
  };
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {") + k.css + u"}");
    TBaseElementStyle& s = doc.Style(u"#d");
    const TMeasure m = s.LineHeight();
    EXPECT_EQ(m.FMUnit, k.unit) << Utf16ToUtf8(k.css);
    EXPECT_FLOAT_EQ(m.FValue, k.value) << Utf16ToUtf8(k.css);
  }
  // The part before the slash must still reach the font size: 12px/1.5 gives 12 pixels, not 18.
  TStyledDocument doc(u"<div id=d>x</div>", u"#d {font: bold 12px/1.5 Arial}");
  EXPECT_FLOAT_EQ(doc.Style(u"#d").FontSize().ToPixels(), 12);
}

TEST(StyleGetters, LineHeightIsInheritedThroughEveryAncestor) {
  // An inline box inherits across block ancestors too: a span inside a paragraph takes the body's line-height.
  struct Case {
    const char16_t* html;
    const char16_t* css;
    Single value;
  };
  // The nearest declaring ancestor wins: in the last row the paragraph's 3 hides the 1 of the
  // outer div. The third row shows that a line height set through the font shorthand is passed
  // down as well.
  const Case cases[] = {
      {u"<div id=d><span id=a><b id=b>x</b></span></div>", u"#d {line-height: 2}", 2},
      {u"<div id=d><p><span id=b>x</span></p></div>", u"#d {line-height: 1}", 1},
      {u"<div id=d><p><i><span id=b>x</span></i></p></div>", u"#d {font: 12px/1.5 Arial}", 1.5f},
      {u"<div id=d><p style='line-height: 3'><span id=b>x</span></p></div>", u"#d {line-height: 1}", 3},
  };
  for (const Case& k : cases) {
    TStyledDocument doc(k.html, k.css);
    const TMeasure m = doc.Style(u"#b").LineHeight();
    EXPECT_FLOAT_EQ(m.FValue, k.value) << Utf16ToUtf8(k.html);
    // A value declared on an ancestor counts as set, so the mark of the default must be gone.
    EXPECT_FALSE(m.Flags.Contains(mfInitial)) << Utf16ToUtf8(k.html);
  }
}

TEST(StyleGetters, FontFamilyInheritNamesTheParentsFamily) {
  struct Case {
    const char16_t* css;
    const char16_t* family;
  };
  // The innermost element is asked each time, with an undeclared paragraph between #s and #d.
  // "inherit" has to be followed past that paragraph, through two such declarations in a row, and
  // when it comes from the font shorthand. In the last row the search ends at the nearest real
  // family, Arial, and does not go on to Courier New.
  const Case cases[] = {
      {u"#d {font-family: Verdana} #s {font-family: inherit}", u"Verdana"},
      {u"#d {font-family: Verdana} #s {font: inherit}", u"Verdana"},
      {u"#d {font-family: Verdana} #s {font-family: inherit} #b {font-family: inherit}", u"Verdana"},
      {u"#d {font: 12px Courier New} #s {font-family: Arial} #b {font-family: inherit}", u"Arial"},
  };
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d><p><span id=s><b id=b>x</b></span></p></div>", k.css);
    EXPECT_EQ(Utf16ToUtf8(doc.Style(u"#b").FontFamily()), Utf16ToUtf8(k.family)) << Utf16ToUtf8(k.css);
  }
}

TEST(StyleGetters, TextAlignFollowsTheDirection) {
  struct Case {
    const char16_t* css;
    THAlign align;
  };
  // "start" and "end" are resolved to a side before the getter answers: end is right under the
  // default left-to-right direction, start is right under rtl. The empty row yields a rule without
  // declarations and so tests the plain default.
  const Case cases[] = {
      {u"", thLeft},
      {u"direction: rtl; text-align: start", thRight},
      {u"text-align: end", thRight},
      {u"text-align: center", thCenter},
      {u"direction: rtl", thRight},  // the node's default (start) under right-to-left
  };
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {") + k.css + u"}");
    EXPECT_EQ(doc.Style(u"#d").TextAlign(), k.align) << Utf16ToUtf8(k.css);
  }
}

TEST(StyleGetters, VerticalAlignOfInlineChildren) {
  TStyledDocument sup(u"<p><span id=a><i id=b>x</i></span></p>", u"#a {vertical-align: super}");
  // The inner element declares nothing, yet takes the super of its inline parent; middle, below,
  // is not handed down this way.
  EXPECT_EQ(sup.Style(u"#b").VerticalAlign(), vaSuper);
  TStyledDocument middle(u"<p><span id=a><i id=b>x</i></span></p>", u"#a {vertical-align: middle}");
  EXPECT_EQ(middle.Style(u"#b").VerticalAlign(), vaBaseLine);
  // Shows that middle was read on the parent, so the child's baseline above is not caused by a
  // lost declaration.
  EXPECT_EQ(middle.Style(u"#a").VerticalAlign(), vaMiddle);
  // "inherit" moves to the parent while the parent declares it too.
  TStyledDocument inherit(u"<p><span id=a><i id=b>x</i></span></p>",
                          u"#a {vertical-align: sub} #b {vertical-align: inherit}");
  EXPECT_EQ(inherit.Style(u"#b").VerticalAlign(), vaSub);
  TStyledDocument orphan(u"<p><i id=b>x</i></p>", u"#b {vertical-align: inherit}");
  // The paragraph has no vertical-align to give, so "inherit" ends at the baseline default.
  EXPECT_EQ(orphan.Style(u"#b").VerticalAlign(), vaBaseLine);
}

TEST(StyleGetters, PageValues) {
  struct Case {
    const char16_t* value;
    Integer page;
  };
  // A number followed by "of" comes back negated, 3 as -3, and so shares the negative range with
  // the fixed codes for last, odd and even. Unknown text gives 0, the same as no declaration.
  const Case cases[] = {{u"3", 3}, {u"3 of", -3}, {u"first", 1}, {u"last", -9991}, {u"odd", -9992},
                        {u"even", -9993}, {u"x", 0}};
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {page: ") + k.value + u"}");
    EXPECT_EQ(doc.Style(u"#d").Page(), k.page) << Utf16ToUtf8(k.value);
  }
}

TEST(StyleGetters, PixelGettersNeedTheirGroupAndIgnoreZoom) {
  TStyledDocument doc(u"<div id=d>x</div><div id=z>y</div>",
                      u"#d {margin-top: 0; padding-left: 2em} #z {zoom: 2; margin-left: 1in; margin-top: 2em}");
  TBaseElementStyle& d = doc.Style(u"#d");
  // Set after the document is built and still effective: 2em gives 20 because em lengths are
  // resolved when the getter runs.
  d.IntFontSize = 10;
  EXPECT_FLOAT_EQ(d.MarginTopPx(), 0);
  EXPECT_FLOAT_EQ(d.PaddingLeftPx(), 20);
  TBaseElementStyle& z = doc.Style(u"#z");
  z.IntFontSize = 10;
  // One inch is 96 pixels; the node's zoom of 2 is left out here, while ToPixels below includes it
  // and gives 192.
  EXPECT_FLOAT_EQ(z.MarginLeftPx(), 96);
  EXPECT_FLOAT_EQ(z.OwnPropPx(cspMarginTop), 20);
  // The measure converts with the zoom.
  EXPECT_FLOAT_EQ(z.MarginLeft().ToPixels(), 192);
}

TEST(StyleGetters, ColumnRuleReadsWidthStyleAndColour) {
  TStyledDocument doc(u"<div id=d>x</div>", u"#d {column-rule: 2px dashed #ff0000}");
  const TCSSColumnRule r = doc.Style(u"#d").ColumnRule();
  EXPECT_FLOAT_EQ(TMeasure(r.Width).ToPixels(), 2);
  EXPECT_EQ(r.Style, lsDashed);
  // The colour is stored with alpha in the top byte, and a six-digit value is opaque: ff0000
  // becomes FFFF0000.
  EXPECT_EQ(r.Color, 0xFFFF0000u);
}

}  // namespace
}  // namespace ht
