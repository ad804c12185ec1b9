// Text positions: caret points at wraps, the caret nearest to a click, visible indexes across collapsed white
// space, absolute positions over the document (line breaks counting 2, the same answers after edits), and paragraph
// selection.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "layout/element_style.h"
#include "paint_test_helpers.h"
#include "platform/rtl/numbers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

// 16-pixel text: every character 8 pixels wide, the narrowest too.
const char16_t* const kBase = u"body { margin: 0 } p, li { margin: 0; font-size: 16px }";

TTextElement* FirstText(TElement* E) {
  for (TElement* e = E; e; e = e->NextElement())
    if (TTextElement* t = AsTextElement(e); t && !t->Flags.Contains(efLineBreak)) return t;
  return nullptr;
}

TEST(CharPoint, AfterPreviousPutsTheCaretAtTheEndOfTheWrappedLine) {
  TPaintedDocument d(u"<p id=p>ab cd</p>", kBase);
  TTextElement* t = FirstText(d.Get(u"p"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->LineBlocks->Count(), 3);
  THtLineBlock* cd = t->LineBlocks->GetBlock(2);
  const THtLineBlock* blank = t->LineBlocks->GetBlock(1);
  cd->Line = 1;
  cd->Left = 0;
  cd->Top = 20;
  const Single rl = t->RealLeft(), rt = t->RealTop();
  const TPointF before = t->CharPoint(4, false);
  EXPECT_FLOAT_EQ(before.X, rl);
  EXPECT_FLOAT_EQ(before.Y, rt + 20);
  const TPointF after = t->CharPoint(4, true);
  EXPECT_FLOAT_EQ(after.X, rl + blank->Left + blank->LogicalWidth);
  EXPECT_FLOAT_EQ(after.Y, rt);
  // Beyond the text: after the last character; before the first block: at its start.
  EXPECT_FLOAT_EQ(t->CharPoint(99, false).X, rl + 16);
  EXPECT_FLOAT_EQ(t->CharPoint(-5, false).X, rl);
  EXPECT_FLOAT_EQ(t->CharPoint(2, false).X, rl + 8);
}

struct TNearestCase {
  const char* Name;
  Single Offset;  // from the block's left edge
  Boolean RTL;
  Integer Caret;
};

class NearestSpaceTable : public ::testing::TestWithParam<TNearestCase> {};

// "abcdef": one block 48 pixels wide; the narrowest character is 8.
TEST_P(NearestSpaceTable, AnswersTheNearestCaretBoundary) {
  const TNearestCase& c = GetParam();
  TPaintedDocument d(u"<p id=p>abcdef</p>", kBase);
  TTextElement* t = FirstText(d.Get(u"p"));
  ASSERT_NE(t, nullptr);
  t->ApplyFont(1, true);
  THtLineBlock* b = t->LineBlocks->GetBlock(0);
  ASSERT_FLOAT_EQ(b->LogicalWidth, 48);
  b->Bidi = c.RTL ? bdRTL : bdLTR;
  const Integer x = static_cast<Integer>(Round(t->RealLeft() + b->Left + c.Offset));
  EXPECT_EQ(t->NearestSpace(x, b), c.Caret);
}

const TNearestCase kNearestCases[] = {
    {"within half the narrowest width of the left edge", 4, false, 1},
    {"within a third of it from the right edge", 46, false, 7},
    {"just outside that third", 45, false, 7},
    {"nearer the third boundary", 13, false, 3},
    {"nearer the fourth boundary", 21, false, 4},
    {"right to left at the left edge", 3, true, 7},
    {"right to left at the right edge", 46, true, 1},
    {"right to left in the middle", 13, true, 5},
};

INSTANTIATE_TEST_SUITE_P(Nearest, NearestSpaceTable, ::testing::ValuesIn(kNearestCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

struct TUnsplitCase {
  const char* Name;
  const char16_t* Text;
};

class NeverSplitTable : public ::testing::TestWithParam<TUnsplitCase> {};

// A click at the boundary after the second unit lands one further.
TEST_P(NeverSplitTable, TheCaretNeverStandsAfterTheFirstHalf) {
  TPaintedDocument d(String(u"<p id=p>") + GetParam().Text + u"</p>", kBase);
  TTextElement* t = FirstText(d.Get(u"p"));
  ASSERT_NE(t, nullptr);
  t->ApplyFont(1, true);
  THtLineBlock* b = t->CharBlock(2);
  ASSERT_NE(b, nullptr);
  b->Bidi = bdLTR;
  const Integer x = static_cast<Integer>(Round(t->RealLeft() + b->Left + 8 * (3 - b->Start)));
  EXPECT_EQ(t->NearestSpace(x, b), 4);
}

const TUnsplitCase kUnsplitCases[] = {
    {"surrogate pair", u"a\U0001F600b"},
    {"Arabic mark", u"\u0628\u064E\u0628\u0628"},
};

INSTANTIATE_TEST_SUITE_P(Unsplit, NeverSplitTable, ::testing::ValuesIn(kUnsplitCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// A text that ends in a mark or a lone high surrogate: a click past its end gives the caret after the text, never
// a position beyond it.
TEST_P(NeverSplitTable, AClickPastTheEndOfATextEndingInAHalfStaysAfterTheText) {
  TPaintedDocument d(String(u"<p id=p>") + GetParam().Text + u"</p>", kBase);
  TTextElement* t = FirstText(d.Get(u"p"));
  ASSERT_NE(t, nullptr);
  t->ApplyFont(1, true);
  const auto len = static_cast<Integer>(t->Text.size());
  t->Text.back() = GetParam().Text[0] == u'a' ? Char(0xD83D) : Char(0x064E);
  THtLineBlock* b = t->LastRun();
  ASSERT_NE(b, nullptr);
  b->Bidi = bdLTR;
  const Integer right = static_cast<Integer>(Round(t->RealLeft() + b->Left + b->LogicalWidth)) + 50;
  EXPECT_EQ(t->NearestSpace(right, b), len + 1);
}

// The character under a point is the first whose rounded width from the line's start reaches the point; outside
// every line there is none.
TEST(CharAtPoint, AnswersTheFirstCharacterWhoseWidthReachesThePoint) {
  TPaintedDocument d(u"<p id=p>abcdef</p>", kBase);
  TTextElement* t = FirstText(d.Get(u"p"));
  ASSERT_NE(t, nullptr);
  t->ApplyFont(1, true);
  const TRectF r = t->Rects(0);
  const auto left = static_cast<Integer>(Round(r.Left));
  const auto y = static_cast<Integer>(r.Top) + 1;
  const std::pair<Integer, Integer> cases[] = {{0, 1}, {8, 1}, {9, 2}, {24, 3}, {25, 4}, {47, 6}};
  for (const auto& [x, c] : cases) EXPECT_EQ(t->CharAtPoint(left + x, y), c) << x;
  EXPECT_EQ(t->CharAtPoint(left + 4, y + 500), 0);
}

TEST(VisibleIndexes, APositionInCollapsedWhiteSpaceCountsBackFromTheNextBlock) {
  TPaintedDocument d(u"<p id=p>ab   cd</p>", kBase);
  TTextElement* t = FirstText(d.Get(u"p"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->LineBlocks->Count(), 3);
  t->LineBlocks->GetBlock(1)->Flags.Include(trfHidden);
  EXPECT_EQ(t->VisibleCharIndex(1), 1);
  EXPECT_EQ(t->VisibleCharIndex(5), 2);  // just before "cd": the two visible characters before it
  EXPECT_EQ(t->VisibleCharIndex(3), 0);  // never below 0
  EXPECT_EQ(t->VisibleCharIndex(std::numeric_limits<Integer>::min()), 0);
  EXPECT_EQ(t->VisibleCharIndex(7), 4);
  EXPECT_EQ(t->VisibleCharIndex(99), 5);  // past the text: visible length + 1
  EXPECT_EQ(t->VisibleLength(), 4);
  EXPECT_EQ(t->CharIndex(3), 6);
  EXPECT_EQ(t->CharIndex(9), 8);
  EXPECT_EQ(t->VisibleToCharIndex(3), 6);
  EXPECT_EQ(t->LastVisibleChar(), 7);
  EXPECT_EQ(t->CharBlockIndex(4), 0);  // back over the hidden block
}

TEST(AbsolutePositions, ALineBreakCountsTwoAndEditsGiveTheSameAnswersAsAWalk) {
  TPaintedDocument d(u"<p id=p>ab<br>cd</p><p id=q>ef</p>", kBase);
  auto walk = [&](TElement* E) {
    Integer sum = 0;
    for (TElement* e = d.Doc.get(); e && e != E; e = e->NextElement()) sum += e->AbsolutePositionDelta();
    return sum;
  };
  TElement* q = d.Get(u"q");
  TTextElement* ef = FirstText(q);
  ASSERT_NE(ef, nullptr);
  EXPECT_EQ(ef->AbsoluteLinePosition(), 6);  // "ab", the break (2), "cd"
  EXPECT_EQ(ef->AbsoluteCharPosition(2), 7);
  for (TElement* e : testing::InOrder(d.Doc.get())) EXPECT_EQ(e->AbsoluteLinePosition(), walk(e));
  // A text change, then a new element: the sums are made again.
  FirstText(d.Get(u"p"))->SetContent(u"abc");
  d.Doc->CalcSize(800, 600);
  EXPECT_EQ(ef->AbsoluteLinePosition(), 7);
  d.Get(u"p")->Add(testing::NewText(d.Doc.get(), u"xyz").release());
  d.Doc->CalcSize(800, 600);
  for (TElement* e : testing::InOrder(d.Doc.get())) EXPECT_EQ(e->AbsoluteLinePosition(), walk(e));
  EXPECT_EQ(ef->AbsoluteLinePosition(), 10);
}

TEST(TextSelection, SelectParaTakesTheNearestParagraphLevelAncestor) {
  TPaintedDocument d(u"<ul><li id=l><h6 id=h>title</h6>more</li></ul><div><h6 id=k>alone</h6></div>", kBase);
  TTextElement* title = FirstText(d.Get(u"h"));
  ASSERT_NE(title, nullptr);
  title->SelectPara();
  TDocSelection& sel = *d.Doc->Selection;
  EXPECT_EQ(sel.StartElement(), title);
  EXPECT_EQ(sel.StartPos, 1);
  TTextElement* more = FirstText(title->NextElement());
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(sel.EndElement(), more);
  EXPECT_EQ(sel.EndPos, 5);
  sel.Clear();
  FirstText(d.Get(u"k"))->SelectPara();  // "h6" is not on the list and no ancestor is
  EXPECT_EQ(sel.StartElement(), nullptr);
}

TEST(TextSelection, TheRangeFollowsTheDocumentSelection) {
  TPaintedDocument d(u"<p id=p>abcdef</p><p id=q>ghi</p>", kBase);
  TTextElement* a = FirstText(d.Get(u"p"));
  TTextElement* b = FirstText(d.Get(u"q"));
  TDocSelection& sel = *d.Doc->Selection;
  sel.SetStartElement(a);
  sel.StartPos = 3;
  sel.SetEndElement(b);
  sel.EndPos = 2;
  a->BeforePaint();
  b->BeforePaint();
  EXPECT_TRUE(a->TextFlags.Contains(tfInSelection));
  EXPECT_EQ(a->SelStart, 3);
  EXPECT_EQ(a->SelEnd, 6);
  EXPECT_EQ(b->SelStart, 1);
  EXPECT_EQ(b->SelEnd, 1);
  EXPECT_EQ(Utf16ToUtf8(a->SelectedText()), "cdef");
  d.Doc->EnableSelection = false;
  a->BeforePaint();
  EXPECT_FALSE(a->TextFlags.Contains(tfInSelection));
}

TEST(TextSelection, EndsOutsideTheTextAreHeldToIt) {
  TPaintedDocument d(u"<p id=p>abcdef</p><p id=q>ghi</p>", kBase);
  TTextElement* a = FirstText(d.Get(u"p"));
  TTextElement* b = FirstText(d.Get(u"q"));
  TDocSelection& sel = *d.Doc->Selection;
  sel.SetStartElement(a);
  sel.StartPos = -5;
  sel.SetEndElement(a);
  sel.EndPos = 3;
  a->BeforePaint();
  EXPECT_EQ(a->SelStart, 0);
  EXPECT_EQ(a->SelEnd, 2);
  EXPECT_EQ(Utf16ToUtf8(a->SelectedText()), "ab");
  // The extremes of the type: nothing overflows, and painting fills the selected blocks.
  sel.StartPos = std::numeric_limits<Integer>::min();
  sel.SetEndElement(b);
  sel.EndPos = std::numeric_limits<Integer>::max();
  a->BeforePaint();
  b->BeforePaint();
  EXPECT_EQ(a->SelStart, 0);
  EXPECT_EQ(b->SelEnd, 4);
  EXPECT_EQ(Utf16ToUtf8(b->SelectedText()), "ghi");
  EXPECT_EQ(testing::Calls(d.Paint(), "FillRectangle").size(), 2u);
}

}  // namespace
}  // namespace ht
