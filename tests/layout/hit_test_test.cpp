// Hit testing after a paint on the test canvas: where a point lies relative to an element's boxes, which elements
// and line blocks lie under it (topmost first, filtered by tag), the nearest block for a click beside the text, and
// the document's point services. Points are taken from the laid-out geometry, not from hand-made numbers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "paint_test_helpers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

// 16-pixel text: every character 8 pixels wide, lines 19.2 pixels high.
const char16_t* const kBase = u"body { margin: 0 } p { margin: 0; font-size: 16px }";

// A document painted once, so that hit testing has its state.
struct THitDocument : TPaintedDocument {
  explicit THitDocument(const String& Html, const String& Css = kBase) : TPaintedDocument(Html, Css) { Paint(); }
};

// The element's rectangle R (relative to its real left and top) in document coordinates.
TRectF InDocument(TElement* E, const TRectF& R) {
  return Shifted(R, E->RealLeft(), E->RealTop());
}

TPointF Centre(const TRectF& R) { return TPointF{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

TTextElement* FirstText(TElement* E) {
  for (TElement* e = E; e; e = e->NextElement())
    if (TTextElement* t = AsTextElement(e)) return t;
  return nullptr;
}

std::vector<std::string> Labels(const std::vector<TElement*>& List) {
  std::vector<std::string> out;
  for (TElement* e : List) {
    if (Is<THtDocument>(e)) {
      out.push_back("#document");
      continue;
    }
    const String id = e->IsTextNode() ? String(u"#text") : e->GetAttribute(u"id");
    out.push_back(Utf16ToUtf8(id.empty() ? e->Tag() : id));
  }
  return out;
}

// ---- Where in the box ---------------------------------------------------------------------------------------------

struct TAreaCase {
  const char* Name;
  Single FX, FY;  // the point as fractions of the outer box, or -1 for 5 pixels outside on that side
  THitTestArea Area;
};

class PaddingArea : public ::testing::TestWithParam<TAreaCase> {};

TEST_P(PaddingArea, PaddingIsBeforeAboveOrLeftAndAfterBelowOrRight) {
  const TAreaCase& c = GetParam();
  THitDocument d(u"<div id=b style=\"width:100px;height:60px;padding:20px\"></div>");
  TElement* b = d.Get(u"b");
  const TRectF o = InDocument(b, b->OuterRect);
  const auto at = [](Single F, Single Lo, Single Hi) { return F < 0 ? Lo - 5 : Lo + F * (Hi - Lo); };
  const TPointF p{at(c.FX, o.Left, o.Right), at(c.FY, o.Top, o.Bottom)};
  EXPECT_EQ(b->HitTestEx(static_cast<Integer>(p.X), static_cast<Integer>(p.Y)), c.Area) << p.X << "," << p.Y;
}

// The box is 140 x 100 with 20 pixels of padding: fractions 0.05 lie in the padding, 0.5 in the content.
const TAreaCase kAreaCases[] = {
    {"content", 0.5f, 0.5f, htInside},
    {"top_padding", 0.5f, 0.05f, htBefore},
    {"left_padding", 0.05f, 0.5f, htBefore},
    {"bottom_padding", 0.5f, 0.95f, htAfter},
    {"right_padding", 0.95f, 0.5f, htAfter},
    {"top_left_corner_is_above", 0.05f, 0.05f, htBefore},
    {"bottom_left_corner_is_below", 0.05f, 0.95f, htAfter},
    {"outside", -1, 0.5f, htOutside},
};

INSTANTIATE_TEST_SUITE_P(HitTestEx, PaddingArea, ::testing::ValuesIn(kAreaCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(HitTestEx, AnElementNotPaintedIsOutsideAndAResizedOneInsideEverywhere) {
  THitDocument d(u"<div id=b style=\"width:100px;height:60px\"></div>");
  TElement* b = d.Get(u"b");
  const TPointF c = Centre(InDocument(b, b->OuterRect));
  b->Flags.Exclude(efDrawn);
  EXPECT_EQ(b->HitTestEx(static_cast<Integer>(c.X), static_cast<Integer>(c.Y)), htOutside);
  EXPECT_FALSE(b->HitTest(c.X, c.Y, false, false));
  b->Flags.Include(efDrawn);
  b->Flags.Include(efHSizeTracking);
  EXPECT_EQ(b->HitTestEx(5000, 5000), htInside);
  EXPECT_TRUE(b->HitTest(5000, 5000, true, false));
}

// ---- HitTest --------------------------------------------------------------------------------------------------------

TEST(HitTest, ASpanWrappedOverTwoLinesIsHitOnTheSecondLineUpToItsLastBlockOnly) {
  // "aaaa bbbb" wraps after "aaaa" in 80 pixels; the span ends after "bbbb" and "cccc" follows it on line 2.
  THitDocument d(u"<p style=\"width:80px\">x <span id=s>aaaa bbbb</span> cccc</p>");
  TElement* s = d.Get(u"s");
  ASSERT_EQ(s->EndLine() - s->StartLine(), 1);
  const TRectF second = InDocument(s, s->Rects(1));
  const Single y = (second.Top + second.Bottom) / 2;
  EXPECT_TRUE(s->HitTest(second.Left + 1, y, true, false));
  EXPECT_TRUE(s->HitTest(second.Right - 1, y, true, false));
  EXPECT_FALSE(s->HitTest(second.Right + 12, y, true, false)) << "the text after the span on its last line";
  // Above its first line nothing is hit.
  const TRectF first = InDocument(s, s->Rects(0));
  EXPECT_FALSE(s->HitTest(first.Left + 1, first.Top - 1, true, false));
  EXPECT_TRUE(s->HitTest(first.Left + 1, (first.Top + first.Bottom) / 2, true, false));
}

TEST(HitTest, ATextChildIsCoveredByItsParentsLineBoxes) {
  THitDocument d(u"<p>ab <b id=b>cd</b> ef</p>");
  TElement* b = d.Get(u"b");
  TTextElement* t = FirstText(b);
  ASSERT_NE(t, nullptr);
  const TPointF c = Centre(InDocument(t, t->LineBlocks->GetBlock(0)->R()));
  EXPECT_TRUE(t->HitTest(c.X, c.Y, true, false));
  EXPECT_TRUE(b->HitTest(c.X, c.Y, true, false));
  // Beside the span, on the text before it: the span is not hit, the paragraph is.
  const TPointF before{c.X - 24, c.Y};
  EXPECT_FALSE(b->HitTest(before.X, before.Y, true, false));
  EXPECT_TRUE(d.Get(u"b")->Parent()->HitTest(before.X, before.Y, false, false));
}

TEST(HitTest, ADraggedElementIsNeverHitSoADropFindsWhatLiesUnderIt) {
  THitDocument d(u"<div id=under style=\"height:50px\"><div id=over style=\"height:20px\">x</div></div>");
  TElement* over = d.Get(u"over");
  const TPointF c = Centre(InDocument(over, over->BorderRect()));
  EXPECT_TRUE(over->HitTest(c.X, c.Y, true, false));
  over->Flags.Include(efDragMoved);
  EXPECT_FALSE(over->HitTest(c.X, c.Y, false, false));
  THtLineBlock* block = nullptr;
  d.Doc->GetLineBlockAt(c.X, c.Y, u"*", String(), block);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->E, d.Get(u"under"));
  std::vector<TElement*> list;
  d.Doc->CollectElementsAtPoint(c.X, c.Y, 0, false, list, THtDrawInfo{});
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"under", "#document"}));
}

TEST(HitTest, ChildrenOutsideAClippingParentAreNotHitThere) {
  THitDocument d(
      u"<div id=clip style=\"margin-top:30px;height:20px;overflow:hidden\"><div id=tall style=\"height:80px\">"
      u"</div></div>");
  TElement* clip = d.Get(u"clip");
  TElement* tall = d.Get(u"tall");
  const TRectF c = InDocument(clip, clip->BorderRect());
  const Single x = c.Left + 10;
  EXPECT_TRUE(clip->HitTest(x, c.Top + 10, false, false));
  EXPECT_TRUE(tall->HitTest(x, c.Top + 10, true, false));
  // Below the clip the tall child is cut off: not hit through its parent, nor with the clip handed down.
  EXPECT_FALSE(clip->HitTest(x, c.Bottom + 20, false, false));
  EXPECT_FALSE(tall->HitTest(x, c.Bottom + 20, true, true));
}

// ---- Elements and blocks under a point ------------------------------------------------------------------------------

TEST(CollectElementsAtPoint, TheTopmostElementComesFirst) {
  THitDocument d(
      u"<div id=a style=\"height:40px\"><span id=s>text</span></div>"
      u"<div id=pos style=\"position:absolute;left:0;top:0;width:30px;height:30px;z-index:2\"></div>");
  TElement* s = d.Get(u"s");
  const TPointF c = Centre(InDocument(s, s->Rects(0)));
  std::vector<TElement*> list;
  d.Doc->CollectElementsAtPoint(c.X, c.Y, 0, false, list, THtDrawInfo{});
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"pos", "#text", "s", "a", "#document"}));
  // Only layer 2 and above.
  list.clear();
  d.Doc->CollectElementsAtPoint(c.X, c.Y, 1, false, list, THtDrawInfo{});
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"pos"}));
}

TEST(CollectElementsAtPoint, TheTextOfAPaddedInlineBoxIsFoundWhereItIsPainted) {
  THitDocument d(u"<p><span id=s style=\"padding-left:30px\">text</span></p>");
  TTextElement* t = FirstText(d.Get(u"s"));
  ASSERT_NE(t, nullptr);
  const TRectF r = InDocument(t, t->LineBlocks->GetBlock(0)->R());
  std::vector<TElement*> list;
  d.Doc->CollectElementsAtPoint(r.Left + 2, (r.Top + r.Bottom) / 2, 0, false, list, THtDrawInfo{});
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(Labels(list).front(), "#text");
  // Where the paint walk draws it: after the 30 pixels of padding, from the paragraph's content origin.
  EXPECT_FLOAT_EQ(r.Left, 30);
  EXPECT_TRUE(t->HitTest(r.Left + 2, (r.Top + r.Bottom) / 2, true, false));
}

struct TBlockCase {
  const char* Name;
  const char16_t* Tag;
  const char16_t* StyleClass;
  const char* Expected;  // id of the block's element, "#text", or "-" for none
};

class LineBlockFilter : public ::testing::TestWithParam<TBlockCase> {};

TEST_P(LineBlockFilter, AHitOnTextWalksUpToTheFirstAncestorThatPassesTheFilter) {
  const TBlockCase& c = GetParam();
  THitDocument d(u"<div id=outer class=box><p id=p>ab <b id=b>cd</b></p></div>");
  TTextElement* t = FirstText(d.Get(u"b"));
  ASSERT_NE(t, nullptr);
  const TPointF at = Centre(InDocument(t, t->LineBlocks->GetBlock(0)->R()));
  THtLineBlock* block = nullptr;
  d.Doc->GetLineBlockAt(at.X, at.Y, c.Tag, c.StyleClass, block);
  std::string got = "-";
  if (block && block->E) got = block->E->IsTextNode() ? "#text" : Utf16ToUtf8(block->E->GetAttribute(u"id"));
  EXPECT_EQ(got, c.Expected);
}

const TBlockCase kBlockCases[] = {
    {"no_filter_gives_the_text", u"", u"", "#text"},
    {"any_tag_gives_the_nearest_tagged_element", u"*", u"", "b"},
    {"a_tag_gives_that_ancestor", u"p", u"", "p"},
    {"a_class_gives_the_element_with_it", u"*", u"box", "outer"},
    {"a_tag_no_ancestor_has_gives_none", u"li", u"", "-"},
};

INSTANTIATE_TEST_SUITE_P(GetLineBlockAt, LineBlockFilter, ::testing::ValuesIn(kBlockCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(GetLineBlockAt, APointOnABlockOutsideTheTextGivesItsFirstRunAndNothingOutsideTheDocument) {
  THitDocument d(u"<div id=a style=\"height:40px\"></div>");
  TElement* a = d.Get(u"a");
  const TPointF c = Centre(InDocument(a, a->BorderRect()));
  THtLineBlock* block = nullptr;
  d.Doc->GetLineBlockAt(c.X, c.Y, u"*", String(), block);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->E, a);
  EXPECT_EQ(d.Doc->GetElementAt(static_cast<Integer>(c.X), static_cast<Integer>(c.Y), u"*", String()), a);
  d.Doc->GetLineBlockAt(-50, -50, String(), String(), block);
  EXPECT_EQ(block, nullptr);
}

// ---- Nearest block ---------------------------------------------------------------------------------------------------

TEST(GetNearestLineBlockAt, AClickBelowAParagraphLandsOnItsLastLineAtOrLeftOfX) {
  // Three lines of "aaaa"; a click 30 pixels below the paragraph.
  THitDocument d(u"<p id=p style=\"width:40px\">aaaa bbbb cccc</p>");
  TElement* p = d.Get(u"p");
  const TRectF box = InDocument(p, p->BorderRect());
  const Integer lastLine = p->SelfFlow->LineCount() - 1;
  ASSERT_GE(lastLine, 2);
  for (Single dx : {1.0f, 20.0f, 60.0f}) {
    THtLineBlock* b = p->GetNearestLineBlockAt(box.Left + dx, box.Bottom + 30);
    ASSERT_NE(b, nullptr) << dx;
    EXPECT_EQ(b->Line, lastLine) << dx;
    EXPECT_LE(b->Left, dx) << dx;
  }
  // On a line: the block under x.
  THtLineBlock* on = p->GetNearestLineBlockAt(box.Left + 4, box.Top + 2);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->Line, 0);
}

// ---- Document points --------------------------------------------------------------------------------------------------

TEST(DocumentPoints, ViewportAndDocumentPointsConvertBothWays) {
  THitDocument d(u"<div style=\"height:2000px\"></div>");
  d.Doc->FDocOffsetY = -100;
  const TPointF v = d.Doc->DocumenttoViewport(TPointF{10, 150});
  EXPECT_FLOAT_EQ(v.X, 10);
  EXPECT_FLOAT_EQ(v.Y, 50);
  const TPointF back = d.Doc->ViewporttoDocument(v);
  EXPECT_FLOAT_EQ(back.X, 10);
  EXPECT_FLOAT_EQ(back.Y, 150);
}

}  // namespace
}  // namespace ht
