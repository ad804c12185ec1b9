/*
 * Checks what a computed style answers for borders, outlines, corner radii, spacing and shadows.
 * Most tests lay a short piece of HTML and CSS into a TStyledDocument, fetch an element's style by
 * selector and compare the getters with literal pixel widths, line styles and 0xAARRGGBB colours.
 * Where a shorthand can reach a getter whole, RawDeclaration replaces the style's property list
 * with the unsplit declaration, and the same expectations run over both styles. Two tests work on
 * the node instead, one by setting a border width field and one by overriding the viewport scale.
 */
#include <gtest/gtest.h>

#include <memory>

#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"
#include "css/css_values.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

// Gives a style one declaration as written, before any shorthand is split, so that the getters' own reading of
// shorthands is what answers.
class RawDeclaration {
 public:
  // Text is a bare declaration with neither selector nor braces, such as "border-style: solid
  // dashed".
  explicit RawDeclaration(const String& Text) {
    Section = std::make_unique<TCSSSection>(true);
    AddDeclarations(*Section, Text);
  }
  // Puts this object's declarations in place of whatever the cascade gave S. FProps receives
  // addresses of values that Section owns, so this object has to stay alive for as long as S is
  // read.
  void ApplyTo(TBaseElementStyle& S) {
    // The list and the set describe the same properties, so both are emptied before either is
    // refilled; a leftover bit would announce a property that the list no longer holds.
    S.FProps.clear();
    S.PropertySet.reset();
    for (TCSSValue& v : Section->Values) {
      S.FProps.push_back(&v);
      S.PropertySet.set(static_cast<size_t>(v.PropID()));
    }
    // Comes last because it works on the finished list and set.
    S.UpdateGeneralProps();
  }
  std::unique_ptr<TCSSSection> Section;
};

// Each value runs through both routes. A side that is not given copies another: right and bottom
// copy top, and left copies right. So "solid dashed" gives solid at top and bottom and dashed at
// right and left, and a third word changes the bottom alone.
TEST(BorderGetters, BorderStyleListsGiveEachSideAsCSSDoes) {
  struct Case {
    const char16_t* value;
    TLineStyle top, right, bottom, left;
  };
  const Case cases[] = {
      {u"solid", lsSolid, lsSolid, lsSolid, lsSolid},
      {u"solid dashed", lsSolid, lsDashed, lsSolid, lsDashed},
      {u"solid dashed dotted", lsSolid, lsDashed, lsDotted, lsDashed},
      {u"solid dashed dotted double", lsSolid, lsDashed, lsDotted, lsDouble},
  };
  for (const Case& k : cases) {
    // Both as the cascade hands it (split into sides) and as one declaration the getter reads itself.
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {border-style: ") + k.value + u"}");
    // Declared before the document that borrows its values, so it is destroyed after it and the
    // style's pointers stay valid throughout.
    RawDeclaration raw(String(u"border-style: ") + k.value);
    TStyledDocument bare(u"<div id=e>x</div>");
    raw.ApplyTo(bare.Style(u"#e"));
    for (TBaseElementStyle* s : {&doc.Style(u"#d"), &bare.Style(u"#e")}) {
      EXPECT_EQ(s->BorderTopStyle(), k.top) << Utf16ToUtf8(k.value);
      EXPECT_EQ(s->BorderRightStyle(), k.right) << Utf16ToUtf8(k.value);
      EXPECT_EQ(s->BorderBottomStyle(), k.bottom) << Utf16ToUtf8(k.value);
      EXPECT_EQ(s->BorderLeftStyle(), k.left) << Utf16ToUtf8(k.value);
    }
  }
}

// The keywords thin, medium and thick must come out as 1, 3 and 5 through the full shorthand, the
// width property and the side shorthand alike. A line style without a width counts as medium,
// hence 3, while a missing style or none makes the width 0 even when 5px is declared.
TEST(BorderGetters, LineWidthKeywordsAreOneThreeAndFivePixelsEverywhere) {
  struct Case {
    const char16_t* css;
    Single top;
  };
  const Case cases[] = {
      {u"border: thin solid", 1},
      {u"border: medium solid", 3},
      {u"border: thick solid", 5},
      {u"border-style: solid; border-width: thin", 1},
      {u"border-style: solid; border-width: medium", 3},
      {u"border-style: solid; border-top-width: thick", 5},
      {u"border-top: thick solid red", 5},
      {u"border-top: 1px solid red", 1},
      {u"border-style: solid", 3},              // a style without a width
      {u"border-top-width: 5px", 0},            // a width without a style
      {u"border-top: 5px none", 0},
  };
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {") + k.css + u"}");
    TBaseElementStyle& s = doc.Style(u"#d");
    // The measure and the plain pixel getter are separate entry points and have to agree on every
    // row.
    EXPECT_FLOAT_EQ(s.BorderTopWidth().ToPixels(), k.top) << Utf16ToUtf8(k.css);
    EXPECT_FLOAT_EQ(s.BorderTopWidthPx(), k.top) << Utf16ToUtf8(k.css);
  }
  TStyledDocument outline(u"<div id=d>x</div><div id=e>y</div><div id=f>z</div>",
                          u"#d {outline: thick solid} #e {outline-style: solid; outline-width: medium} "
                          u"#f {outline: solid red}");
  EXPECT_FLOAT_EQ(outline.Style(u"#d").OutlineWidthPx(), 5);
  EXPECT_FLOAT_EQ(outline.Style(u"#e").OutlineWidthPx(), 3);
  EXPECT_FLOAT_EQ(outline.Style(u"#f").OutlineWidthPx(), 0);  // no default width for outlines
  EXPECT_EQ(outline.Style(u"#f").OutlineStyle(), lsSolid);
  EXPECT_EQ(outline.Style(u"#f").OutlineColor(), 0xFFFF0000u);
}

// A numeric width leaves the colour of the side shorthand readable, red being 0xFFFF0000, whereas
// a keyword width changes the colour answer and still yields its own width of 1.
TEST(BorderGetters, SideShorthandColours) {
  TStyledDocument doc(u"<div id=a>x</div><div id=b>y</div>",
                      u"#a {border-top: 1px solid red} #b {border-top: thin solid red}");
  TBaseElementStyle& a = doc.Style(u"#a");
  EXPECT_EQ(a.BorderTopStyle(), lsSolid);
  EXPECT_EQ(a.BorderTopColor(), 0xFFFF0000u);
  // The colour scan ends at the first word that is no line style: thin gives the default border colour.
  TBaseElementStyle& b = doc.Style(u"#b");
  EXPECT_EQ(b.BorderTopColor(), doc.Find(u"#b")->GetDefaultBorderColor());
  EXPECT_FLOAT_EQ(b.BorderTopWidth().ToPixels(), 1);
  // No border declared: 0.
  EXPECT_EQ(a.BorderLeftColor(), 0u);
}

// Covers the colour fallback for a border on four sides and for a single side: blue text gives
// 0xFF0000FF and green text 0xFF00FF00. In #c the red named in the shorthand wins over the green
// text.
TEST(BorderGetters, ABorderWithoutAColourTakesTheTextColour) {
  TStyledDocument doc(u"<div id=a>x</div><div id=b>y</div><div id=c>z</div>",
                      u"#a {color: #0000ff; border: 1px solid} #b {color: #00ff00; border-top: 2px dashed} "
                      u"#c {color: #00ff00; border: 1px solid red}");
  EXPECT_EQ(doc.Style(u"#a").BorderTopColor(), 0xFF0000FFu);
  EXPECT_EQ(doc.Style(u"#b").BorderTopColor(), 0xFF00FF00u);
  EXPECT_EQ(doc.Style(u"#c").BorderTopColor(), 0xFFFF0000u);
}

// The commas and blanks inside hsl() must not split the shorthand into further values. For
// hsl(120, 60%, 40%) the chroma is 0.8 * 0.6 = 0.48 and the base 0.4 - 0.24 = 0.16, so green is
// 0.64 * 255, about 163 or 0xA3, and the other two channels are 0.16 * 255, about 41 or 0x29.
TEST(BorderGetters, AnHslColourIsOneValueOfTheBorderShorthand) {
  TStyledDocument doc(u"<div id=a>x</div>", u"#a {border: 1px solid hsl(120, 60%, 40%); color: hsla(0, 100%, 50%, 1)}");
  TBaseElementStyle& a = doc.Style(u"#a");
  EXPECT_EQ(a.BorderTopColor(), 0xFF29A329u);
  EXPECT_FLOAT_EQ(a.BorderTopWidth().ToPixels(), 1);
  EXPECT_EQ(a.TextColor(), 0xFFFF0000u);
}

// The 4px stay without effect because no border style is declared for the element.
TEST(BorderGetters, BottomWidthNeedsAStyleSomewhere) {
  TStyledDocument doc(u"<div id=d>x</div>", u"#d {border-bottom-width: 4px}");
  EXPECT_FLOAT_EQ(doc.Style(u"#d").BorderBottomWidthPx(), 0);
}

// No border is declared here. For a table cell the getters answer from the node's own width
// fields: the 1 put in BorderTop reads as a solid line in the default border colour, and the
// untouched left side reads as none.
TEST(BorderGetters, ATableCellDrawsTheBorderItsNodeHolds) {
  TStyledDocument doc(u"<div id=d>x</div>", u"#d {display: table-cell}");
  TStyledHTMLNode* n = doc.Find(u"#d");
  n->BorderTop = 1;
  EXPECT_EQ(n->BaseStyle()->BorderTopStyle(), lsSolid);
  EXPECT_EQ(n->BaseStyle()->BorderLeftStyle(), lsNone);
  EXPECT_EQ(n->BaseStyle()->BorderTopColor(), n->GetDefaultBorderColor());
}

// BorderOneStyle asks whether the four sides look alike. One differing colour (#b) or one
// differing width (#c) is enough to deny it, while an element with no border at all has four equal
// sides and passes.
TEST(BorderGetters, WholeBorderTests) {
  TStyledDocument doc(u"<div id=a>x</div><div id=b>y</div><div id=c>z</div>",
                      u"#a {border: 2px solid red} #b {border: 2px solid red; border-left-color: blue} "
                      u"#c {border: 2px solid; border-right-width: 3px}");
  EXPECT_TRUE(doc.Style(u"#a").BorderPresent());
  EXPECT_TRUE(doc.Style(u"#a").BorderOneStyle());
  EXPECT_FALSE(doc.Style(u"#b").BorderOneStyle());
  EXPECT_FALSE(doc.Style(u"#c").BorderOneStyle());
  TStyledDocument none(u"<div id=d>x</div>");
  EXPECT_FALSE(none.Style(u"#d").BorderPresent());
  EXPECT_TRUE(none.Style(u"#d").BorderOneStyle());
}

// Radii run clockwise from the top left corner, and a missing one is taken from the corner
// diagonally opposite. So "1px 2px 3px" gives the bottom left corner the 2 of the top right.
TEST(BorderGetters, RadiiOfTheShorthandAndTheCorners) {
  struct Corners {
    Single tl, tr, br, bl;
  };
  // Gathers the horizontal radii only. The same x and y are overwritten by each call, so x has to
  // be stored before the next corner is read.
  auto corners = [](TBaseElementStyle& s) {
    TMeasure x, y;
    Corners c{};
    s.BorderTopLeftRadius(x, y);
    c.tl = x.ToPixels();
    s.BorderTopRightRadius(x, y);
    c.tr = x.ToPixels();
    s.BorderBottomRightRadius(x, y);
    c.br = x.ToPixels();
    s.BorderBottomLeftRadius(x, y);
    c.bl = x.ToPixels();
    return c;
  };
  struct Case {
    const char16_t* value;
    Corners expected;
  };
  const Case cases[] = {
      {u"1px 2px 3px 4px", {1, 2, 3, 4}},
      {u"1px 2px 3px", {1, 2, 3, 2}},
      {u"1px 2px", {1, 2, 1, 2}},
      {u"5px", {5, 5, 5, 5}},
  };
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {border-radius: ") + k.value + u"}");
    RawDeclaration raw(String(u"border-radius: ") + k.value);
    TStyledDocument bare(u"<div id=e>x</div>");
    raw.ApplyTo(bare.Style(u"#e"));
    for (TBaseElementStyle* s : {&doc.Style(u"#d"), &bare.Style(u"#e")}) {
      const Corners c = corners(*s);
      EXPECT_FLOAT_EQ(c.tl, k.expected.tl) << Utf16ToUtf8(k.value);
      EXPECT_FLOAT_EQ(c.tr, k.expected.tr) << Utf16ToUtf8(k.value);
      EXPECT_FLOAT_EQ(c.br, k.expected.br) << Utf16ToUtf8(k.value);
      EXPECT_FLOAT_EQ(c.bl, k.expected.bl) << Utf16ToUtf8(k.value);
    }
  }
  // A slash gives the whole border one vertical radius; the corners read the first value for both.
  TStyledDocument slash(u"<div id=d>x</div>", u"#d {border-radius: 10px / 5px}");
  TBaseElementStyle& s = slash.Style(u"#d");
  TMeasure rx, ry;
  // The whole-border getter keeps both halves of the slash apart, 10 across and 5 down.
  s.BorderRadius(rx, ry);
  EXPECT_FLOAT_EQ(rx.ToPixels(), 10);
  EXPECT_FLOAT_EQ(ry.ToPixels(), 5);
  s.BorderBottomRightRadius(rx, ry);
  EXPECT_FLOAT_EQ(rx.ToPixels(), 10);
  EXPECT_FLOAT_EQ(ry.ToPixels(), 10);
  Single mx = 0, my = 0;
  s.MaxBorderRadiusXY(mx, my);
  EXPECT_FLOAT_EQ(mx, 10);
  EXPECT_EQ(s.MaxBorderRadius(), 10);
}

// True only when each corner has exactly the radii asked for. An element without a radius matches
// 0 and 0, and "4px 5px" fails for 4 because two of its corners have 5.
TEST(BorderGetters, OneRadiusForAllCorners) {
  TStyledDocument doc(u"<div id=a>x</div><div id=b>y</div><div id=c>z</div>",
                      u"#b {border-radius: 4px} #c {border-radius: 4px 5px}");
  EXPECT_TRUE(doc.Style(u"#a").BorderOneRadius(0, 0));
  EXPECT_TRUE(doc.Style(u"#b").BorderOneRadius(4, 4));
  EXPECT_FALSE(doc.Style(u"#b").BorderOneRadius(0, 0));
  EXPECT_FALSE(doc.Style(u"#c").BorderOneRadius(4, 4));
}

// The first length is the horizontal gap and the second the vertical one.
TEST(BorderGetters, BorderSpacing) {
  TStyledDocument doc(u"<div id=d>x</div>", u"#d {border-spacing: 2px 5px}");
  EXPECT_FLOAT_EQ(doc.Style(u"#d").BorderSpacingX().ToPixels(), 2);
  EXPECT_FLOAT_EQ(doc.Style(u"#d").BorderSpacingY().ToPixels(), 5);
}

// The text shadow is declared on #g and read two levels down on the span, so it must be inherited.
// Text and box shadows are separate: #b has a box shadow and still reports no text shadow.
TEST(BorderGetters, ShadowsOfTheStyle) {
  TStyledDocument doc(u"<div id=g><div><span id=s>x</span></div></div><p id=b>y</p><p id=n>z</p>",
                      u"#g {text-shadow: 1px 1px 2px red} #b {box-shadow: 2px 3px 4px blue} "
                      u"#n {box-shadow: 2px 3px; opacity: 1}");
  EXPECT_FALSE(doc.Style(u"#s").NoTextShadow());
  const TElementShadow t = doc.Style(u"#s").TextShadow();
  EXPECT_EQ(t.Color, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(TMeasure(t.Blur).ToPixels(), 2);
  EXPECT_TRUE(doc.Style(u"#b").NoTextShadow());
  EXPECT_FALSE(doc.Style(u"#b").NoShadow());
  EXPECT_EQ(doc.Style(u"#b").BoxShadow().Color, 0xFF0000FFu);
  EXPECT_TRUE(doc.Style(u"#n").NoShadow());  // no blur: nothing to draw
  // Repeats the declaration that counts as a shadow above, so opacity 0 alone accounts for the
  // different answer.
  TStyledDocument hidden(u"<p id=b>y</p>", u"#b {box-shadow: 2px 3px 4px blue; opacity: 0}");
  EXPECT_TRUE(hidden.Style(u"#b").NoShadow());
}

// Fixes the viewport scale at 1.5, which binary floating point holds exactly, so odd coordinates
// scale to exact halves.
class TScaledNode : public TStyledHTMLNode {
  HT_DECLARE_CLASS(TScaledNode, TStyledHTMLNode)

 public:
  Single ViewportScale() override { return 1.5f; }
};
HT_DEFINE_CLASS(TScaledNode)

TEST(BorderGetters, ScaleRectRoundsHalvesAwayFromZero) {
  auto n = THtmlNode::CreateTagged(TScaledNode::ClassRef(), u"div");
  // Scaling gives 1.5, -1.5, 4.5 and 3. The expected 5 excludes rounding halves to even, which
  // would give 4, and the expected -2 excludes rounding halves upwards, which would give -1.
  const TRect r = AsStyledNode(n.get())->BaseStyle()->ScaleRect(TRect{1, -1, 3, 2});
  EXPECT_EQ(r.Left, 2);
  EXPECT_EQ(r.Top, -2);
  EXPECT_EQ(r.Right, 5);
  EXPECT_EQ(r.Bottom, 3);
}

}  // namespace
}  // namespace ht
