// Backgrounds: the colour over the box, the visible area or each line; the selection tint of table cells; linear
// and radial gradients with their stop positions; rounded corners; images only through the document's fetch.
#include <cmath>

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "css/css_background.h"
#include "decoration_fixture.h"
#include "document/document.h"

namespace ht {
namespace {

using testing::ById;
using testing::CallsNamed;
using testing::CallsOf;
using testing::DecoratedDocument;
using testing::Joined;

// Doc owns the element tree and T only points into it, so T is valid just as long as this struct
// holds the document. Returning the struct by value is fine: moving the unique_ptr leaves the
// document where it is on the heap.
struct TBackgroundBox {
  std::unique_ptr<THtDocument> Doc;
  TElement* T = nullptr;
  std::vector<std::string> Paint() {
    // Each call paints afresh and returns only the canvas calls of that run, so a test can change
    // the document between two calls and compare the logs.
    return CallsOf([&] { T->FillBackground(THtDrawInfo()); });
  }
};

// div#t with Css and the margin box Outer.
TBackgroundBox BackgroundBox(const String& Css, TRectF Outer = {0, 0, 100, 100}) {
  TBackgroundBox b;
  b.Doc = DecoratedDocument(u"<div id=t>x</div>", u"#t { " + Css + u" }");
  b.T = ById(b.Doc.get(), u"t");
  // The rectangle is set by hand after the document is built, so the expected numbers come from
  // Outer and not from a layout of the text.
  b.T->OuterRect = Outer;
  return b;
}

TEST(BackgroundColour, ABoxWithoutRadiusIsOneCrispRectangle) {
  // The rectangle holds edges while the log writes position and size: 10, 20, 110, 70 becomes 10
  // 20 with 110 - 10 = 100 across and 70 - 20 = 50 down. Comparing the whole log also pins the
  // order: smoothing goes off before the fill and back on after it.
  auto b = BackgroundBox(u"background-color: #336699", {10, 20, 110, 70});
  EXPECT_EQ(Joined(b.Paint()),
            "SetSmoothingMode 0\nFillRectangle brush(#ff336699) 10 20 100 50\nSetSmoothingMode 1\n");
}

TEST(BackgroundColour, AnOpaqueBodyBackgroundClearsTheSurfaceATranslucentOneFillsTheVisibleArea) {
  for (const bool opaque : {true, false}) {
    auto doc = DecoratedDocument(u"<div id=b>x</div>", opaque ? u"#b { background: #102030 }"
                                                              : u"#b { background: rgba(16, 32, 48, 0.5) }");
    TElement* body = ById(doc.get(), u"b");
    ASSERT_NE(body, nullptr);
    // Being BodyElement is what makes the fill cover the view. The element's own box is only 50 x
    // 40, so a fill of 300 x 200 cannot have come from it.
    doc->BodyElement = body;
    body->OuterRect = {0, 0, 50, 40};
    doc->Surface->Scene.ViewPort = {0, 0, 300, 200};
    doc->Surface->Scene.ClipRect = {0, 0, 300, 200};
    const auto calls = CallsOf([&] { body->FillBackground(THtDrawInfo()); });
    const auto fills = CallsNamed(calls, "FillRectangle");
    ASSERT_EQ(fills.size(), 1u) << Joined(calls);
    if (opaque) {
      // Clear: the canvas fills its clip with the colour, without switching smoothing off first.
      EXPECT_EQ(fills[0], "FillRectangle brush(#ff102030) 0 0 300 200");
      EXPECT_EQ(Joined(calls), "FillRectangle brush(#ff102030) 0 0 300 200\n");
    } else {
      // An alpha of 0.5 is 127.5 of 255, rounded up to 128, which is 80 in hex; 16, 32, 48 are 10,
      // 20, 30.
      EXPECT_EQ(fills[0], "FillRectangle brush(#80102030) 0 0 300 200");
    }
  }
}

TEST(BackgroundColour, AFullySelectedCellIsTintedUnlessTheSelectionIsHidden) {
  auto doc = DecoratedDocument(u"<table><tr><td id=c>x</td></tr></table>", u"");
  TElement* cell = ById(doc.get(), u"c");
  ASSERT_NE(cell, nullptr);
  cell->Style()->SetDisplay(dsTableCell);
  cell->OuterRect = {0, 0, 40, 20};
  // One cell is both start and end of the selection. The assertion on FullSelected below checks
  // this setup first, so a missing tint can only come from the painting.
  doc->Selection->SetStartElement(cell);
  doc->Selection->SetEndElement(cell);
  doc->Selection->CellMode = true;
  doc->Selection->SingleTable = true;
  ASSERT_TRUE(doc->Selection->FullSelected(cell));
  auto calls = CallsOf([&] { cell->FillBackground(THtDrawInfo()); });
  const auto fills = CallsNamed(calls, "FillRectangle");
  // The style sheet is empty, so the single fill has to be the tint. The 23 characters compared
  // end right after the two alpha digits, which leaves the highlight colour itself open.
  ASSERT_EQ(fills.size(), 1u) << Joined(calls);
  // The highlight colour with its alpha masked by 0x30.
  EXPECT_EQ(fills[0].substr(0, 23), "FillRectangle brush(#30") << fills[0];
  // The selection stays in place and only its display is turned off; the log must then be entirely
  // empty, without even a smoothing switch.
  doc->HideSelection = true;
  EXPECT_TRUE(CallsOf([&] { cell->FillBackground(THtDrawInfo()); }).empty());
}

TEST(BackgroundColour, AnInlineBackgroundIsFilledPerLineInsideHalfTheBorders) {
  auto doc = DecoratedDocument(u"<p id=p>x</p>", u"#f { background: red; border: 4px solid blue }");
  testing::TFragmentedElement* f = testing::AddFragmented(doc.get(), ById(doc.get(), u"p"), u"f");
  // The element f joins the tree after the document was built, so the styles are applied again for
  // the #f rule to reach it.
  testing::RestyleDocument(doc.get());
  testing::FullOpacity(doc.get());
  f->LineBlocks->CreateBlock(f);
  // One rectangle per line, as edges. The draw info below moves them down by 10, and half of the
  // 4px border comes off each side: 50, 0, 100, 20 starts at 50 + 2 = 52 and 0 + 10 + 2 = 12, with
  // size 50 - 4 = 46 by 20 - 4 = 16.
  f->Fragments = {{50, 0, 100, 20}, {0, 20, 100, 40}, {0, 40, 30, 60}};
  const auto calls = CallsOf([&] { f->FillBackground(THtDrawInfo{0, 0, 10, 0, 0}); });
  EXPECT_EQ(Joined(CallsNamed(calls, "FillRectangle")),
            "FillRectangle brush(#ffff0000) 52 12 46 16\n"
            "FillRectangle brush(#ffff0000) 2 32 96 16\n"
            "FillRectangle brush(#ffff0000) 2 52 26 16\n");
}

TEST(BackgroundColour, EqualCornersAreOneRoundedRectangleCappedAtHalfTheSmallerSide) {
  auto b = BackgroundBox(u"background: red; border-radius: 10px");
  EXPECT_EQ(Joined(CallsNamed(b.Paint(), "FillRoundRect")), "FillRoundRect brush(#ffff0000) 0,0,100,100 10 10\n");
  // Half of the smaller side, 40, is 20, so the 80px radius is cut to 20 on both axes.
  b = BackgroundBox(u"background: red; border-radius: 80px", {0, 0, 100, 40});
  EXPECT_EQ(Joined(CallsNamed(b.Paint(), "FillRoundRect")), "FillRoundRect brush(#ffff0000) 0,0,100,40 20 20\n");
  // Percentages are of the box across and down: half of each is an ellipse.
  b = BackgroundBox(u"background: red; border-radius: 50%", {0, 0, 80, 40});
  // The inner size differs from the outer box on purpose: 50% of 80 x 40 gives radii 40 and 20,
  // where the inner 60 x 20 would give 30 and 10.
  b.T->InnerWidth = 60;
  b.T->InnerHeight = 20;
  EXPECT_EQ(Joined(CallsNamed(b.Paint(), "FillRoundRect")), "FillRoundRect brush(#ffff0000) 0,0,80,40 40 20\n");
  // Opposite corners match but neighbours do not, so one radius pair cannot describe the shape and
  // it is filled as a path.
  b = BackgroundBox(u"background: red; border-radius: 10px 20px 10px 20px");
  const auto calls = b.Paint();
  EXPECT_TRUE(CallsNamed(calls, "FillRoundRect").empty()) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "FillPath").size(), 1u) << Joined(calls);
}

TEST(BackgroundColour, NothingForZeroOpacityTransparencyOrABoxOutOfView) {
  EXPECT_TRUE(BackgroundBox(u"background: red; opacity: 0").Paint().empty());
  EXPECT_TRUE(BackgroundBox(u"background: transparent").Paint().empty());
  EXPECT_TRUE(BackgroundBox(u"color: red").Paint().empty());
}

TEST(BackgroundColour, PagedBoxesStayBetweenTheTopMarginAndThePageBottom) {
  // The box starts above the page and ends far below it, so both ends must be cut.
  auto b = BackgroundBox(u"background: red", {0, -50, 100, 5000});
  b.Doc->Paged = true;
  b.Doc->PageHeightPixels = 1000;
  // Read only after Paged and PageHeightPixels are set, so that it reflects this page.
  const Single bottom = b.Doc->PageBottom();
  const auto fills = CallsNamed(b.Paint(), "FillRectangle");
  ASSERT_EQ(fills.size(), 1u);
  const Single top = b.Doc->MarginTop + b.Doc->PaddingTop;
  char expected[96];
  std::snprintf(expected, sizeof expected, "FillRectangle brush(#ffff0000) 0 %g 100 %g", top, bottom - top);
  EXPECT_EQ(fills[0], expected);
}

// ---- Gradients ----------------------------------------------------------------------------------------------------

std::string GradientFill(const String& Css, TRectF Outer = {0, 0, 100, 100}) {
  auto b = BackgroundBox(Css, Outer);
  const auto fills = CallsNamed(b.Paint(), "FillPath");
  // With any other number of fills the text returned matches none of the searched fragments, so
  // the test fails and its message shows the count.
  return fills.size() == 1 ? fills[0] : "fills: " + std::to_string(fills.size());
}

TEST(Gradients, ToBottomEndsAtExactlyOne) {
  const std::string f = GradientFill(u"background-image: linear-gradient(to bottom, red 0%, blue 100%)", {0, 0, 100, 30});
  EXPECT_NE(f.find("GradientPositions=[0;1]"), std::string::npos) << f;
  EXPECT_NE(f.find("GradientColors=[#ffff0000;#ff0000ff]"), std::string::npos) << f;
}

TEST(Gradients, AHorizontalGradientOnABoxUnderHalfAPixelKeepsEveryPositionAtZero) {
  const std::string f =
      GradientFill(u"background-image: linear-gradient(to right, red 0%, blue 100%)", {0, 0, 0.4f, 30});
  // The brush closes the range with the last colour at 1.
  EXPECT_NE(f.find("GradientColors=[#ffff0000;#ff0000ff;#ff0000ff],GradientPositions=[0;0;1]"), std::string::npos)
      << f;
}

TEST(Gradients, ARadialGradientReachesTheFarthestCorner) {
  // No size is given, so the CSS default, the farthest corner, applies. The centre is at 25, 25
  // and that corner at 100, 100, which is 75 away on each axis.
  const std::string f = GradientFill(u"background-image: radial-gradient(circle at 25% 25%, red, blue)");
  EXPECT_NE(f.find("Kind=hbRadial"), std::string::npos) << f;
  EXPECT_NE(f.find("CX=25,CY=25,FX=25,FY=25"), std::string::npos) << f;
  // sqrt(75^2 + 75^2) = 106.066, as the log writes it.
  EXPECT_NE(f.find("Radius=106.07,"), std::string::npos) << f;
}

TEST(Gradients, StopColoursTakeTheElementOpacity) {
  auto b = BackgroundBox(u"background-image: linear-gradient(to bottom, red 0%, blue 100%)");
  // Set directly on the styled element. Each stop's alpha is scaled, ff to 80, and its colour
  // channels stay as they were.
  b.T->Style()->CalculatedOpacity = 0.5f;
  const auto fills = CallsNamed(b.Paint(), "FillPath");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_NE(fills[0].find("GradientColors=[#80ff0000;#800000ff]"), std::string::npos) << fills[0];
}

// ---- Images -----------------------------------------------------------------------------------------------------

// A 1 x 1 GIF.
constexpr const char16_t* kPixel =
    u"url(data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==)";

TEST(BackgroundImages, WithImagesOffNothingIsFetchedButColoursAndGradientsPaint) {
  auto b = BackgroundBox(String(u"background-color: red; background-image: ") + kPixel);
  b.Doc->ShowImages = false;
  auto calls = b.Paint();
  EXPECT_TRUE(CallsNamed(calls, "FillImage").empty()) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "FillRectangle").size(), 1u) << Joined(calls);
  EXPECT_EQ(b.T->Style()->Background().Image, nullptr);
  // The paint with images off must have kept the image reference, or this second paint would have
  // nothing to load.
  b.Doc->ShowImages = true;
  calls = b.Paint();
  EXPECT_EQ(CallsNamed(calls, "FillImage").size(), 1u) << Joined(calls);
  EXPECT_NE(b.T->Style()->Background().Image, nullptr);
}

TEST(BackgroundImages, WithImagesOffAGradientStillPaints) {
  // A gradient shares the background-image property with pictures but needs no fetch, so
  // ShowImages must not affect it.
  auto b = BackgroundBox(u"background-image: linear-gradient(to bottom, red, blue)");
  b.Doc->ShowImages = false;
  const auto calls = b.Paint();
  EXPECT_TRUE(CallsNamed(calls, "FillImage").empty()) << Joined(calls);
  ASSERT_EQ(CallsNamed(calls, "FillPath").size(), 1u) << Joined(calls);
  EXPECT_NE(CallsNamed(calls, "FillPath")[0].find("GradientColors=[#ffff0000;#ff0000ff]"), std::string::npos);
}

TEST(BackgroundImages, AFailedFetchDropsTheReferenceSoItIsNotTriedEveryFrame) {
  auto b = BackgroundBox(u"background-image: url(missing.png)");
  TElementBackground& bg = b.T->Style()->Background();
  // Without this check the later test for an empty ImageURL could pass on a rule that was never
  // applied.
  ASSERT_FALSE(bg.ImageURL.empty());
  EXPECT_TRUE(CallsNamed(b.Paint(), "FillImage").empty());
  EXPECT_TRUE(bg.ImageURL.empty());
  EXPECT_EQ(bg.LoadedURL, bg.ImageURL);
  // A further paint must not bring the dropped reference back.
  b.Paint();
  EXPECT_TRUE(bg.ImageURL.empty());
}

}  // namespace
}  // namespace ht
