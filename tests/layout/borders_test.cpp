// Borders: whole-pixel widths, one stroke for alike sides, mitred trapezoids and crisp lines for straight sides,
// rounded boxes as ellipses or rounded rectangles, inline fragments, column rules and page-break markers.
#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "decoration_fixture.h"
#include "document/document.h"

namespace ht {

namespace testing {
// The header only declares TFragmentedElement, and this line supplies the matching class
// definition in the namespace where it was declared. decorations_test.cpp includes the same header
// and has no such line.
HT_DEFINE_CLASS(TFragmentedElement)
}  // namespace testing

namespace {

using testing::ById;
using testing::CallsNamed;
using testing::CallsOf;
using testing::DecoratedDocument;
using testing::Joined;

// div#t with the declarations Css, its margin box (10, 10) - (110, 60), drawn with offsets (0, 0).
std::vector<std::string> BorderCalls(const String& Css, TRectF Outer = {10, 10, 110, 60}) {
  // The document is local and dies on return, which is fine because the log comes back as plain
  // strings. The box is assigned by hand after styling, so the coordinates in the expectations
  // follow from Outer alone.
  auto doc = DecoratedDocument(u"<div id=t>x</div>", u"#t { " + Css + u" }");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = Outer;
  // Percentage radii refer to these.
  t->InnerWidth = Outer.Right - Outer.Left;
  // The inner size is set to the full outer size, with no border widths taken off.
  t->InnerHeight = Outer.Bottom - Outer.Top;
  return CallsOf([&] { t->DrawBorder(THtDrawInfo()); });
}

// Outer has a default, so a row may leave it out. Only the ellipse row gives its own box, because
// it needs a square.
struct TBorderCase {
  const char* Name;
  const char16_t* Css;
  const char* Expected;  // the whole call log
  TRectF Outer = {10, 10, 110, 60};
};

// Straight 1px sides of the default box run through pixel centres: the top at 10 + 0.5 = 10.5, the
// right at 110 - 0.5 = 109.5, the bottom at 60 - 0.5 = 59.5. Rectangles and ellipses are logged as
// origin and size, so (10, 10) - (50, 50) reads 10 10 40 40. The smoothing switches are part of
// each expected log, so an added or dropped switch fails the row too.
const TBorderCase kBorderCases[] = {
    {"a hairline top is one pixel wide, a crisp line through the pixel centres", u"border-top: 0.3px solid red",
     "SetSmoothingMode 0\nSetSmoothingMode 0\nDrawLine pen(#ffff0000,.3) 10 10.5 110 10.5\nSetSmoothingMode 1\n"},
    {"a 1px top between 1px sides stops half a pixel inside them",
     u"border: 1px solid red; border-top-color: blue",
     "SetSmoothingMode 0\n"
     "SetSmoothingMode 0\nDrawLine pen(#ff0000ff,1,LineCap=lcSquare) 10.5 10.5 109.5 10.5\n"
     "SetSmoothingMode 0\nDrawLine pen(#ffff0000,1,LineCap=lcSquare) 109.5 10.5 109.5 59.5\n"
     "SetSmoothingMode 1\nDrawLine pen(#ffff0000,1,LineCap=lcSquare) 10.5 59.5 109.5 59.5\n"
     "SetSmoothingMode 0\nDrawLine pen(#ffff0000,1,LineCap=lcSquare) 10.5 10.5 10.5 59.5\n"
     "SetSmoothingMode 1\n"},
    {"alike double sides are one solid rectangle", u"border: 3px double red",
     "SetSmoothingMode 0\nDrawRectangle pen(#ffff0000,3,LineCap=lcSquare) 10 10 100 50\nSetSmoothingMode 1\n"},
    {"a thick side next to a thin one is a mitred trapezoid in its own colour",
     u"border-top: 2.7px solid red; border-left: 1px solid blue",
     "SetSmoothingMode 0\n"
     "SetSmoothingMode 1\n"
     // (10, 9.5) - (110, 9.5) - (110, 12) - (11, 12) - (10, 10).
     "FillPath brush(#ffff0000) path(\"M10 9.5h100 v2.5 h-99 l-1 -2 \",FillModeWinding=1)\n"
     "SetSmoothingMode 0\nDrawLine pen(#ff0000ff,1,LineCap=lcSquare) 10.5 11 10.5 60\n"
     "SetSmoothingMode 1\n"},
    {"a negative side width paints no side", u"border-top: -5px solid red; border-left: 1px solid blue",
     "SetSmoothingMode 0\n"
     "SetSmoothingMode 0\nDrawLine pen(#ff0000ff,1) 10.5 10 10.5 60\n"
     "SetSmoothingMode 1\n"},
    {"negative alike sides paint nothing", u"border: -3px solid red", ""},
    {"a square with a 50% radius is an ellipse", u"border: 2px solid red; border-radius: 50%",
     "SetSmoothingMode 1\nDrawEllipse pen(#ffff0000,2,LineCap=lcSquare) 10 10 40 40\nSetSmoothingMode 1\n",
     {10, 10, 50, 50}},
};

// The table runs under the suite name Cases/BorderPainting, so the plain TEST cases below can
// share the name without mixing fixtures. A filter for BorderPainting.* selects just those plain
// ones.
class BorderPainting : public ::testing::TestWithParam<TBorderCase> {};

TEST_P(BorderPainting, DrawsTheExpectedCalls) {
  const TBorderCase& c = GetParam();
  // Joined ends each call with a line break, so an expected log ends with one as well, and an
  // empty string means no call was made.
  EXPECT_EQ(Joined(BorderCalls(c.Css, c.Outer)), c.Expected);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and wants the names
// unique, so other characters become underscores. Two rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, BorderPainting, ::testing::ValuesIn(kBorderCases),
                         [](const auto& Info) {
                           std::string n;
                           for (const char* p = Info.param.Name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

TEST(BorderPainting, AHalfRadiusIsOfTheBorderBoxAcrossAndDown) {
  // A wide box: half its width across, half its height down, so an ellipse; half a radius is a rounded rectangle.
  auto calls = BorderCalls(u"border: 2px solid red; border-radius: 50%", {0, 0, 40, 20});
  // The count is asserted rather than expected, since the next line indexes the first element and
  // must not run on an empty list.
  ASSERT_EQ(CallsNamed(calls, "DrawEllipse").size(), 1u) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "DrawEllipse")[0], "DrawEllipse pen(#ffff0000,2,LineCap=lcSquare) 0 0 40 20");
  calls = BorderCalls(u"border: 2px solid red; border-radius: 25%", {0, 0, 40, 20});
  ASSERT_EQ(CallsNamed(calls, "RoundRect").size(), 1u) << Joined(calls);
  // 25% of 40 is 10 across and 25% of 20 is 5 down, hence the closing "10 5". RoundRect logs the
  // corner coordinates, not the size.
  EXPECT_EQ(CallsNamed(calls, "RoundRect")[0], "RoundRect pen(#ffff0000,2,LineCap=lcSquare) 0,0,40,20 10 5");
  // The percentages are of the border box, not of the content inside the borders.
  auto doc = DecoratedDocument(u"<div id=t>x</div>", u"#t { border: 2px solid red; border-radius: 50% }");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {0, 0, 44, 44};
  // The border box is 44 wide and the content 40. Half of 44 is 22, exactly half the box, which
  // makes an ellipse; half of 40 would be 20 and fall short of it.
  t->InnerWidth = t->InnerHeight = 40;
  calls = CallsOf([&] { t->DrawBorder(THtDrawInfo()); });
  ASSERT_EQ(CallsNamed(calls, "DrawEllipse").size(), 1u) << Joined(calls);
}

TEST(BorderPainting, RoundedSidesOfDifferentColoursAreEachClippedToTheirShare) {
  auto calls = BorderCalls(u"border: 4px solid red; border-top-color: blue; border-radius: 10px");
  // Each of the four sides saves the state, clips and restores it. Equal counts show that no clip
  // is left behind for what is painted next.
  EXPECT_EQ(CallsNamed(calls, "SaveState").size(), 4u) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "IntersectClip").size(), 4u) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "RestoreState").size(), 4u) << Joined(calls);
  // Equal corners: each side strokes the rounded rectangle and its clip keeps its part.
  ASSERT_EQ(CallsNamed(calls, "RoundRect").size(), 4u) << Joined(calls);
  // Blue belongs to the top alone, so the first stroke is the top side. Its rectangle reaches 2
  // past the box on the left and right (10 - 2 = 8, 110 + 2 = 112), while 10 and 60 stay as they
  // are.
  EXPECT_EQ(CallsNamed(calls, "RoundRect")[0], "RoundRect pen(#ff0000ff,4,LineCap=lcSquare) 8,10,112,60 10 10");
  calls = BorderCalls(u"border: 4px solid red; border-top-color: blue; border-radius: 10px 20px");
  // Two radii give neighbouring corners different sizes, which one RoundRect radius pair cannot
  // express, so each side strokes a path instead.
  EXPECT_EQ(CallsNamed(calls, "DrawPath").size(), 4u) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "RestoreState").size(), 4u) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "SetSmoothingMode").back(), "SetSmoothingMode 1");
}

TEST(BorderPainting, DoubleAndOtherStylesAreSolidDottedAndDashedKeepTheirPens) {
  const auto calls = BorderCalls(u"border-top: 1px dotted red; border-right: 1px double red; "
                                 u"border-bottom: 1px dashed red; border-left: 1px groove red");
  // The lines come in the order top, right, bottom, left, and the indices below rely on it. Double
  // and groove show up as a pen with no Style entry.
  const auto lines = CallsNamed(calls, "DrawLine");
  ASSERT_EQ(lines.size(), 4u) << Joined(calls);
  EXPECT_NE(lines[0].find("Style=hpsDot"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("Style="), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Style=hpsDash"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].find("Style="), std::string::npos) << lines[3];
}

TEST(BorderPainting, TransparentZeroOpacityAndAbsentBordersPaintNothing) {
  // The whole log has to be empty, so not even a smoothing switch is allowed here. A single
  // negative side in the table above does still log its switches.
  EXPECT_TRUE(BorderCalls(u"border: 2px solid transparent").empty());
  EXPECT_TRUE(BorderCalls(u"border: 2px solid red; opacity: 0").empty());
  EXPECT_TRUE(BorderCalls(u"color: red").empty());
  EXPECT_TRUE(BorderCalls(u"border: 0 solid red").empty());
}

TEST(BorderPainting, AnInlineElementOverThreeLinesOpensOnTheFirstAndClosesOnTheLast) {
  auto doc = DecoratedDocument(u"<p id=p>x</p>", u"#f { border: 4px solid red }");
  TElement* p = ById(doc.get(), u"p");
  testing::TFragmentedElement* f = testing::AddFragmented(doc.get(), p, u"f");
  // The span joins the tree after DecoratedDocument has finished, so styling and opacity are
  // applied again to reach it.
  testing::RestyleDocument(doc.get());
  testing::FullOpacity(doc.get());
  f->LineBlocks->CreateBlock(f);
  f->LineBlocks->CreateBlock(f);
  f->Fragments = {{50, 0, 100, 20}, {0, 20, 100, 40}, {0, 40, 30, 60}};
  // The 5 is the horizontal offset: the first fragment's left edge at 50 is painted at 55.
  const auto calls = CallsOf([&] { f->DrawBorder(THtDrawInfo{0, 5, 0, 0, 0}); });
  // Widths 4: straight sides meeting another side with width are trapezoids (FillPath); lone ones are lines.
  const auto fills = CallsNamed(calls, "FillPath");
  const auto lines = CallsNamed(calls, "DrawLine");
  // First line: top (trapezoid, left neighbour), bottom (trapezoid), left (trapezoid); no right side.
  // Middle line: top and bottom alone (lines). Last: top, right, bottom (trapezoids).
  ASSERT_EQ(fills.size(), 6u) << Joined(calls);
  ASSERT_EQ(lines.size(), 2u) << Joined(calls);
  // The middle fragment spans 20 to 40 with 4px borders, so the stroke centres lie at 20 + 2 = 22
  // and 40 - 2 = 38, from 0 + 5 to 100 + 5.
  EXPECT_EQ(lines[0], "DrawLine pen(#ffff0000,4) 5 22 105 22");
  EXPECT_EQ(lines[1], "DrawLine pen(#ffff0000,4) 5 38 105 38");
  // The first fragment's left side and the last one's right side.
  EXPECT_NE(fills[2].find("M55 -.5l4 4.5 v12 l-4 4.5 z"), std::string::npos) << fills[2];
  // The fills are top, bottom, left of the first line, then top, right, bottom of the last, so
  // index 4 is the closing right side. Its edge is at 30 + 5 = 35, and the inner edge is 20 - 4 -
  // 4 = 12 long.
  EXPECT_NE(fills[4].find("M35 40v20 l-4 -4 v-12 z"), std::string::npos) << fills[4];
  EXPECT_EQ(CallsNamed(calls, "SetSmoothingMode").back(), "SetSmoothingMode 1");
}

TEST(ColumnRules, RulesAreCentredInTheGapsWithOneEmWhenNoGapIsDeclared) {
  auto calls = BorderCalls(u"column-count: 3; column-rule: 1px solid blue; font-size: 16px", {0, 0, 332, 100});
  // (332 - 2 * 16) / 3 = 100 wide columns: rules at 100 + 8 - 0.5 and 216 + 8 - 0.5.
  EXPECT_EQ(Joined(CallsNamed(calls, "DrawLine")),
            "DrawLine pen(#ff0000ff,1) 107.5 0 107.5 100\nDrawLine pen(#ff0000ff,1) 223.5 0 223.5 100\n");
  // Columns are (220 - 20) / 2 = 100 wide and the gap's middle is at 110. The line stands at 109.5
  // for the 2px rule too, so the shift is half a pixel and not half the rule's width.
  calls = BorderCalls(u"column-count: 2; column-rule: 2px dashed blue; column-gap: 20px", {0, 0, 220, 50});
  EXPECT_EQ(Joined(CallsNamed(calls, "DrawLine")), "DrawLine pen(#ff0000ff,2,Style=hpsDash) 109.5 0 109.5 50\n");
  EXPECT_TRUE(CallsNamed(BorderCalls(u"column-count: 3"), "DrawLine").empty());
  // A negative rule width is no width.
  calls = BorderCalls(u"column-count: 2; column-rule: -3px solid blue; column-gap: 20px", {0, 0, 220, 50});
  EXPECT_EQ(Joined(CallsNamed(calls, "DrawLine")), "DrawLine pen(#ff0000ff,0) 109.5 0 109.5 50\n");
}

TEST(PageBreakMarkers, ShowOnScreenOnly) {
  auto doc = DecoratedDocument(u"<div id=t>x</div>", u"#t { page-break-before: always }");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {0, 30, 100, 60};
  doc->ShowPageBreaks = true;
  // The box top of 30 is added to the element's surface position, so the test does not depend on
  // where the body places it.
  const Single y = t->SurfaceTop() + 30;
  auto calls = CallsOf([&] { t->DrawBorder(THtDrawInfo()); });
  ASSERT_EQ(calls.size(), 1u) << Joined(calls);
  // The marker runs from y - 1 to y. The casts to int are needed because std::to_string prints a
  // floating value with six decimals, which the log does not.
  EXPECT_EQ(calls[0], "DrawLine pen(#ff909090,1,Style=hpsDash) .5 " + std::to_string(static_cast<int>(y - 1)) +
                         " 10000 " + std::to_string(static_cast<int>(y)));
  // Each switch is turned off on its own: first paged output with markers still requested, then
  // screen output without the request. Either one is enough to suppress the marker.
  doc->Paged = true;
  EXPECT_TRUE(CallsOf([&] { t->DrawBorder(THtDrawInfo()); }).empty());
  doc->Paged = false;
  doc->ShowPageBreaks = false;
  EXPECT_TRUE(CallsOf([&] { t->DrawBorder(THtDrawInfo()); }).empty());
}

}  // namespace
}  // namespace ht
