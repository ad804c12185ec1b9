// Design-mode overlays: the tinted fill and frame of the selected element, the resize frame, the cell grid, and
// the rectangle an interactive resize shows.
#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "decoration_fixture.h"
#include "document/document.h"

namespace ht {
namespace {

using testing::ById;
using testing::CallsNamed;
using testing::CallsOf;
using testing::DecoratedDocument;
using testing::Joined;

struct TDesignerBox {
  std::unique_ptr<THtDocument> Doc;
  TElement* T = nullptr;
  std::vector<std::string> Paint() {
    return CallsOf([&] { T->DrawDesignerSelection(THtDrawInfo{0, 1, 2, 0, 0}); });
  }
};

TDesignerBox DesignerBox(const String& Css, TRectF Outer = {10, 10, 110, 60}) {
  TDesignerBox b;
  b.Doc = DecoratedDocument(u"<div id=t>x</div>", u"#t { " + Css + u" }");
  b.T = ById(b.Doc.get(), u"t");
  b.T->OuterRect = Outer;
  b.T->Flags.Include(efDesignerSelected);
  b.Doc->DesignerSelectionColor = 0xFF3366CCu;
  b.Doc->HighlightCurrentBlock = true;
  return b;
}

TEST(DesignerSelection, TheCurrentBlockIsTintedAndFramedInTheSelectionColour) {
  auto b = DesignerBox(u"color: red");
  EXPECT_EQ(Joined(b.Paint()),
            "FillRectangle brush(#103366cc) 12 13 98 48\n"
            "SetSmoothingMode 0\n"
            "DrawRectangle pen(#803366cc,1) 11 12 100 50\n"
            "SetSmoothingMode 1\n");
}

TEST(DesignerSelection, TheAlphaIsMaskedNotReplaced) {
  auto b = DesignerBox(u"color: red");
  b.Doc->DesignerSelectionColor = 0x403366CCu;
  EXPECT_EQ(Joined(CallsNamed(b.Paint(), "DrawRectangle")), "DrawRectangle pen(#003366cc,1) 11 12 100 50\n");
  b.Doc->DesignerSelectionColor = 0x00FFFFFFu;
  EXPECT_TRUE(b.Paint().empty());
}

TEST(DesignerSelection, ANarrowBoxIsFramedButNotFilled) {
  auto b = DesignerBox(u"color: red", {10, 10, 12, 60});
  const auto calls = b.Paint();
  EXPECT_TRUE(CallsNamed(calls, "FillRectangle").empty()) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "DrawRectangle").size(), 1u) << Joined(calls);
}

TEST(DesignerSelection, ATableCellIsFilledOnly) {
  auto b = DesignerBox(u"resize: both");
  b.T->Style()->SetDisplay(dsTableCell);
  EXPECT_EQ(Joined(b.Paint()), "FillRectangle brush(#103366cc) 12 13 98 48\nSetSmoothingMode 1\n");
}

TEST(DesignerSelection, AResizableBlockGetsTheHighlightFrameButNoTint) {
  auto b = DesignerBox(u"resize: both");
  const auto calls = b.Paint();
  // The only fills are those of the resize handles (10 x 10 at scale 1): the box itself gets no tint.
  for (const std::string& fill : CallsNamed(calls, "FillRectangle"))
    EXPECT_EQ(fill.substr(fill.size() - 5), "10 10") << Joined(calls);
  const auto frames = CallsNamed(calls, "DrawRectangle");
  ASSERT_GE(frames.size(), 2u) << Joined(calls);
  EXPECT_EQ(frames[0], "DrawRectangle pen(#803366cc,1) 11 12 100 50");
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].substr(0, 20), "DrawRectangle pen(#f") << frames[i];
  b.Doc->EnableResize = false;
  EXPECT_EQ(CallsNamed(b.Paint(), "DrawRectangle").size(), 1u);
  b.Doc->HighlightCurrentBlock = false;
  EXPECT_EQ(Joined(b.Paint()), "SetSmoothingMode 1\n");
}

TEST(DesignerGrid, FramesTheBorderBoxHalfAPixelOutside) {
  auto b = DesignerBox(u"color: red");
  EXPECT_EQ(Joined(CallsOf([&] { b.T->DrawDesignerGrid(THtDrawInfo{0, 1, 2, 0, 0}); })),
            "DrawRectangle pen(#a0e0e0ff,1) 10.5 11.5 101 51\n");
}

TEST(SizingRect, AResizeInProgressMovesTheEdgesOfItsHandle) {
  auto b = DesignerBox(u"resize: both");
  TElement* t = b.T;
  auto rect = [&] {
    const TRectF r = t->SizingRect();
    return std::vector<Single>{r.Left, r.Top, r.Right, r.Bottom};
  };
  EXPECT_EQ(rect(), (std::vector<Single>{10, 10, 110, 60}));
  b.Doc->SizingElement = t;
  b.Doc->FUserWidth = 150;
  b.Doc->FUserHeight = 80;
  b.Doc->FSizingHandle = 8;  // bottom-right
  EXPECT_EQ(rect(), (std::vector<Single>{10, 10, 160, 90}));
  b.Doc->FSizingHandle = 1;  // top-left
  EXPECT_EQ(rect(), (std::vector<Single>{-40, -20, 110, 60}));
  b.Doc->FSizingHandle = 2;  // top: the width stays
  EXPECT_EQ(rect(), (std::vector<Single>{10, -20, 110, 60}));
  b.Doc->FUserHeight = 0;  // no height yet: the edge stays
  EXPECT_EQ(rect(), (std::vector<Single>{10, 10, 110, 60}));
  b.Doc->FSizingHandle = 8;
  t->Style()->Resize();
  b.Doc->ParseStyles(u"#t { resize: none }");
  testing::RestyleDocument(b.Doc.get());
  EXPECT_EQ(rect(), (std::vector<Single>{10, 10, 110, 60}));
  b.Doc->SizingElement = nullptr;
}

}  // namespace
}  // namespace ht
