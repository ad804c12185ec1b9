// Line breaking on hand-made flows: text blocks of set widths, heights and ascents in an owner of set width; where
// lines end (break opportunities, overfull words, forced breaks, no-wrap), trailing spaces, justification, tab
// stops, vertical alignment, floats and block boxes beside them, and the alignment of block boxes.
#include <cstring>
#include <gtest/gtest.h>

#include <cmath>

#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/text_element.h"
#include "layout_fixture.h"

namespace ht {
namespace {

using testing::ById;
using testing::StyledDocument;

// Lays out text whose widths are set by hand, so each expected line can be worked out with simple
// sums. Make builds a document with one div and gives the div its own flow, Word and Space append
// blocks to that flow's chain, and Break sets the width and computes the lines. The tests then
// read Line, Left, Top and the widths back from the blocks and the flow. Make has to come first,
// since it replaces Doc and every pointer taken from it. LineBoxes, further down, adds the boxes
// of child elements to the same chain.
class LineBreaking : public ::testing::Test {
 protected:
  std::unique_ptr<THtDocument> Doc;
  TElement* Owner = nullptr;
  TFlow* Flow = nullptr;

  // An owner div with Style holding Inner (its first text child carries the text blocks).
  void Make(const String& Style, const String& Inner = u"aaaa bbbb cccc dddd") {
    Doc = StyledDocument(u"<div id=o style='font-size:10px;" + Style + u"'>" + Inner + u"</div>");
    Owner = ById(Doc.get(), u"o");
    Owner->CreateSelfFlow();
    Flow = Owner->SelfFlow.get();
    // Inner may begin with an element instead of text, as in the tests made of divs alone. The
    // font is then not applied here, and such tests link boxes rather than words.
    if (TTextElement* t = AsTextElement(Owner->GetNode(0))) t->ApplyFont(1, false);
  }
  // The default carrier of words. It suits markup that starts with text; Make(u"") still does,
  // because only the style is empty and Inner keeps its default.
  TElement* Text() { return AsElement(Owner->GetNode(0)); }

  // Appends at the tail, so the order of the calls in a test is the order of the content. The
  // first block becomes both FirstBlock and LastBlock.
  void Link(THtLineBlock* B) {
    if (!Flow->FirstBlock)
      Flow->FirstBlock = B;
    else
      Flow->LastBlock->SetNextBlock(B);
    Flow->LastBlock = B;
  }
  // A word of Count characters from Start, W pixels wide.
  THtLineBlock* Word(Single W, Integer Start = 1, Integer Count = 4, TElement* E = nullptr) {
    // The block is created in the list of the element that carries it, and Link then also chains
    // it into the flow. Start counts from 1 within that element's text: in "aaaa bbbb" the second
    // word starts at 6.
    THtLineBlock* b = (E ? E : Text())->LineBlocks->CreateBlock(E ? E : Text());
    b->LogicalWidth = W;
    b->LogicalHeight = 10;
    b->Ascent = 8;
    b->Start = Start;
    b->Count = Count;
    b->Flags.Include(trfText);
    Link(b);
    return b;
  }
  // A collapsible space after which a line may break.
  THtLineBlock* Space(Single W = 5) {
    // The range 1, 1 covers the first letter of the text, not a real space; the flags below are
    // what make the block a space.
    THtLineBlock* b = Word(W, 1, 1);
    b->Flags.Include(trfSpace);
    b->Flags.Include(trfBlank);
    b->Flags.Include(trfBreakAfter);
    return b;
  }
  // A test may call this again after linking more blocks; the lines are then computed anew over
  // the whole chain.
  void Break(Single Width) {
    Owner->InnerWidth = Width;
    Owner->OuterRect = TRectF{0, 0, Width, 0};
    Owner->BeforeCalcLayout();
    Flow->CalcLines();
  }
};

TEST_F(LineBreaking, AWordWiderThanTheLineStaysAloneOnAnOverfullLine) {
  Make(u"");
  THtLineBlock* a = Word(60);
  THtLineBlock* s = Space();
  THtLineBlock* b = Word(150, 6);
  // 60 + 5 + 150 is over 100, so the line ends after the space. The second word is too wide even
  // for an empty line and overflows it.
  Break(100);
  ASSERT_EQ(Flow->LineCount(), 2);
  EXPECT_EQ(a->Line, 0);
  EXPECT_EQ(b->Line, 1);
  EXPECT_EQ(Flow->Lines[1].Width, 150);
  // The space before the break hangs: negative, and outside the line's width.
  EXPECT_EQ(s->Line, 0);
  EXPECT_LT(s->LogicalWidth, 0);
  EXPECT_EQ(Flow->Lines[0].Width, 60);
  EXPECT_EQ(Flow->Lines[1].Y, Flow->Lines[0].Y + Flow->Lines[0].Height + Flow->Lines[0].BottomMargin);
}

TEST_F(LineBreaking, NoWrapKeepsOneLineButAForcedBreakEndsIt) {
  Make(u"white-space:nowrap");
  Word(60);
  Space();
  THtLineBlock* b = Word(80, 6);
  // 60 + 5 + 80 = 145, well over 100, yet the space must not be used as a break.
  Break(100);
  EXPECT_EQ(Flow->LineCount(), 1);
  EXPECT_EQ(b->Line, 0);
  // The break block has no width and belongs to the line it ends; only what follows moves down.
  THtLineBlock* br = Word(0, 1, 1);
  br->Flags.Include(trfLineBreak);
  THtLineBlock* c = Word(20, 11);
  Break(100);
  EXPECT_EQ(Flow->LineCount(), 2);
  EXPECT_EQ(br->Line, 0);
  EXPECT_EQ(c->Line, 1);
}

TEST_F(LineBreaking, BreaksAtTheLastOpportunityThatFits) {
  Make(u"");
  THtLineBlock* a = Word(30);
  Space();
  THtLineBlock* b = Word(30, 6);
  Space();
  THtLineBlock* c = Word(25, 11);
  Space();
  THtLineBlock* d = Word(30, 16);
  // The third word ends at 30 + 5 + 30 + 5 + 25 = 95 and its space at 100, so both fit. The fourth
  // word would reach 130.
  Break(100);
  ASSERT_EQ(Flow->LineCount(), 2);
  EXPECT_EQ(a->Line, 0);
  EXPECT_EQ(b->Line, 0);
  EXPECT_EQ(c->Line, 0);
  EXPECT_EQ(d->Line, 1);
  EXPECT_EQ(d->Left, 0);
  EXPECT_EQ(c->Left, 70);
}

TEST_F(LineBreaking, JustifiedLinesStretchTheirSpacesButNotTheLastLine) {
  Make(u"text-align:justify");
  THtLineBlock* a = Word(30);
  THtLineBlock* s = Space();
  THtLineBlock* b = Word(30, 6);
  Space();
  THtLineBlock* c = Word(50, 11);
  THtLineBlock* s3 = Space();
  THtLineBlock* d = Word(10, 16);
  // The third word would end at 120, so it starts the second line. The space after the second word
  // hangs at the line's end, which leaves one space to take all the free room.
  Break(100);
  ASSERT_EQ(Flow->LineCount(), 2);
  EXPECT_EQ(Flow->Lines[0].Align, thJustify);
  EXPECT_FLOAT_EQ(s->LogicalWidth, 40);  // 30 + 40 + 30 fill the 100
  EXPECT_FLOAT_EQ(b->Left, 70);
  EXPECT_EQ(Flow->Lines[1].Align, thLeft);
  EXPECT_FLOAT_EQ(s3->LogicalWidth, 5);  // the space width of the font, not stretched
  EXPECT_FLOAT_EQ(c->Left, 0);
  EXPECT_FLOAT_EQ(d->Left, 55);
  (void)a;
}

TEST_F(LineBreaking, CentredAndRightAlignedLines) {
  Make(u"text-align:center");
  THtLineBlock* a = Word(40);
  Break(100);
  EXPECT_FLOAT_EQ(a->Left, 30);
  // This second Make destroys the first document, so the block a must not be read from here on.
  Make(u"text-align:right");
  THtLineBlock* r = Word(40);
  Break(100);
  EXPECT_FLOAT_EQ(r->Left, 60);
}

TEST_F(LineBreaking, TabIntervalMovesToTheNextMultipleAndConsecutiveTabsAdvance) {
  Make(u"tab-interval:40px;white-space:pre");
  THtLineBlock* a = Word(10);
  // The 24 px given to a tab are not what it ends up with: this one has to span 30 px, from 10 to
  // 40.
  THtLineBlock* t1 = Word(24, 5, 1);
  t1->Flags.Include(trfTab);
  t1->Flags.Include(trfSpace);
  THtLineBlock* b = Word(10, 6);
  THtLineBlock* t2 = Word(24, 5, 1);
  t2->Flags.Include(trfTab);
  t2->Flags.Include(trfSpace);
  THtLineBlock* t3 = Word(24, 5, 1);
  t3->Flags.Include(trfTab);
  t3->Flags.Include(trfSpace);
  THtLineBlock* c = Word(10, 11);
  Break(400);
  ASSERT_EQ(Flow->LineCount(), 1);
  EXPECT_FLOAT_EQ(a->Left, 0);
  EXPECT_FLOAT_EQ(b->Left, 40);   // the smallest multiple of 40 not below 10
  EXPECT_FLOAT_EQ(c->Left, 120);  // 50 -> 80, then a tab right where one ended moves 2 px first: 82 -> 120
}

TEST_F(LineBreaking, SuperAndSubscriptsShiftByAQuarterOfTheirHeight) {
  Make(u"");
  THtLineBlock* a = Word(20);
  THtLineBlock* sup = Word(20, 6);
  sup->VAlign = vaSuper;
  THtLineBlock* sub = Word(20, 11);
  sub->VAlign = vaSub;
  Break(200);
  // Top grows downwards, so a superscript has the smaller value: 2.5 px above the plain word, with
  // the subscript 2.5 px below it.
  EXPECT_FLOAT_EQ(sup->Top, a->Top - 10.0f / 4);
  EXPECT_FLOAT_EQ(sub->Top, a->Top + 10.0f / 4);
}

TEST_F(LineBreaking, AContainerHeightIncludesItsLastLine) {
  Make(u"");
  Word(30);
  Space();
  Word(90, 6);
  Break(100);
  ASSERT_EQ(Flow->LineCount(), 2);
  const THtLineInfo& last = Flow->Lines[1];
  EXPECT_FLOAT_EQ(Flow->ContentHeight, last.Y + last.Height + last.BottomMargin);
}

TEST_F(LineBreaking, AnEmptyFlowGivesNoContent) {
  Make(u"");
  Break(100);
  EXPECT_EQ(Flow->ContentHeight, 0);
  // A flow without blocks still counts one line, though that line adds no height.
  EXPECT_EQ(Flow->LineCount(), 1);
}

TEST_F(LineBreaking, ThousandsOfWordsBreakInLinearTime) {
  // A long message: every block is scanned once per line it lies on.
  Make(u"");
  constexpr int Words = 20000;
  for (int i = 0; i < Words; ++i) {
    Word(30);
    Space();
  }
  Break(100);
  // Three words with their spaces need 105 px, so two go on each line: 10000 lines for 20000
  // words.
  EXPECT_EQ(Flow->LineCount(), Words / 2);
}

TEST_F(LineBreaking, HugeAndNegativeWidthsStayFinite) {
  Make(u"");
  Word(1e30f);
  Space();
  Word(-1e30f, 6);
  Word(std::nanf(""), 11);
  Break(-50);
  // Only the vertical positions and heights are checked, as a NaN or an infinity in one line's Y
  // would carry into the lines stacked below it.
  for (const THtLineInfo& L : Flow->Lines) {
    EXPECT_TRUE(std::isfinite(L.Y));
    EXPECT_TRUE(std::isfinite(L.Height));
  }
}

TEST_F(LineBreaking, HugeColumnGapsLeaveNoRoomButNoOverflow) {
  // Two gaps of a hostile message near the integer limit once summed past it.
  for (const char* style : {"column-count:3; column-gap:1e30px", "column-count:1000; column-gap:1e9px"}) {
    SCOPED_TRACE(style);
    // Widens the plain ASCII literal character by character, while SCOPED_TRACE can print the
    // narrow form as it is.
    Make(String(style, style + std::strlen(style)));
    Word(20);
    Space();
    Word(20, 6);
    Break(300);
    // Without this check an empty list of lines would let the loop below pass without testing
    // anything.
    ASSERT_FALSE(Flow->Lines.empty());
    for (const THtLineInfo& L : Flow->Lines) EXPECT_TRUE(std::isfinite(L.Y));
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

class LineBoxes : public LineBreaking {
 protected:
  // A block-level child's box on the owner's flow, as wide as the box step made it.
  THtLineBlock* Box(const String& Id, Boolean OutOfFlow, Single Width = 0) {
    TElement* e = ById(Doc.get(), Id);
    // The block belongs to the child element but is linked into the owner's flow, between the
    // words and boxes added before and after it.
    THtLineBlock* b = e->LineBlocks->CreateBlock(e);
    b->LogicalWidth = Width;
    b->Flags.Include(OutOfFlow ? trfOutofFlow : trfBlock);
    Link(b);
    return b;
  }
  // Fills Text from the element's content. The two tests that cut a word call it before Break,
  // since a cut depends on the letters and not just on the block's width.
  void PrepareText() {
    if (TTextElement* t = AsTextElement(Owner->GetNode(0))) t->Text = t->Content();
  }
};

TEST_F(LineBoxes, BreakAllSplitsTheOverflowingWordAtTheRoomLeft) {
  Make(u"word-break:break-all", u"a abcdefghijklmnop");
  PrepareText();
  Word(5, 1, 1);
  Space();
  // The 16 letters start at position 3, after "a" and the space. The first two blocks take 10 px,
  // which leaves 40 of the 50 for the start of this word.
  THtLineBlock* w = Word(80, 3, 16);
  Break(50);
  ASSERT_GE(Flow->LineCount(), 2);
  EXPECT_EQ(w->Line, 0);
  EXPECT_LT(w->Count, 16);
  EXPECT_LE(10 + w->LogicalWidth, 50.5f);
  // The word is cut in place: w keeps the first part, and the rest follows it in the chain as a
  // block on the next line.
  ASSERT_NE(w->NextBlock(), nullptr);
  EXPECT_EQ(w->NextBlock()->Line, 1);
}

TEST_F(LineBoxes, RussianWordsAreHyphenatedWhereThePartFits) {
  Doc.reset();
  Make(u"word-break:hyphens", u"я программирование");
  // The language has to be set before Break, which is where the word gets hyphenated.
  Owner->SetAttribute(u"lang", u"ru");
  PrepareText();
  Word(5, 1, 1);
  Space();
  THtLineBlock* w = Word(80, 3, 16);
  Break(60);
  ASSERT_GE(Flow->LineCount(), 2);
  EXPECT_TRUE(w->Flags.Contains(trfHyphen));
  EXPECT_EQ(w->Count, 9);  // "программи": 10 + 45 leaves room for a space
  ASSERT_NE(w->NextBlock(), nullptr);
  EXPECT_EQ(w->NextBlock()->Line, 1);
}

TEST_F(LineBoxes, AFloatTooWideForTheLineGoesBelowItAndLaterFloatsNeverAbove) {
  Make(u"", u"text<div id=f style='float:left;width:50px;height:20px'></div>"
            u"<div id=g style='float:left;width:10px;height:20px'></div>");
  Word(60);
  Box(u"f", true);
  Box(u"g", true);
  // The text leaves 40 px, too little for the 50 px float, which drops below the line. The 10 px
  // float would fit beside the text, but it may not sit higher than the float before it, so it
  // lands to the right of that one.
  Break(100);
  TElement* f = ById(Doc.get(), u"f");
  TElement* g = ById(Doc.get(), u"g");
  EXPECT_GE(f->OuterRect.Top, Flow->Lines[0].Height);
  EXPECT_EQ(f->OuterRect.Left, 0);
  EXPECT_EQ(g->OuterRect.Top, f->OuterRect.Top);
  EXPECT_EQ(g->OuterRect.Left, 50);
}

TEST_F(LineBoxes, ANewContextBlockShrinksBetweenFloatsOrMovesDown) {
  Make(u"", u"<div id=f style='float:left;width:30px;height:50px'></div>"
            u"<div id=b style='overflow:hidden;height:10px'></div>");
  Box(u"f", true);
  Box(u"b", false, 100);
  // The box comes in 100 px wide, but the float leaves 70, so it is narrowed to 70 and starts at
  // 30.
  Break(100);
  TElement* b = ById(Doc.get(), u"b");
  EXPECT_EQ(b->OuterRect.Left, 30);
  EXPECT_EQ(b->OuterRect.Right - b->OuterRect.Left, 70);
  EXPECT_EQ(b->OuterRect.Top, 0);

  // With a minimum of 80 px the box can't shrink to the 70 px left, so it moves down to the
  // float's bottom edge at 50.
  Make(u"", u"<div id=f style='float:left;width:30px;height:50px'></div>"
            u"<div id=b style='overflow:hidden;height:10px;min-width:80px'></div>");
  Box(u"f", true);
  Box(u"b", false, 100);
  Break(100);
  b = ById(Doc.get(), u"b");
  EXPECT_EQ(b->OuterRect.Top, 50);
}

TEST_F(LineBoxes, AutoMarginsCentreOrRightAlignABlock) {
  struct TCase {
    const char16_t* Style;
    Single Left;
  } cases[] = {{u"width:40px;height:5px;margin:0 auto", 30}, {u"width:40px;height:5px;margin-left:auto", 60},
               {u"width:40px;height:5px", 0}};
  // With 60 px free, two auto margins take 30 each, a single left one takes all 60, and without
  // any the block stays at 0.
  for (const TCase& c : cases) {
    Make(u"", String(u"<div id=b style='") + c.Style + u"'></div>");
    Box(u"b", false);
    Break(100);
    EXPECT_EQ(ById(Doc.get(), u"b")->OuterRect.Left, c.Left) << Utf16ToUtf8(c.Style);
  }
}

TEST_F(LineBoxes, BlockLinesStackAndTheLastCountsInTheHeight) {
  Make(u"", u"<div id=a style='height:20px'></div><div id=b style='height:30px'></div>");
  Box(u"a", false);
  Box(u"b", false);
  Break(100);
  ASSERT_EQ(Flow->LineCount(), 2);
  EXPECT_EQ(ById(Doc.get(), u"b")->OuterRect.Top, 20);
  EXPECT_EQ(Flow->ContentHeight, 50);
}

TEST_F(LineBoxes, InlineContentThatFitsStaysOnOneLineBeforeABlock) {
  Make(u"text-align:justify", u"aaaa bbbb<div id=b style='height:20px'></div>");
  THtLineBlock* a = Word(30);
  THtLineBlock* s = Space();
  THtLineBlock* b = Word(30, 6);
  Box(u"b", false);
  Break(100);
  // The block ends the line where it stands, not at the last break opportunity; that line is the last of its
  // run of inline content, so it is not justified either.
  ASSERT_EQ(Flow->LineCount(), 2);
  EXPECT_EQ(a->Line, 0);
  EXPECT_EQ(b->Line, 0);
  // Justifying would have stretched this space to 40 and put the second word at 70.
  EXPECT_EQ(s->LogicalWidth, 5);
  EXPECT_EQ(b->Left, 35);
  EXPECT_EQ(ById(Doc.get(), u"b")->OuterRect.Top, Flow->Lines[0].Height);
}

TEST_F(LineBoxes, AColumnBreakEndsTheLine) {
  Make(u"column-count:2", u"aaaa<span id=s style='break-after:column'>x</span>bbbb");
  TElement* s = ById(Doc.get(), u"s");
  Word(20);
  THtLineBlock* x = Word(10, 1, 1, AsElement(s->GetNode(0)));
  (void)x;
  // Child 2 is the text after the span, so Start counts from 1 again. The three blocks need only
  // 50 of the 200 px, so width gives no reason for a second line; the column break after the span
  // does.
  THtLineBlock* after = Word(20, 1, 4, AsElement(Owner->GetNode(2)));
  Break(200);
  EXPECT_EQ(after->Line, 1);
}

}  // namespace
}  // namespace ht
