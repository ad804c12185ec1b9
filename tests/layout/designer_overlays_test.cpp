// Design-mode overlays: the tinted fill and frame of the selected element, the resize frame, the cell grid, and
// the rectangle an interactive resize shows.
#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/pixels/raster_routines.h"
#include "decoration_fixture.h"
#include "document/document.h"
#include "paint_test_helpers.h"
#include "platform/rtl/system_colors.h"

namespace ht {
namespace {

using testing::ById;
using testing::CallsNamed;
using testing::CallsOf;
using testing::DecoratedDocument;
using testing::Joined;

// Doc owns the element that T points to, so T is valid only as long as Doc lives. Returning the
// struct by value moves the owner and leaves the element where it is.
struct TDesignerBox {
  std::unique_ptr<THtDocument> Doc;
  TElement* T = nullptr;
  std::vector<std::string> Paint() {
    // The 1 and 2 in the draw info shift the output right and down, which is why a box at 10, 10
    // is expected at 11, 12.
    return CallsOf([&] { T->DrawDesignerSelection(THtDrawInfo{0, 1, 2, 0, 0}); });
  }
};

// Builds a selected block with an opaque selection colour. Outer holds edges, not sizes: the
// default is 100 wide and 50 high.
TDesignerBox DesignerBox(const String& Css, TRectF Outer = {10, 10, 110, 60}) {
  TDesignerBox b;
  b.Doc = DecoratedDocument(u"<div id=t>x</div>", u"#t { " + Css + u" }");
  b.T = ById(b.Doc.get(), u"t");
  // The rectangle is assigned by hand, so the expected numbers follow from Outer and not from a
  // layout.
  b.T->OuterRect = Outer;
  b.T->Flags.Include(efDesignerSelected);
  b.Doc->DesignerSelectionColor = 0xFF3366CCu;
  b.Doc->HighlightCurrentBlock = true;
  return b;
}

// The tint lies one pixel inside the frame on each side: 10 + 1 + 1 = 12 and 10 + 2 + 1 = 13, with
// 100 - 2 = 98 by 50 - 2 = 48.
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
  // The frame's alpha is the colour's own alpha ANDed with 0x80: 0xFF gives 0x80, but 0x40 shares
  // no bit with it and gives 0. The frame call is still made then.
  b.Doc->DesignerSelectionColor = 0x403366CCu;
  EXPECT_EQ(Joined(CallsNamed(b.Paint(), "DrawRectangle")), "DrawRectangle pen(#003366cc,1) 11 12 100 50\n");
  // With an alpha of zero in the selection colour itself nothing is logged, not even a change of
  // smoothing mode.
  b.Doc->DesignerSelectionColor = 0x00FFFFFFu;
  EXPECT_TRUE(b.Paint().empty());
}

TEST(DesignerSelection, ANarrowBoxIsFramedButNotFilled) {
  // The box is 2 wide, so taking one pixel off each side leaves no width to fill.
  auto b = DesignerBox(u"color: red", {10, 10, 12, 60});
  const auto calls = b.Paint();
  EXPECT_TRUE(CallsNamed(calls, "FillRectangle").empty()) << Joined(calls);
  EXPECT_EQ(CallsNamed(calls, "DrawRectangle").size(), 1u) << Joined(calls);
}

TEST(DesignerSelection, ATableCellIsFilledOnly) {
  auto b = DesignerBox(u"resize: both");
  // The cell display wins over resize: both, so neither handles nor a frame appear. The final
  // SetSmoothingMode 1 is logged all the same.
  b.T->Style()->SetDisplay(dsTableCell);
  EXPECT_EQ(Joined(b.Paint()), "FillRectangle brush(#103366cc) 12 13 98 48\nSetSmoothingMode 1\n");
}

TEST(DesignerSelection, AResizableBlockGetsTheHighlightFrameButNoTint) {
  auto b = DesignerBox(u"resize: both");
  const auto calls = b.Paint();
  // The only fills are those of the resize handles (10 x 10 at scale 1): the box itself gets no tint.
  for (const std::string& fill : CallsNamed(calls, "FillRectangle"))
    EXPECT_EQ(fill.substr(fill.size() - 5), "10 10") << Joined(calls);
  // The highlight frame must come first, with alpha 0x80. The later ones belong to the handles and
  // the resize frame, whose pens are opaque; the 20 characters compared end at the first digit of
  // the alpha.
  const auto frames = CallsNamed(calls, "DrawRectangle");
  ASSERT_GE(frames.size(), 2u) << Joined(calls);
  EXPECT_EQ(frames[0], "DrawRectangle pen(#803366cc,1) 11 12 100 50");
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].substr(0, 20), "DrawRectangle pen(#f") << frames[i];
  // The two switches are turned off one after the other and stay off: without resizing only the
  // highlight frame is left, and without highlighting that goes too.
  b.Doc->EnableResize = false;
  EXPECT_EQ(CallsNamed(b.Paint(), "DrawRectangle").size(), 1u);
  b.Doc->HighlightCurrentBlock = false;
  EXPECT_EQ(Joined(b.Paint()), "SetSmoothingMode 1\n");
}

TEST(DesignerGrid, FramesTheBorderBoxHalfAPixelOutside) {
  // The offset 1, 2 applies here as well: 10 + 1 - 0.5 = 10.5 and 10 + 2 - 0.5 = 11.5. Half a
  // pixel more on each side makes the size 101 by 51.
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
  // The edges opposite the handle stay fixed: right = 10 + 150 = 160, bottom = 10 + 80 = 90.
  b.Doc->FSizingHandle = 8;  // bottom-right
  EXPECT_EQ(rect(), (std::vector<Single>{10, 10, 160, 90}));
  // Now right and bottom are fixed, so left = 110 - 150 = -40 and top = 60 - 80 = -20.
  b.Doc->FSizingHandle = 1;  // top-left
  EXPECT_EQ(rect(), (std::vector<Single>{-40, -20, 110, 60}));
  b.Doc->FSizingHandle = 2;  // top: the width stays
  EXPECT_EQ(rect(), (std::vector<Single>{10, -20, 110, 60}));
  b.Doc->FUserHeight = 0;  // no height yet: the edge stays
  EXPECT_EQ(rect(), (std::vector<Single>{10, 10, 110, 60}));
  // The user width is still 150, so a resizable box would reach to 160 here. Once the style says
  // resize: none, the outer rectangle must come back although SizingElement is still set.
  b.Doc->FSizingHandle = 8;
  t->Style()->Resize();
  b.Doc->ParseStyles(u"#t { resize: none }");
  testing::RestyleDocument(b.Doc.get());
  EXPECT_EQ(rect(), (std::vector<Single>{10, 10, 110, 60}));
  b.Doc->SizingElement = nullptr;
}

// ---- Through the paint walk -------------------------------------------------------------------------------------

// The calls the overlay of the element with the id "t" adds to one paint of the laid-out document: the lines of a
// paint with the element selected that a paint without the selection does not have (one block, after its content).
// Table cells are laid out by the table code, so their overlay (tint only) is checked by the direct calls above.
struct TOverlayCase {
  // Also becomes the test's name, so two names must still differ after their punctuation and
  // blanks are replaced.
  const char* Name;
  const char16_t* Html;
  // @H50 and @HFF stand for the system highlight colour at those alphas; it is filled in when the
  // test runs.
  const char* Expected;
  Single Scale = 1;
  Boolean ProportionalImages = false;
};

std::string OverlayOfT(const TOverlayCase& C) {
  testing::TPaintedDocument d(C.Html, u"body { margin: 0; font-size: 10px }");
  THtDocument* doc = d.Doc.get();
  doc->DesignerSelectionColor = 0xFF3366CCu;
  doc->HighlightCurrentBlock = true;
  doc->EnableResize = true;
  doc->ProportionalImageResize = C.ProportionalImages;
  doc->Surface->Scene.Scale = C.Scale;
  TElement* t = d.Get(u"t");
  // The text fails the comparison with a readable message instead of going on with a null pointer.
  if (!t) return "no element t";
  const std::vector<std::string> plain = d.Paint();
  t->Flags.Include(efDesignerSelected);
  const std::vector<std::string> selected = d.Paint();
  t->Flags.Exclude(efDesignerSelected);
  size_t head = 0, tail = 0;
  while (head < plain.size() && head < selected.size() && plain[head] == selected[head]) ++head;
  // The tail may only use lines the head has not taken, so no line counts twice. If plain is a, a
  // and selected is a, a, a, head is 2, tail stays 0 and one a is reported.
  while (tail < plain.size() - head && tail < selected.size() - head &&
         plain[plain.size() - 1 - tail] == selected[selected.size() - 1 - tail])
    ++tail;
  std::string out;
  for (size_t i = head; i + tail < selected.size(); ++i) out += selected[i] + "\n";
  return out;
}

// The highlight colour of handles and of the resize frame, as the canvas log writes it.
std::string Highlight(Cardinal Alpha) {
  char buf[16];
  // The colour's own alpha is masked off and Alpha takes the top byte.
  std::snprintf(buf, sizeof buf, "#%08x", (ColorToARGB(nullptr, static_cast<Integer>(0xFF000000u | COLOR_HIGHLIGHT)) &
                                           0x00FFFFFFu) | (Alpha << 24));
  return buf;
}

// Side handles are centred on the middle of their edge: 100 / 2 - 5 = 45. Corner handles are
// centred one pixel inside the corner: 1 - 5 = -4 and 99 - 5 = 94. The order is left, right, top,
// bottom, resize frame, corners; resizing in one direction brings no resize frame.
const TOverlayCase kOverlayCases[] = {
    {"an opaque selection colour tints at alpha 16 inside a frame at alpha 128",
     u"<div id=t style=\"width:100px; height:50px\"></div>",
     "FillRectangle brush(#103366cc) 1 1 98 48\n"
     "SetSmoothingMode 0\n"
     "DrawRectangle pen(#803366cc,1) 0 0 100 50\n"
     "SetSmoothingMode 1\n"},
    {"a box two pixels wide is framed but not tinted", u"<div id=t style=\"width:2px; height:50px\"></div>",
     "SetSmoothingMode 0\n"
     "DrawRectangle pen(#803366cc,1) 0 0 2 50\n"
     "SetSmoothingMode 1\n"},
    {"a block resizable both ways gets the resize frame, four side and four corner handles",
     u"<div id=t style=\"width:100px; height:50px; resize:both\"></div>",
     "SetSmoothingMode 0\n"
     "DrawRectangle pen(#803366cc,1) 0 0 100 50\n"
     "FillRectangle brush(@H50) -5 20 10 10\nDrawRectangle pen(@HFF,1) -5 20 10 10\n"
     "FillRectangle brush(@H50) 95 20 10 10\nDrawRectangle pen(@HFF,1) 95 20 10 10\n"
     "FillRectangle brush(@H50) 45 -5 10 10\nDrawRectangle pen(@HFF,1) 45 -5 10 10\n"
     "FillRectangle brush(@H50) 45 45 10 10\nDrawRectangle pen(@HFF,1) 45 45 10 10\n"
     "DrawRectangle pen(@HFF,1) 0 0 100 50\n"
     "FillRectangle brush(@H50) -4 -4 10 10\nDrawRectangle pen(@HFF,1) -4 -4 10 10\n"
     "FillRectangle brush(@H50) 94 -4 10 10\nDrawRectangle pen(@HFF,1) 94 -4 10 10\n"
     "FillRectangle brush(@H50) -4 44 10 10\nDrawRectangle pen(@HFF,1) -4 44 10 10\n"
     "FillRectangle brush(@H50) 94 44 10 10\nDrawRectangle pen(@HFF,1) 94 44 10 10\n"
     "SetSmoothingMode 1\n"},
    {"a block resizable horizontally gets the handles of its left and right edges only",
     u"<div id=t style=\"width:100px; height:50px; resize:horizontal\"></div>",
     "SetSmoothingMode 0\n"
     "DrawRectangle pen(#803366cc,1) 0 0 100 50\n"
     "FillRectangle brush(@H50) -5 20 10 10\nDrawRectangle pen(@HFF,1) -5 20 10 10\n"
     "FillRectangle brush(@H50) 95 20 10 10\nDrawRectangle pen(@HFF,1) 95 20 10 10\n"
     "SetSmoothingMode 1\n"},
    {"at scale four a handle is two pixels each side of its point",
     u"<div id=t style=\"width:100px; height:50px; resize:vertical\"></div>",
     "SetSmoothingMode 0\n"
     "DrawRectangle pen(#803366cc,1) 0 0 100 50\n"
     "FillRectangle brush(@H50) 48 -2 4 4\nDrawRectangle pen(@HFF,1) 48 -2 4 4\n"
     "FillRectangle brush(@H50) 48 48 4 4\nDrawRectangle pen(@HFF,1) 48 48 4 4\n"
     "SetSmoothingMode 1\n",
     4},
    {"an image resized proportionally gets the corner handles only",
     u"<img id=t style=\"display:block; width:40px; height:30px; resize:both\">",
     "SetSmoothingMode 0\n"
     "DrawRectangle pen(#803366cc,1) 0 0 40 30\n"
     "DrawRectangle pen(@HFF,1) 0 0 40 30\n"
     "FillRectangle brush(@H50) -4 -4 10 10\nDrawRectangle pen(@HFF,1) -4 -4 10 10\n"
     "FillRectangle brush(@H50) 34 -4 10 10\nDrawRectangle pen(@HFF,1) 34 -4 10 10\n"
     "FillRectangle brush(@H50) -4 24 10 10\nDrawRectangle pen(@HFF,1) -4 24 10 10\n"
     "FillRectangle brush(@H50) 34 24 10 10\nDrawRectangle pen(@HFF,1) 34 24 10 10\n"
     "SetSmoothingMode 1\n",
     1, true},
};

class OverlayWalk : public ::testing::TestWithParam<TOverlayCase> {};

TEST_P(OverlayWalk, TheSelectedElementGetsItsOverlayAfterItsContent) {
  const TOverlayCase& c = GetParam();
  std::string expected = c.Expected;
  // Each search starts again from the front, and the loop ends because the inserted colour
  // contains no mark.
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@H50", Highlight(0x50)},
                                    std::pair<std::string, std::string>{"@HFF", Highlight(0xFF)}})
    for (size_t at = expected.find(mark); at != std::string::npos; at = expected.find(mark))
      expected.replace(at, mark.size(), value);
  EXPECT_EQ(OverlayOfT(c), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayWalk, ::testing::ValuesIn(kOverlayCases), [](const auto& Info) {
  std::string n;
  // GoogleTest takes only letters, digits and underscores in these names. The cast is needed
  // because isalnum is undefined for negative char values.
  for (const char* p = Info.param.Name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

}  // namespace
}  // namespace ht
