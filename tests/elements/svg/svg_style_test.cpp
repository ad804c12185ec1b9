// SVG styling and registration: the property rows, the tag classes, presentation attributes and style sheets
// reaching the paint fields, and what groups hand down to their shapes.
#include <gtest/gtest.h>

#include "css/css_properties.h"
#include "elements/svg/svg_references.h"
#include "elements/svg/svg_image.h"
#include "elements/svg/svg_text.h"
#include "elements/svg/svg_use.h"
#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::TSvgDocument;

// A lookup by name has to yield the exact row. The paint properties fill and stroke are expected
// as not inherited, although a group still hands its paint to its shapes (see
// GroupsHandTheirPaintDownAndShapesOverrideIt), so this flag does not describe that hand-down. The
// two rows marked as inherited are fill-opacity and stroke-opacity.
TEST(SvgProperties, TheSixteenRowsCarryTheirTypesInheritanceAndDefaults) {
  struct TRow {
    const char16_t* Name;
    TCSSProperty ID;
    TCSSPropertyType Type;
    Boolean Inherited;
    // Compared exactly, which is sound because 0 and 1 have exact floating point values.
    Single Default;
  };
  const TRow rows[] = {
      {u"clip-path", cspClipPath, cptComplex, false, 0},
      {u"dominant-baseline", cspDominantBaseline, cptEnum, false, 0},
      {u"fill", cspFill, cptComplex, false, 0},
      {u"fill-opacity", cspFillOpacity, cptNumber, true, 1},
      {u"fill-rule", cspFillRule, cptEnum, false, 0},
      {u"stroke", cspStroke, cptComplex, false, 0},
      {u"stroke-width", cspStrokeWidth, cptLength, false, 0},
      {u"stroke-opacity", cspStrokeOpacity, cptNumber, true, 1},
      {u"stop-color", cspStopColor, cptColor, false, 0},
      {u"stop-opacity", cspStopOpacity, cptNumber, false, 1},
      {u"stroke-dasharray", cspStrokeDasharray, cptComplex, false, 0},
      {u"stroke-dashoffset", cspStrokeDashoffset, cptLength, false, 0},
      {u"stroke-linejoin", cspStrokeLinejoin, cptEnum, false, 0},
      {u"stroke-linecap", cspStrokeLinecap, cptEnum, false, 0},
      {u"shape-rendering", cspShapeRendering, cptEnum, false, 0},
      {u"text-anchor", cspTextAnchor, cptEnum, false, 0},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(Utf16ToUtf8(r.Name));
    TCSSPropRec* row = FindCSSProperty(r.Name);
    // A missing row ends the test here, since the checks below read through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ID, r.ID);
    EXPECT_EQ(row->PropType, r.Type);
    EXPECT_EQ(row->Inherited, r.Inherited);
    EXPECT_EQ(row->DefaultValue, r.Default);
    // RelativeTo and Relayout have the same expected value for the whole table, so they are
    // checked here and have no column in TRow.
    EXPECT_EQ(row->RelativeTo, 0);
    EXPECT_FALSE(row->Relayout);
  }
}

// One document holds every tag under test, and each is fetched by its id. Several tags share a
// class: the gradients and pattern use that of defs, polygon that of polyline, and stop and symbol
// the base class. The two "a" elements differ by their place alone: inside the svg it is a
// TSVGAElement, outside a plain TElement.
TEST(SvgRegistration, TagsGetTheirClassesAndAInsideSvgIsALink) {
  TSvgDocument d(
      u"<svg id=svg><g id=g><a id=a><rect id=rect /></a></g><line id=line /><path id=path /><polygon id=polygon />"
      u"<polyline id=polyline /><ellipse id=ellipse /><circle id=circle /><text id=text>t</text>"
      u"<defs id=defs><linearGradient id=lin><stop id=stop /></linearGradient><radialGradient id=rad /></defs>"
      u"<clipPath id=clip /><symbol id=symbol /><use id=use /><image id=image /><pattern id=pattern />"
      u"<foreignObject id=fo /></svg><a id=html-a>x</a>");
  struct TCase {
    const char16_t* Id;
    THtNodeClass Class;
  };
  const TCase cases[] = {
      {u"svg", TSVGElement::ClassRef()},           {u"g", TSVGGElement::ClassRef()},
      {u"a", TSVGAElement::ClassRef()},            {u"rect", TSVGRectElement::ClassRef()},
      {u"line", TSVGLineElement::ClassRef()},      {u"path", TSVGPathElement::ClassRef()},
      {u"polygon", TSVGPolyLineElement::ClassRef()}, {u"polyline", TSVGPolyLineElement::ClassRef()},
      {u"ellipse", TSVGEllipseElement::ClassRef()}, {u"circle", TSVGCircleElement::ClassRef()},
      {u"text", TSVGTextElement::ClassRef()},      {u"defs", TSVGDefsElement::ClassRef()},
      {u"lin", TSVGDefsElement::ClassRef()},       {u"rad", TSVGDefsElement::ClassRef()},
      {u"stop", TSVGBaseElement::ClassRef()},      {u"clip", TSVGClipPathElement::ClassRef()},
      {u"symbol", TSVGBaseElement::ClassRef()},    {u"use", TSVGUseElement::ClassRef()},
      {u"image", TSVGImageElement::ClassRef()},    {u"fo", TSVGForeignObject::ClassRef()},
      // A pattern is a paint server: never drawn where it stands.
      {u"pattern", TSVGDefsElement::ClassRef()},
      // Tags the registry does not list get its default class, inside svg and out.
      {u"html-a", TElement::ClassRef()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Id));
    TElement* e = d.Get(c.Id);
    ASSERT_NE(e, nullptr);
    // Compares the element's own class, so an instance of a derived class would fail here where a
    // dynamic_cast would let it through.
    EXPECT_EQ(e->ClassType(), c.Class);
  }
}

TEST(SvgRegistration, TextDirectlyInsideSvgIsDropped) {
  TSvgDocument d(u"<svg id=s>loose text<rect id=r width=4 height=4 /></svg>");
  TElement* s = d.Get(u"s");
  // The count has to hold before GetNode(0) is read. One child means the loose text left no node
  // in front of the rect.
  ASSERT_EQ(s->Count(), 1);
  EXPECT_EQ(s->GetNode(0), d.Get(u"r"));
}

// Each case states the whole paint state and not just the field its markup sets, so a declaration
// that disturbs another field fails too. Without declarations a rect has an opaque black fill, a
// stroke of 0, a miter join, a flat cap and no dashes.
TEST(SvgStyle, DeclarationsReachThePaintFields) {
  struct TCase {
    const char16_t* Markup;  // attributes of a rect inside an svg that declares nothing
    // Colours are alpha, red, green, blue from the high byte down: red is 0xFFFF0000 and #00ff00
    // is 0xFF00FF00.
    Cardinal Fill, Stroke;
    // The reference keeps its "#". Fill stays at the default black beside it, so a url does not
    // clear the colour.
    String FillUrl;
    THtFillRule Rule;
    THtLineJoin Join;
    THtLineCap Cap;
    TSVGShapeRendering Rendering;
    // Commas, blanks and a mix of both separate the entries: "1,2 3" gives three dashes.
    std::vector<Single> Dashes;
  };
  const TCase cases[] = {
      {u"fill=none", SVGColorNone, 0, u"", frNonZero, ljMiter, lcFlat, srDefault, {}},
      {u"fill='url(#g1)'", 0xFF000000, 0, u"#g1", frNonZero, ljMiter, lcFlat, srDefault, {}},
      {u"fill=red stroke=#00ff00", 0xFFFF0000, 0xFF00FF00, u"", frNonZero, ljMiter, lcFlat, srDefault, {}},
      {u"stroke=windowtext", 0xFF000000, 0xFF000000, u"", frNonZero, ljMiter, lcFlat, srDefault, {}},
      {u"fill-rule=evenodd stroke-linejoin=round stroke-linecap=square", 0xFF000000, 0, u"", frEvenOdd, ljRound,
       lcSquare, srDefault, {}},
      {u"stroke-linejoin=bevel stroke-linecap=round", 0xFF000000, 0, u"", frNonZero, ljBevel, lcRound, srDefault,
       {}},
      {u"stroke-linejoin=Round stroke-linecap=butt", 0xFF000000, 0, u"", frNonZero, ljMiter, lcFlat, srDefault, {}},
      {u"shape-rendering=crispEdges", 0xFF000000, 0, u"", frNonZero, ljMiter, lcFlat, srCrispEdges, {}},
      // Keywords compare with case.
      {u"shape-rendering=crispedges", 0xFF000000, 0, u"", frNonZero, ljMiter, lcFlat, srDefault, {}},
      {u"stroke-dasharray='4, 2'", 0xFF000000, 0, u"", frNonZero, ljMiter, lcFlat, srDefault, {4, 2}},
      {u"stroke-dasharray='4 2'", 0xFF000000, 0, u"", frNonZero, ljMiter, lcFlat, srDefault, {4, 2}},
      {u"style='stroke-dasharray: 1,2 3'", 0xFF000000, 0, u"", frNonZero, ljMiter, lcFlat, srDefault, {1, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Markup));
    // The String conversion is needed, as two character pointers cannot be joined with +.
    TSvgDocument d(u"<svg><rect id=r width=5 height=5 " + String(c.Markup) + u" /></svg>");
    TSVGElementStyle* s = d.StyleOf(u"r");
    // StyleOf casts dynamically and yields null for a style of another class, so this guards the
    // reads below.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Fill, c.Fill);
    EXPECT_EQ(s->Stroke, c.Stroke);
    EXPECT_EQ(s->FillUrl, c.FillUrl);
    EXPECT_EQ(s->FillRule, c.Rule);
    EXPECT_EQ(s->StrokeLineJoin, c.Join);
    EXPECT_EQ(s->StrokeLineCap, c.Cap);
    EXPECT_EQ(s->ShapeRendering, c.Rendering);
    EXPECT_EQ(s->StrokeDashArray, c.Dashes);
  }
}

// The value 2 is out of range for both opacities on the same rect: the fill's comes back as 1, the
// stroke's as 2. Code that paints with StrokeOpacity() therefore has to expect values above 1.
TEST(SvgStyle, OpacitiesAreReadOnDemandAndOnlyFillOpacityIsClamped) {
  TSvgDocument d(u"<svg><rect id=a width=5 height=5 fill-opacity=2 stroke-opacity=2 />"
                 u"<g fill-opacity=0.5><rect id=b width=5 height=5 /></g><rect id=c width=5 height=5 /></svg>");
  EXPECT_FLOAT_EQ(d.StyleOf(u"a")->FillOpacity(), 1.0f);
  EXPECT_FLOAT_EQ(d.StyleOf(u"a")->StrokeOpacity(), 2.0f);
  EXPECT_FLOAT_EQ(d.StyleOf(u"b")->FillOpacity(), 0.5f);  // inherited from the group
  // This rect follows the closed group, so it gets the default of 1 and not the group's 0.5.
  EXPECT_FLOAT_EQ(d.StyleOf(u"c")->FillOpacity(), 1.0f);
}

TEST(SvgStyle, GroupsHandTheirPaintDownAndShapesOverrideIt) {
  TSvgDocument d(
      u"<svg><g stroke=red stroke-dasharray='4 2' text-anchor=middle>"
      u"<rect id=own width=5 height=5 stroke=blue /><rect id=plain width=5 height=5 />"
      u"<rect id=anchor width=5 height=5 text-anchor=start /></g><rect id=outside width=5 height=5 /></svg>"
      u"<svg fill=none><rect id=unfilled width=5 height=5 /></svg>");
  // A shape's own stroke wins over the group's red, while its sibling "plain", which declares
  // none, takes both the colour and the dashes from the group.
  EXPECT_EQ(d.StyleOf(u"own")->Stroke, 0xFF0000FFu);
  EXPECT_EQ(d.StyleOf(u"plain")->Stroke, 0xFFFF0000u);
  EXPECT_EQ(d.StyleOf(u"plain")->StrokeDashArray, (std::vector<Single>{4, 2}));
  // "start" is no keyword that changes the anchor: the group's stays.
  EXPECT_EQ(d.StyleOf(u"anchor")->TextAnchor, taMiddle);
  // A shape after the group keeps the stroke of 0: the paint goes down to children and does not
  // leak to later siblings.
  EXPECT_EQ(d.StyleOf(u"outside")->Stroke, 0u);
  // The svg element hands its paint down as a group does, here the missing fill.
  EXPECT_EQ(d.StyleOf(u"unfilled")->Fill, SVGColorNone);
}

TEST(SvgStyle, DashOffsetWorksFromStylesOnly) {
  TSvgDocument d(u"<svg><rect id=attr width=5 height=5 stroke-dashoffset=3 />"
                 u"<rect id=css width=5 height=5 style='stroke-dashoffset: 3px' /></svg>");
  // The same property given in two ways: the attribute leaves the offset at 0, the style
  // declaration arrives as 3 pixels.
  EXPECT_FLOAT_EQ(d.StyleOf(u"attr")->StrokeDashOffset.ToPixels(), 0.0f);
  EXPECT_FLOAT_EQ(d.StyleOf(u"css")->StrokeDashOffset.ToPixels(), 3.0f);
}

TEST(SvgStyle, PresentationAttributesAddNoRulesOfTheirOwn) {
  // A message's attribute value ends at the first character that would end its declaration.
  TSvgDocument d(u"<svg><rect id=r width=5 height=5 fill='red; position: fixed' "
                 u"font-family=\"x'; color: red\" /></svg>");
  TElement* r = d.Get(u"r");
  // The value is cut at the semicolon, so the fill is still read as red while the text after it
  // must not become a declaration.
  EXPECT_EQ(d.StyleOf(u"r")->Fill, 0xFFFF0000u);
  EXPECT_NE(r->Style()->Position(), epFixed);
  // PropertySet is indexed by property ID and tells whether a property was declared. The quote
  // inside the font-family value must not end its string and let a color declaration in.
  EXPECT_FALSE(r->Style()->PropertySet[static_cast<size_t>(cspColor)]);
}

TEST(SvgStyle, SameStyleComparesThePaint) {
  TSvgDocument d(u"<svg><rect id=a width=5 height=5 fill=red /><rect id=b width=5 height=5 fill=red />"
                 u"<rect id=c width=5 height=5 fill=blue /></svg>");
  // The second argument decides whether a differing fill counts: with false red and blue are
  // different styles, with true the same two pass as equal.
  EXPECT_FALSE(d.StyleOf(u"a")->SameStyle(*d.StyleOf(u"c"), false));
  EXPECT_TRUE(d.StyleOf(u"a")->SameStyle(*d.StyleOf(u"c"), true));
}

}  // namespace
}  // namespace ht
