// Element geometry: CSS transforms as matrices (origins, percentages, order, degenerate scales), joint matrices down
// the tree, coordinate origins of fixed, running and scrolled elements, the boxes of an inline element on each of
// its lines, scrolling an element into view, and the whole-pixel border rule.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::ById;
using testing::StyledDocument;

// Sines and cosines of angles such as 90 degrees are not exact in single precision, so matrix
// entries are compared with a small tolerance.
constexpr Single kTol = 0.001f;

// The expected values follow x' = m11 * x + m21 * y + dx and y' = m12 * x + m22 * y + dy. A
// quarter turn clockwise on a y-down page is thus 0, 1, -1, 0.
void ExpectMatrix(const THtMatrixData& M, Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) {
  EXPECT_NEAR(M.m11(), m11, kTol);
  EXPECT_NEAR(M.m12(), m12, kTol);
  EXPECT_NEAR(M.m21(), m21, kTol);
  EXPECT_NEAR(M.m22(), m22, kTol);
  EXPECT_NEAR(M.dx(), dx, kTol);
  EXPECT_NEAR(M.dy(), dy, kTol);
}

// ---- Transform matrices -----------------------------------------------------------------------------------------

struct TTransformCase {
  const char* Name;
  const char16_t* Css;  // declarations of div#t
  TRectF Outer;         // its margin box
  Single Margin;        // on every side
  // False means that the transformed box has no area. The matrix is filled in all the same and is
  // compared in that case too.
  Boolean Result;       // what CalcTransformMatrix answers
  Single m11, m12, m21, m22, dx, dy;
};

// For the middle of the left edge the pivot is (0, 25), so (x, y) goes to (25 - y, 25 + x). In the
// matrix() row the translation comes first: 2 * (x + 10) + 5 = 2x + 25. Skew is accepted but
// leaves the identity.
const TTransformCase kTransformCases[] = {
    // 100 x 50 turned a quarter clockwise: (x, y) -> (cx + cy - y, cy - cx + x) about the centre (50, 25).
    {"rotate about the centre", u"transform: rotate(90deg)", {0, 0, 100, 50}, 0, true, 0, 1, -1, 0, 75, -25},
    {"rotate about the top-left corner", u"transform: rotate(90deg); transform-origin: left top", {0, 0, 100, 50}, 0,
     true, 0, 1, -1, 0, 0, 0},
    {"rotate about the middle of the left edge", u"transform: rotate(90deg); transform-origin: left center",
     {0, 0, 100, 50}, 0, true, 0, 1, -1, 0, 25, 25},
    // Everything goes to the centre.
    {"scale(0) has no area", u"transform: scale(0)", {0, 0, 100, 50}, 0, false, 0, 0, 0, 0, 50, 25},
    // Percentages of translations refer to the border box (200), not the margin box (220).
    {"translate by half the border-box width", u"transform: translate(50%, 0)", {0, 0, 220, 70}, 10, true, 1, 0, 0,
     1, 100, 0},
    {"skew changes nothing", u"transform: skew(10deg)", {0, 0, 100, 50}, 0, true, 1, 0, 0, 1, 0, 0},
    // cos 60 = 0.5 about the vertical centre 25: y -> 25 + (y - 25) / 2.
    {"rotateX(60deg) halves the height", u"transform: rotateX(60deg)", {0, 0, 100, 50}, 0, true, 1, 0, 0, 0.5f, 0,
     12.5f},
    // The rightmost function moves the box first: (x, y) -> (-y, x) -> (100 - y, x).
    {"a list applies right to left", u"transform: translate(100px, 0) rotate(90deg); transform-origin: left top",
     {0, 0, 100, 50}, 0, true, 0, 1, -1, 0, 100, 0},
    {"matrix() follows the functions after it",
     u"transform: matrix(2, 0, 0, 2, 5, 0) translate(10px, 0); transform-origin: left top", {0, 0, 100, 50}, 0, true,
     2, 0, 0, 2, 25, 0},
};

class TransformTable : public ::testing::TestWithParam<TTransformCase> {};

TEST_P(TransformTable, BuildsTheElementMatrix) {
  const TTransformCase& c = GetParam();
  auto doc = StyledDocument(u"<div id=t></div>", String(u"#t {") + c.Css + u"}");
  TElement* t = ById(doc.get(), u"t");
  ASSERT_NE(t, nullptr);
  // The box is set by hand instead of being laid out, so the expected numbers depend only on the
  // transform code. It has to be in place before the matrix is computed, since origins and
  // percentages are taken from it.
  t->OuterRect = c.Outer;
  t->MarginLeft = t->MarginTop = t->MarginRight = t->MarginBottom = c.Margin;
  // In the percentage case the margins come off first: 220 - 2 * 10 = 200, half of which is the
  // 100 expected in dx.
  EXPECT_EQ(t->CalcTransformMatrix(0, 0), c.Result);
  ExpectMatrix(t->M, c.m11, c.m12, c.m21, c.m22, c.dx, c.dy);
}

INSTANTIATE_TEST_SUITE_P(Transforms, TransformTable, ::testing::ValuesIn(kTransformCases),
                         [](const ::testing::TestParamInfo<TTransformCase>& I) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and they must be unique, so two cases may not differ in
                           // punctuation alone. "scale(0) has no area" becomes
                           // "scale_0__has_no_area".
                           std::string n = I.param.Name;
                           // The cast below is needed because isalnum is undefined for a negative
                           // char.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(ElementTransform, RotateXHalvesTheBoxHeight) {
  auto doc = StyledDocument(u"<div id=t></div>", u"#t {transform: rotateX(60deg)}");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {0, 0, 100, 50};
  ASSERT_TRUE(t->CalcTransformMatrix(0, 0));
  // y goes to 12.5 + y / 2, so the edges 0 and 50 land on 12.5 and 37.5, and the width is
  // untouched.
  const TRectF r = t->M.TransformRect(t->OuterRect);
  EXPECT_NEAR(r.Bottom - r.Top, 25, kTol);
  EXPECT_NEAR(r.Right - r.Left, 100, kTol);
}

TEST(ElementTransform, TheDrawingOffsetMovesTheOrigin) {
  auto doc = StyledDocument(u"<div id=t></div>", u"#t {transform: rotate(90deg); transform-origin: left top}");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {0, 0, 100, 50};
  ASSERT_TRUE(t->CalcTransformMatrix(30, 40));
  // About (30, 40): (x, y) -> (30 - (y - 40), 40 + (x - 30)).
  ExpectMatrix(t->M, 0, 1, -1, 0, 70, 10);
}

TEST(ElementTransform, AnElementWithoutTransformIsTheIdentityAndLosesItsJointMatrix) {
  auto doc = StyledDocument(u"<div id=t></div>");
  TElement* t = ById(doc.get(), u"t");
  // Stands for a joint matrix left from an earlier drawing, when the element still had a
  // transform. If it stayed, points would go on being mapped through it.
  t->MJoint = std::make_unique<THtCustomMatrix>(2, 0, 0, 2, 0, 0);
  // No transform counts as success, so false is left to mean that there is nothing to draw.
  EXPECT_TRUE(t->CalcTransformMatrix(10, 10));
  EXPECT_EQ(t->M.Flags, mfIdentity);
  EXPECT_EQ(t->MJoint, nullptr);
}

TEST(ElementTransform, ScaleZeroLeavesTheSurfaceAlone) {
  auto doc = StyledDocument(u"<div id=t></div>", u"#t {transform: scale(0)}");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {0, 0, 100, 50};
  ASSERT_NE(doc->Surface, nullptr);
  // The depth of the saved-state stack is how the test sees whether ApplyTransform saved a state.
  const Integer depth = doc->Surface->StateStackIndex();
  EXPECT_FALSE(t->ApplyTransform(0, 0));
  EXPECT_EQ(doc->Surface->StateStackIndex(), depth);
  EXPECT_EQ(doc->Surface->CurrentMatrix()->Flags, mfIdentity);
  // Nothing was saved, so nothing is restored either.
  t->RestoreTransform();
  // RestoreTransform is called even after a failed ApplyTransform and must then not pop a state
  // that belongs to someone else.
  EXPECT_EQ(doc->Surface->StateStackIndex(), depth);
}

TEST(ElementTransform, ApplyTransformAppendsToTheSurfaceAndRestoreUndoesIt) {
  auto doc = StyledDocument(u"<div id=t></div>", u"#t {transform: translate(10px, 20px)}");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {0, 0, 100, 50};
  const Integer depth = doc->Surface->StateStackIndex();
  ASSERT_TRUE(t->ApplyTransform(0, 0));
  // A successful ApplyTransform saves exactly one state before it changes the matrix, and
  // RestoreTransform takes that one off again.
  EXPECT_EQ(doc->Surface->StateStackIndex(), depth + 1);
  ExpectMatrix(*doc->Surface->CurrentMatrix(), 1, 0, 0, 1, 10, 20);
  t->RestoreTransform();
  EXPECT_EQ(doc->Surface->StateStackIndex(), depth);
  EXPECT_EQ(doc->Surface->CurrentMatrix()->Flags, mfIdentity);
}

TEST(ElementTransform, NestedJointMatricesChainAndClearOnTheRoot) {
  auto doc = StyledDocument(u"<div id=a><div id=b><p id=c></p></div></div>",
                            u"#a {transform: translate(10px, 0)} #b {transform: scale(2)}");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* c = ById(doc.get(), u"c");
  a->OuterRect = {0, 0, 100, 100};
  b->OuterRect = {0, 0, 100, 100};
  // The outer element goes first, as in drawing: b's joint matrix is built on the one a has by
  // then.
  ASSERT_TRUE(a->ApplyTransform(0, 0));
  ASSERT_TRUE(b->ApplyTransform(0, 0));
  ASSERT_NE(a->MJoint, nullptr);
  ASSERT_NE(b->MJoint, nullptr);
  // b's own matrix first (scale 2 about its centre 50, 50), then a's translation.
  const TPointF p = b->MJoint->TransformPoint(TPointF{0, 0});
  // (0, 0) scaled by 2 about (50, 50) is (-50, -50), and a's translation makes it (-40, -50). In
  // the opposite order x would be -30.
  EXPECT_NEAR(p.X, -40, kTol);
  EXPECT_NEAR(p.Y, -50, kTol);
  // A point inside c is carried through b's joint matrix, the nearest ancestor's.
  const TPointF q = c->ParentTransformPoint(TPointF{50, 50});
  // c has no transform and no joint matrix of its own. (50, 50) is the fixed point of b's scale,
  // so only a's 10 pixels are added.
  EXPECT_NEAR(q.X, 60, kTol);
  EXPECT_NEAR(q.Y, 50, kTol);
  // Hit testing maps back through the element's own matrix.
  TPointF local{-50, -50};
  // b's own matrix maps x to 2x - 50, so -50 comes back as 0. a's translation plays no part, which
  // is why the input is -50 and not the -40 of the joint matrix.
  b->InverseTransformPoint(local);
  EXPECT_NEAR(local.X, 0, kTol);
  EXPECT_NEAR(local.Y, 0, kTol);
  TPointF same{-50, -50};
  b->PointToLocal(same);
  EXPECT_NEAR(same.X, 0, kTol);
  // Restored from the inside out, because the surface keeps the saved states on a stack.
  b->RestoreTransform();
  a->RestoreTransform();
  doc->ClearJointMatrices();
  // One call on the document has to clear the whole tree, so every element is visited, not just a
  // and b.
  for (TElement* e : testing::InOrder(doc.get())) EXPECT_EQ(e->MJoint, nullptr);
}

TEST(ElementTransform, BoundingClientRectGoesThroughTheJointMatrix) {
  auto doc = StyledDocument(u"<div id=t></div>", u"#t {transform: rotate(90deg)}");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {0, 0, 100, 50};
  ASSERT_TRUE(t->ApplyTransform(0, 0));
  const TRectF r = t->GetBoundingClientRect();
  // With x' = 75 - y and y' = x - 25, the 100 x 50 box becomes 50 wide and 100 high: 25 to 75
  // across and -25 to 75 down.
  EXPECT_NEAR(r.Left, 25, kTol);
  EXPECT_NEAR(r.Top, -25, kTol);
  EXPECT_NEAR(r.Right, 75, kTol);
  EXPECT_NEAR(r.Bottom, 75, kTol);
  t->RestoreTransform();
}

// Sizes from chat CSS can be absurd; the matrix stays finite or at least never breaks a conversion to pixels.
TEST(ElementTransform, HugeValuesGiveDefinedPixels) {
  auto doc = StyledDocument(u"<div id=t></div>",
                            u"#t {transform: translate(1e30px, -1e30px) scale(1e30) rotate(1e30deg)}");
  TElement* t = ById(doc.get(), u"t");
  // 3e38 is close to the largest single-precision value, so multiplying it by the scale of 1e30
  // overflows to infinity, and later sums may give NaN.
  t->OuterRect = {0, 0, 3e38f, 50};
  (void)t->CalcTransformMatrix(0, 0);
  const TRectF r = t->GetBoundingClientRect();
  (void)r;
  // The largest and smallest Integer are added to origins that are extreme already. Only the
  // absence of an exception is checked here; the resulting pixels are not compared.
  EXPECT_NO_THROW((void)t->ClienttoDocument(TPoint{std::numeric_limits<Integer>::max(), 0}));
  EXPECT_NO_THROW((void)t->ClientToDestCanvas(TPoint{0, std::numeric_limits<Integer>::min()}));
  EXPECT_NO_THROW((void)t->ControlLeft());
}

// ---- Coordinate origins -----------------------------------------------------------------------------------------

TEST(ElementOrigin, AFixedElementIsMeasuredFromTheVisiblePage) {
  auto doc = StyledDocument(u"<div id=box><div id=f></div></div>", u"#f {position: fixed}");
  TElement* box = ById(doc.get(), u"box");
  TElement* f = ById(doc.get(), u"f");
  // The parent stands 300 down the page. If f were measured from it, the tops below would be 300
  // too large.
  box->OuterRect = {0, 300, 500, 400};
  // The offset is negative once the page is scrolled down, so its negation is the document
  // position of the visible top: -120 gives 120. 4000.5 is exact in binary, which allows the exact
  // comparison.
  for (Single offset : {0.0f, -120.0f, -4000.5f}) {
    doc->FDocOffsetY = offset;
    EXPECT_EQ(f->SurfaceTop(), -offset);
    EXPECT_EQ(f->RealTop(), -offset);
  }
  EXPECT_TRUE(f->IsFixed());
  EXPECT_FALSE(box->IsFixed());
}

TEST(ElementOrigin, ARunningHeadingDrawsFromThePageMargins) {
  auto doc = StyledDocument(u"<div id=h>Title</div>", u"#h {position: running(heading)}");
  TElement* h = ById(doc.get(), u"h");
  ASSERT_EQ(h->Style()->Position(), epRunning);
  THtDrawInfo di;
  h->AdjustDrawOffset(di);
  EXPECT_EQ(di.CX, -15);
  EXPECT_EQ(di.CY, -15);
  // The document offsets come off after the margins.
  doc->FDocOffsetX = 4;
  doc->FDocOffsetY = -30;
  THtDrawInfo scrolled;
  h->AdjustDrawOffset(scrolled);
  // -15 - 4 = -19 across and -15 - (-30) = 15 down. SurfaceLeft and SurfaceTop have to arrive at
  // the same numbers without a draw pass.
  EXPECT_EQ(scrolled.CX, -19);
  EXPECT_EQ(scrolled.CY, 15);
  EXPECT_EQ(h->SurfaceLeft(), -19);
  EXPECT_EQ(h->SurfaceTop(), 15);
  // A running element counts as fixed although its position is not "fixed", because it too is
  // placed from the page and not from its parent.
  EXPECT_TRUE(h->IsFixed());
}

TEST(ElementOrigin, AnAbsoluteElementDrawsFromItsPositionedAncestor) {
  auto doc = StyledDocument(u"<div id=a><div id=b></div><div id=c></div></div>",
                            u"#a {position: relative} #b {position: absolute; top: 5px} #c {position: absolute}");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* c = ById(doc.get(), u"c");
  a->OuterRect = {10, 20, 210, 120};
  a->MarginLeft = 2;
  a->BorderTop = 3;
  THtDrawInfo di;
  a->AdjustDrawOffset(di);
  // The positioned ancestor's padding box.
  EXPECT_EQ(di.ACX, 12);
  EXPECT_EQ(di.ACY, 23);
  THtDrawInfo forB = di;
  // 100 is a marker: a coordinate that still holds it was left alone, and one that was taken from
  // the ancestor shows 12 or 23.
  forB.CX = 100;
  forB.CY = 100;
  b->AdjustDrawOffset(forB);
  // Only the starting point changes here. b's own top of 5px is not part of it, or the value would
  // be 28.
  EXPECT_EQ(forB.CY, 23);   // top given: from the ancestor
  EXPECT_EQ(forB.CX, 100);  // no horizontal offset: where it stands
  THtDrawInfo forC = forB;
  forC.CY = 100;
  c->AdjustDrawOffset(forC);
  // c gives neither top nor left, so even inside a positioned ancestor both coordinates stay where
  // the normal flow put them.
  EXPECT_EQ(forC.CY, 100);
}

TEST(ElementOrigin, RealTopInsideAScrolledBoxLosesTheScrollOffset) {
  auto doc = StyledDocument(u"<div id=box><p id=p></p></div>", u"#box {overflow: auto}");
  TElement* box = ById(doc.get(), u"box");
  TElement* p = ById(doc.get(), u"p");
  // The scroll offset is found through Container, so the test first makes sure that the scrolling
  // box really is p's container.
  ASSERT_EQ(p->Container, box);
  box->OuterRect = {0, 50, 300, 250};
  box->PaddingTop = 4;
  const Single before = p->RealTop();
  // The box's top of 50 plus its padding of 4. The value is kept to compare with the one after
  // scrolling.
  EXPECT_EQ(before, 54);
  box->SetOverflow(std::make_unique<TOverflowData>(box));
  // The bars have to be set before scrolling. A range of 600 with 200 visible leaves at most 400
  // to scroll, the limit checked further down; only the vertical bar is shown.
  box->Overflow()->SetBars(TScrollBarValues{600, 200, 200}, TScrollBarValues{}, true, false);
  box->SetScrollTopValue(70);
  EXPECT_EQ(box->ScrollTop(), 70);
  EXPECT_EQ(p->RealTop(), before - 70);
  Single x = 0, y = 0;
  box->AddContentOffset(x, y);
  // AddContentOffset adds to what it is given, so starting from zero shows the offset alone: 54 -
  // 70 = -16.
  EXPECT_EQ(y, 54 - 70);
  // The setter clamps to the bar's range.
  box->SetScrollTopValue(10000);
  EXPECT_EQ(box->ScrollTop(), 400);
  EXPECT_EQ(box->VScrollBarWidth(), THtHeadlessScrollBar::DefaultThickness);
  EXPECT_EQ(box->HScrollBarHeight(), 0);
}

// Both coordinates from one walk are what the two walks give, for every element of pages where each kind of box
// places what it holds (scrolled, positioned and floated boxes, table cells, inline boxes, text, a dragged box).
TEST(ElementOrigin, OneWalkForBothCoordinatesGivesWhatTheTwoWalksGive) {
  const struct {
    const char16_t* Html;
    const char16_t* Css;
  } pages[] = {
      {u"<div id=a><p>one <b>two</b> three</p><div><span>four</span></div></div>", u"#a {margin: 7px; padding: 3px}"},
      {u"<div id=a><div id=b><p>x</p><p id=p>y</p></div></div>",
       u"#a {overflow: auto; height: 40px; padding: 5px} #b {height: 400px}"},
      {u"<div id=r><div id=b><p>x</p></div><div id=c>y</div><div id=f>z</div></div>",
       u"#r {position: relative; left: 5px; top: 9px; padding: 4px} #b {position: absolute; top: 5px; left: 6px}"
       u" #c {position: absolute} #f {position: fixed; top: 3px}"},
      {u"<div><div id=l>left</div><div id=r>right</div><p>text beside</p></div>",
       u"#l {float: left; width: 50px; margin: 3px} #r {float: right; width: 60px}"},
      {u"<table><tr><td>a</td><td id=t><p>b</p></td></tr><tr><td colspan=2><span>c</span></td></tr></table>",
       u"td {vertical-align: middle; padding: 4px} #t {height: 80px}"},
      {u"<p>before <span id=i><b>inside</b> text</span> after <img width=20 height=10></p>",
       u"#i {display: inline-block; padding: 5px; margin: 2px}"},
  };
  for (const auto& page : pages) {
    auto doc = StyledDocument(page.Html, page.Css);
    // A real layout, unlike in most tests here, so that lines, cells and floats have genuine
    // positions.
    doc->CalcSize(300, 200);
    // Only one of the pages has an a that scrolls; the condition lets the same code run on all of
    // them.
    if (TElement* a = ById(doc.get(), u"a"); a && a->Overflow()) a->SetScrollTopValue(30);
    if (TElement* b = ById(doc.get(), u"b")) {
      // A dragged box moves with the pointer.
      b->Flags.Include(efDrag);
      b->Flags.Include(efDragMoved);
      doc->DragX = 11;
      doc->DragY = -4;
    }
    // A scrolled document matters to the fixed box, whose origin depends on this offset.
    doc->FDocOffsetY = -25;
    Integer n = 0;
    for (TElement* e = doc.get(); e; e = e->NextElement(), ++n) {
      // The start values are deliberately not zero: GetRealOrigin has to set both coordinates, and
      // one that only added to them would be off by one.
      Single x = -1, y = -1;
      e->GetRealOrigin(x, y);
      // Compared exactly, not within a tolerance, so both ways have to come to the very same
      // value.
      EXPECT_EQ(x, e->RealLeft()) << Utf16ToUtf8(page.Html) << " element " << n;
      EXPECT_EQ(y, e->RealTop()) << Utf16ToUtf8(page.Html) << " element " << n;
    }
    // Guards against a walk that ends early and would pass without having compared much.
    EXPECT_GT(n, 5);
  }
}

TEST(ElementOrigin, WithoutScrollBarsScrollingDoesNothing) {
  auto doc = StyledDocument(u"<div id=box></div>");
  TElement* box = ById(doc.get(), u"box");
  // The box has no overflow data, so there is no bar to hold a position. The setters must accept
  // that quietly, and the getters then report 0.
  box->SetScrollTopValue(50);
  box->SetScrollLeftValue(50);
  EXPECT_EQ(box->ScrollTop(), 0);
  EXPECT_EQ(box->ScrollLeft(), 0);
  EXPECT_EQ(box->VScrollBarWidth(), 0);
}

TEST(ElementOrigin, ConversionsToDocumentAndDevice) {
  auto doc = StyledDocument(u"<div id=a><div id=b></div></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  a->OuterRect = {10, 20, 410, 220};
  a->MarginLeft = 5;
  a->PaddingTop = 3;
  b->OuterRect = {0, 7, 100, 50};
  // The origin is the parent's content corner: 10 + 5 for the margin and 20 + 3 for the padding.
  // b's own top of 7 is not in it.
  EXPECT_EQ(b->RealLeft(), 15);
  EXPECT_EQ(b->RealTop(), 23);
  const TPoint d = b->ClienttoDocument(TPoint{1, 2});
  EXPECT_EQ(d.X, 16);
  // 23 for the origin, 7 for b's own top and 2 for the point.
  EXPECT_EQ(d.Y, 32);
  doc->Surface->Scene.Scale = 2;
  doc->FDocOffsetY = -3;
  const TPoint dev = b->ClientToDestCanvas(TPoint{1, 2});
  // Offset first, then scale: (15 + 0 + 1) * 2 = 32, and for y (23 - 3 + 2) * 2 = 44. b's own top
  // of 7, which counts in the conversion above, is not included here.
  EXPECT_EQ(dev.X, 32);
  EXPECT_EQ(dev.Y, 44);
}

TEST(ElementOrigin, ControlsSitAtTheContentBoxInWindowPixels) {
  auto doc = StyledDocument(u"<div id=a></div><span id=s>x</span>", u"#a, #s {padding-left: 3px}");
  TElement* a = ById(doc.get(), u"a");
  a->OuterRect = {10, 20, 210, 120};
  a->MarginLeft = 1;
  a->BorderLeft = 2;
  a->MarginTop = 4;
  a->BorderTop = 5;
  a->PaddingTop = 6;
  doc->Surface->Scene.ViewPort = TRect{100, 50, 900, 650};
  doc->Surface->Scene.Scale = 2;
  doc->FDocOffsetX = -5;
  doc->FDocOffsetY = -10;
  // 16 is 10 + margin 1 + border 2 + padding 3, the last from the style sheet; 35 is 20 + 4 + 5 +
  // 6. The window position of 100, 50 is added after scaling, so it is not scaled itself.
  EXPECT_EQ(a->ControlLeft(), 100 + (-5 + 16) * 2);
  EXPECT_EQ(a->ControlTop(), 50 + (-10 + 35) * 2);
  // An inline element's content starts after the left edges of its first line's box.
  TElement* s = ById(doc.get(), u"s");
  AsElement(s->Container)->CreateSelfFlow();  // one line, where the span's blocks stand
  s->OuterRect = {0, 0, 0, 0};
  // An inline element that spans content has an opening and a closing block. The position has to
  // come from the opening one, and the box set just above is all zero so that using it would show.
  THtLineBlock* open = s->LineBlocks->CreateBlock(s);
  THtLineBlock* close = s->LineBlocks->CreateBlock(s);
  open->Left = 30;
  // 9 is the room the left edges take: margin 4, border 2 and the padding of 3 from the style
  // sheet.
  open->LogicalWidth = 9;
  close->Left = 60;
  open->SetNextBlock(close);
  s->MarginLeft = 4;
  s->BorderLeft = 2;
  EXPECT_EQ(s->ControlLeft(), 100 + (-5 + 30 + 4 + 2 + 3) * 2);
}

TEST(ElementOrigin, InsideAFixedContainerAnElementStaysOnlyWhenTheDocumentHasFixedParts) {
  auto doc = StyledDocument(u"<div id=f><p id=p></p></div>", u"#f {position: fixed}");
  TElement* p = ById(doc.get(), u"p");
  // The style pass marks a document with fixed elements; without the mark only the element's own position counts.
  EXPECT_TRUE(doc->HasFixedAttachment);
  // Clearing the mark spares the walk up the containers, so p, which is not fixed itself, no
  // longer finds f.
  doc->HasFixedAttachment = false;
  EXPECT_FALSE(p->IsFixed());
  doc->HasFixedAttachment = true;
  EXPECT_TRUE(p->IsFixed());
}

TEST(ElementOrigin, WithoutASceneEverythingIsInView) {
  auto doc = StyledDocument(u"<div id=a></div>");
  TElement* a = ById(doc.get(), u"a");
  doc->Surface->Scene.ClipRect = TRect{0, 0, 100, 100};
  EXPECT_TRUE(a->RectInView(TRectF{10, 10, 20, 20}));
  // The integer rectangle has its own overload, tested here against the same clip.
  EXPECT_FALSE(a->RectInView(TRect{200, 200, 300, 300}));
  doc->Surface.reset();
  // The very rectangle the clip refused is accepted now: with no surface there is nothing to test
  // it against, so nothing is skipped.
  EXPECT_TRUE(a->RectInView(TRectF{200, 200, 300, 300}));
}

TEST(ElementStyleRules, PseudoElementRulesAreCollectedFromTheDocumentSheet) {
  auto doc = StyledDocument(u"<p id=a></p><p id=b class=x></p>", u".x::before {content: 'x'}");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  a->CollectPseudoClasses();
  b->CollectPseudoClasses();
  // The rules have to be collected before the set can be asked. a lacks the class and so shows
  // that the selector is really matched.
  EXPECT_FALSE(a->FPseudoRules.Contains(pcBefore));
  EXPECT_TRUE(b->FPseudoRules.Contains(pcBefore));
  // A class change asks again.
  b->SetAttribute(u"class", u"y");
  // CollectPseudoClasses is not called again here, so the class change alone has to drop the old
  // answer.
  EXPECT_FALSE(b->FPseudoRules.Contains(pcBefore));
}

// ---- An inline element on several lines -------------------------------------------------------------------------

TEST(ElementRects, AnInlineOnThreeLinesGivesOneBoxPerLine) {
  auto doc = StyledDocument(u"<p id=p><span id=s>text</span></p>");
  TElement* p = ById(doc.get(), u"p");
  TElement* s = ById(doc.get(), u"s");
  TElement* text = AsElement(s->GetNode(0));
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(s->Container, p);
  p->CreateSelfFlow();
  TFlow& flow = *p->SelfFlow;
  // Three lines built by hand at 0, 20 and 40, each with its baseline 12 below its top. Fixed
  // numbers make the boxes exact whatever font is in use.
  flow.Lines.resize(3);
  for (size_t i = 0; i < 3; ++i) {
    flow.Lines[i].Y = 20.0f * static_cast<Single>(i);
    flow.Lines[i].Ascent = 12;
  }
  s->InnerHeight = 16;
  s->MarginLeft = 3;
  s->MarginRight = 4;
  s->PaddingTop = 1;
  s->PaddingBottom = 2;
  // Places one block on a line. Height and ascent match the lines, so a block's top is its line's
  // top; Space marks a block as the blank between words.
  auto block = [](THtLineBlocks& Owner, TElement* E, Integer Line, Single Left, Single Top, Single Width,
                  Boolean Space) {
    THtLineBlock* b = Owner.CreateBlock(E);
    b->Line = Line;
    b->Left = Left;
    b->Top = Top;
    b->LogicalWidth = Width;
    b->LogicalHeight = 16;
    b->Ascent = 12;
    if (Space) b->Flags.Include(trfSpace);
    return b;
  };
  THtLineBlock* open = block(*s->LineBlocks, s, 0, 10, 0, 3, false);
  THtLineBlock* close = block(*s->LineBlocks, s, 2, 20, 40, 4, false);
  THtLineBlock* chain[] = {open,
                           block(*text->LineBlocks, text, 0, 13, 0, 40, false),
                           block(*text->LineBlocks, text, 0, 53, 0, 5, true),
                           block(*text->LineBlocks, text, 1, 0, 20, 30, false),
                           block(*text->LineBlocks, text, 1, 30, 20, 5, true),
                           block(*text->LineBlocks, text, 2, 0, 40, 20, false),
                           close};
  // The blocks are linked in reading order, so a walk from open to close passes each piece of
  // text. The bound is written as i + 1 to leave the last block without a successor.
  for (size_t i = 0; i + 1 < std::size(chain); ++i) chain[i]->SetNextBlock(chain[i + 1]);
  flow.FirstBlock = open;
  flow.LastBlock = close;
  ASSERT_EQ(s->StartLine(), 0);
  ASSERT_EQ(s->EndLine(), 2);

  // The first starts after the left margin and leaves out the space where the line breaks.
  const TRectF r0 = s->Rects(0);
  // 10 + 3 = 13 on the left. The text ends at 13 + 40 = 53, and the blank from 53 to 58 is
  // dropped. Vertically the paddings are added: 0 - 1 = -1 and 16 + 2 = 18.
  EXPECT_EQ(r0.Left, 13);
  EXPECT_EQ(r0.Right, 53);
  EXPECT_EQ(r0.Top, -1);
  EXPECT_EQ(r0.Bottom, 18);
  // The same distance to the baseline on the next line.
  const TRectF r1 = s->Rects(1);
  // A middle line has neither margin: it starts at its first text block and ends at 30, again
  // without the trailing blank.
  EXPECT_EQ(r1.Left, 0);
  EXPECT_EQ(r1.Right, 30);
  EXPECT_EQ(r1.Top, 19);
  EXPECT_EQ(r1.Bottom, 38);
  // The last ends before the right margin.
  const TRectF r2 = s->Rects(2);
  EXPECT_EQ(r2.Left, 0);
  // The closing block begins at 20, and its 4 pixels of right margin stay outside.
  EXPECT_EQ(r2.Right, 20);
  EXPECT_EQ(r2.Top, 39);
  EXPECT_EQ(r2.Bottom, 58);
  // Asked beyond its lines: the first block stands in, never a read past the flow's lines.
  const TRectF beyond = s->Rects(7);
  // These are the opening block's own edges, 10 and 10 + 3, with the margin not taken off.
  EXPECT_EQ(beyond.Left, 10);
  EXPECT_EQ(beyond.Right, 13);
}

TEST(ElementRects, ABlockOrAnInlineWithOneBlockAnswersItsBorderBox) {
  auto doc = StyledDocument(u"<div id=d></div><span id=s></span>");
  // The empty span has no chain of blocks over several lines, so it is answered from OuterRect
  // like the div: left 0 + 5, bottom 40 - 6 = 34.
  for (const char16_t* id : {u"d", u"s"}) {
    TElement* e = ById(doc.get(), id);
    e->OuterRect = {0, 0, 100, 40};
    e->MarginLeft = 5;
    e->MarginBottom = 6;
    const TRectF r = e->Rects(0);
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Bottom, 34);
  }
}

// ---- Scrolling an element into view -----------------------------------------------------------------------------

struct TScrollCase {
  const char* Name;
  Integer Offset;  // before
  TRectF Target;   // in the box's content coordinates
  Integer Expected;
};

// The box shows 100 pixels. Below: 180 - 100 = 80. A target of 250 pixels cannot fit, so its top
// wins: 150. Scrolled to 200, the box shows 200 to 300, so a target at 50 pulls it back to 50.
const TScrollCase kScrollCases[] = {
    {"already visible", 0, {0, 20, 100, 50}, 0},
    {"below: its bottom comes to the bottom", 0, {0, 150, 100, 180}, 80},
    {"taller than the box: its top comes to the top", 0, {0, 150, 100, 400}, 150},
    {"above: its top comes to the top", 200, {0, 50, 100, 80}, 50},
};

class ScrollIntoViewTable : public ::testing::TestWithParam<TScrollCase> {};

TEST_P(ScrollIntoViewTable, ScrollsTheVerticalBar) {
  const TScrollCase& c = GetParam();
  auto doc = StyledDocument(u"<div id=box><p id=e></p></div>", u"#box {overflow: auto}");
  TElement* box = ById(doc.get(), u"box");
  TElement* e = ById(doc.get(), u"e");
  box->OuterRect = {0, 0, 200, 100};
  box->SetOverflow(std::make_unique<TOverflowData>(box));
  // The limit is 500 - 100 = 400, so no expected value is altered by clamping. The bars come
  // before the starting offset, which would be ignored without them.
  box->Overflow()->SetBars(TScrollBarValues{500, 100, 100}, TScrollBarValues{}, true, false);
  box->SetScrollTopValue(c.Offset);
  e->OuterRect = c.Target;
  box->ScrollIntoView(e);
  EXPECT_EQ(box->ScrollTop(), c.Expected);
}

// The case names contain colons and blanks, so they are turned into valid test names in the same
// way as for the transforms.
INSTANTIATE_TEST_SUITE_P(Scrolling, ScrollIntoViewTable, ::testing::ValuesIn(kScrollCases),
                         [](const ::testing::TestParamInfo<TScrollCase>& I) {
                           std::string n = I.param.Name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(ScrollIntoView, OnlyADescendantOfAScrollingBoxScrolls) {
  auto doc = StyledDocument(u"<div id=box><p id=e></p></div><p id=out></p>", u"#box {overflow: hidden}");
  TElement* box = ById(doc.get(), u"box");
  box->OuterRect = {0, 0, 200, 100};
  box->SetOverflow(std::make_unique<TOverflowData>(box));
  // The same bars as in the table above, so a missing range cannot be what keeps the box still.
  box->Overflow()->SetBars(TScrollBarValues{500, 100, 100}, TScrollBarValues{}, true, false);
  TElement* e = ById(doc.get(), u"e");
  e->OuterRect = {0, 300, 10, 320};
  box->ScrollIntoView(e);  // overflow hidden: the user cannot scroll it
  // A box that scrolls would have moved to 320 - 100 = 220.
  EXPECT_EQ(box->ScrollTop(), 0);
  TElement* out = ById(doc.get(), u"out");
  out->OuterRect = {0, 300, 10, 320};
  box->ScrollIntoView(out);
  EXPECT_EQ(box->ScrollTop(), 0);
  // A null target is accepted and leaves the position as it is.
  box->ScrollIntoView(nullptr);
  EXPECT_EQ(box->ScrollTop(), 0);
}

// ---- Whole-pixel borders and content widths ---------------------------------------------------------------------

TEST(BorderPixels, HairlinesShowAndFractionsAreDropped) {
  // A width up to 0.5 that is not zero gives one pixel, negative ones included; above that the
  // fraction is cut, so 2.9 gives 2 and 0.51 gives 0. NaN gives 0 and 1e30 stops at the largest
  // Integer, because a plain conversion of either would be undefined.
  const struct {
    Single W;
    Integer Expected;
  } cases[] = {{0.3f, 1},  {0.5f, 1},  {2.9f, 2}, {0, 0}, {-3, 1}, {0.51f, 0}, {1, 1},
               {std::numeric_limits<Single>::quiet_NaN(), 0}, {1e30f, std::numeric_limits<Integer>::max()}};
  for (const auto& c : cases) EXPECT_EQ(BorderPixels(c.W), c.Expected) << c.W;
}

TEST(ContentWidths, ComeFromTheOwnFlowOrTheDeclaredWidth) {
  auto doc = StyledDocument(u"<div id=a></div><div id=b></div><div id=c></div>",
                            u"#a {width: 120px} #c {width: 50%}");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* c = ById(doc.get(), u"c");
  // Without a flow of its own the element answers with its declared width.
  EXPECT_EQ(a->MinContentWidth(), 120);
  a->CreateSelfFlow();
  a->SelfFlow->MinWidth = 300;
  a->SelfFlow->MaxContentWidth = 500;
  // Once there is a flow, its minimum replaces the declared 120.
  EXPECT_EQ(a->MinContentWidth(), 300);
  EXPECT_EQ(a->MaxContentWidth(), 500);
  b->ContentWidth = 42;
  // ContentWidth serves only as the maximum; with neither a flow nor a declared width the minimum
  // is 0.
  EXPECT_EQ(b->MinContentWidth(), 0);
  EXPECT_EQ(b->MaxContentWidth(), 42);
  // The flags say that the width is fixed and already computed, which is what makes InnerWidth
  // count as the minimum.
  b->SizeFlags = szWidthFixed | szWidthKnown;
  b->InnerWidth = 77;
  EXPECT_EQ(b->MinContentWidth(), 77);
  // A percentage is no minimum of its own.
  EXPECT_EQ(c->MinContentWidth(), 0);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// An inline element's bounding rectangle is the union of its parts on its lines, as a browser reports it.
TEST(ElementGeometry, AnInlineElementsBoundingRectIsTheUnionOfItsLineParts) {
  // The body margin is removed and the width fixed at 200px, so the second span has to wrap and
  // the div's edges can serve as reference for both spans.
  auto doc = testing::NewDocument(
      u"<style>body{margin:0}</style><div id=d style='width:200px'>aaaa <span id=one>bbbb</span>"
      u"<br><span id=two>cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm</span></div>");
  doc->CalcSize(800, 600);
  TElement* one = testing::ById(doc.get(), u"one");
  TElement* two = testing::ById(doc.get(), u"two");
  const TRectF line = testing::ById(doc.get(), u"d")->GetBoundingClientRect();
  const TRectF a = one->GetBoundingClientRect();
  // The text "aaaa " stands before the span, so its box may not begin at the div's left edge.
  EXPECT_GT(a.Left, line.Left);
  EXPECT_GT(a.Right, a.Left);
  EXPECT_GT(a.Bottom, a.Top);
  EXPECT_EQ(a.Top, line.Top);
  // Over several lines: from the container's left to the widest line, from the first line's top to the last's
  // bottom.
  const TRectF b = two->GetBoundingClientRect();
  // If the text fitted on one line, the checks below would hold without any union, so the test
  // stops here in that case.
  ASSERT_GT(two->EndLine(), two->StartLine());
  EXPECT_EQ(b.Left, line.Left);
  // Not an equality: words break before the edge, so the widest line may end short of it.
  EXPECT_LE(b.Right, line.Right);
  EXPECT_GE(b.Top, a.Bottom);
  // The span's last line is also the div's last, so both have to end at the same height.
  EXPECT_EQ(b.Bottom, line.Bottom);
}

}  // namespace
}  // namespace ht
