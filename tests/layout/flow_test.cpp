// Line flows: collapsing and content widths while blocks are added, line access and its errors, the line metrics,
// and the post-processing of finished lines (bidi classes, moving lines, columns, vertical writing).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "css/css_computed_style.h"
#include "css/css_style_pass.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

using testing::ById;

// A styled document whose elements serve as flow owners and block elements.
std::unique_ptr<THtDocument> StyledDocument(const String& Html) {
  // The styles must be computed before a flow is built on an element: the tests below expect
  // line-height, white-space, display, direction and text-indent to come from the owner's style.
  // Positions and sizes are then set by hand.
  auto doc = testing::NewDocument(Html);
  TStylePass(doc->Styles.get()).StyleTree(doc.get());
  testing::MarkVisible(doc.get());
  return doc;
}

// A box whose content widths are given (as the box step of a block would compute them).
class TSizedBox : public TElement {
 public:
  // Both widths start at 0, so a box whose widths a test leaves alone adds nothing to its flow's
  // content widths.
  Single Min = 0, Max = 0;
  Single MinContentWidth() override { return Min; }
  Single MaxContentWidth() override { return Max; }
};

// The space carries the break opportunities on both sides. The word has none, so in these flows a
// line of words can break just at the spaces between them.
const THtTextRunFlags kSpace{trfText, trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfCollapsible};
const THtTextRunFlags kWord{trfText};

// Blocks made for one flow; freed (and so unlinked) with it.
struct TBlocks {
  // The blocks are held by pointer, so the vector may grow while flows and tests keep raw pointers
  // to blocks made earlier.
  std::vector<std::unique_ptr<THtLineBlock>> Items;
  std::vector<std::unique_ptr<TSizedBox>> Boxes;

  // Makes a block without linking it: its place in the flow comes from the later AddBlock call,
  // not from the order of the Make calls. E stays null for plain words and spaces, which then have
  // no element to take a style from.
  THtLineBlock* Make(THtTextRunFlags Flags, Single Width, TElement* E = nullptr) {
    Items.push_back(std::make_unique<THtLineBlock>(E));
    THtLineBlock* b = Items.back().get();
    b->Flags = Flags;
    b->LogicalWidth = Width;
    b->Count = 1;
    return b;
  }
  // Tokens: a word (8 px a character), "_" a breakable space, "|" a forced break, "F" a floated box of 50 px
  // (Float is an element floated left), "Bmin/max" a block box.
  void Add(TFlow& F, const std::string& Tokens, TElement* Float = nullptr) {
    // Tokens are separated by exactly one space. A second space in a row would give an empty
    // token, which falls through to the last branch and adds a word of width 0.
    size_t i = 0;
    while (i < Tokens.size()) {
      size_t j = Tokens.find(' ', i);
      if (j == std::string::npos) j = Tokens.size();
      const std::string t = Tokens.substr(i, j - i);
      // After the last token j is the length of the string, so i ends one past it and the loop
      // stops.
      i = j + 1;
      if (t == "_") {
        F.AddBlock(Make(kSpace, 8));
      } else if (t == "|") {
        // Unlike "_", a forced break is not marked collapsible, so it is no candidate for being
        // dropped after another blank.
        F.AddBlock(Make(THtTextRunFlags{trfText, trfSpace, trfBlank, trfLineBreak, trfBreakBefore, trfBreakAfter}, 1));
      } else if (t == "F") {
        // Float is null unless the caller passes it, so a token string with "F" needs the third
        // argument.
        F.AddBlock(Make(THtTextRunFlags{trfOutofFlow, trfBlock}, 50, Float));
      } else if (t[0] == 'B') {
        // A word must not start with a capital B, as it would be read here as a box. For "B40/60"
        // the slash is at 3, so the minimum is the 2 characters from 1, "40", and the maximum is
        // what follows, "60". The box must outlive its block, hence its own list.
        Boxes.push_back(Construct<TSizedBox>());
        TSizedBox* box = Boxes.back().get();
        const size_t slash = t.find('/');
        box->Min = std::stof(t.substr(1, slash - 1));
        box->Max = std::stof(t.substr(slash + 1));
        F.AddBlock(Make(THtTextRunFlags{trfBlock}, box->Max, box));
      } else {
        // The width follows from the length of the token: "bbbb" is 4 * 8 = 32 px wide.
        F.AddBlock(Make(kWord, 8 * static_cast<Single>(t.size())));
      }
    }
  }
  // This body runs before the members are destroyed, so the blocks go, last one first, while the
  // boxes they point to still exist. Without it Boxes, declared last, would be destroyed first and
  // leave blocks pointing at freed elements. For the same reason the tests declare TBlocks after
  // the flow and the document.
  ~TBlocks() {
    for (auto it = Items.rbegin(); it != Items.rend(); ++it) it->reset();
  }
};

// ---- Line access ----------------------------------------------------------------------------------------------------

TEST(FlowLines, GetLineOutsideTheLinesRaises) {
  // A flow without an owner already has one line, so two calls of NextLine make three and the
  // valid indexes are 0 to 2.
  TFlow f(nullptr);
  EXPECT_EQ(f.LineCount(), 1);
  EXPECT_EQ(f.GetLine(0), &f.Lines[0]);
  f.NextLine();
  f.NextLine();
  EXPECT_EQ(f.LineCount(), 3);
  EXPECT_EQ(f.CurrentLine(), f.GetLine(2));
  // The middle value is 3, the first index past the end. ADD_FAILURE is reached just when GetLine
  // returns instead of raising.
  for (Integer bad : {-1, f.LineCount(), 1000}) {
    try {
      f.GetLine(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "flow line index out of range");
    }
  }
}

// The new line starts below the old line's height and bottom margin, 0 + 10 + 2 = 12, and CurX
// goes back from 7 to 0. The alignment is carried over from the line before, while the height
// comes from the owner's line-height.
TEST(FlowLines, NextLineStacksLinesAndTakesTheOwnersLineHeight) {
  auto doc = StyledDocument(u"<div id=a style=\"line-height:30px\"></div><div id=b></div>");
  TFlow f(ById(doc.get(), u"a"));
  f.Lines[0].Height = 10;
  f.Lines[0].BottomMargin = 2;
  f.Lines[0].Align = thCenter;
  f.CurX = 7;
  f.NextLine();
  EXPECT_EQ(f.Line, 1);
  EXPECT_FLOAT_EQ(f.CurY, 12);
  EXPECT_FLOAT_EQ(f.ContentHeight, 12);
  EXPECT_FLOAT_EQ(f.Lines[1].Y, 12);
  EXPECT_FLOAT_EQ(f.Lines[1].Height, 30);
  EXPECT_EQ(f.Lines[1].Align, thCenter);
  EXPECT_EQ(f.CurX, 0);
  TFlow g(ById(doc.get(), u"b"));
  g.NextLine();
  EXPECT_FLOAT_EQ(g.Lines[1].Height, 0);  // no line-height declared
}

// ---- Collapsing -----------------------------------------------------------------------------------------------------

TEST(FlowCollapsing, BlanksCollapseAtLineStartsAndAfterBlanksBoxesAndBreaks) {
  auto doc = StyledDocument(u"<div id=a></div>");
  TFlow f(ById(doc.get(), u"a"));
  auto box = Construct<TSizedBox>();  // outlives the blocks
  TBlocks b;
  f.Reset();
  THtLineBlock* lead = b.Make(kSpace, 8);
  // AddBlock returns false for a blank it drops: the block is marked hidden and never linked, so
  // FirstBlock stays null and the flow still counts as being at a line start.
  EXPECT_FALSE(f.AddBlock(lead));  // at the start of the flow
  EXPECT_TRUE(lead->Flags.Contains(trfHidden));
  EXPECT_EQ(f.FirstBlock, nullptr);
  EXPECT_TRUE(f.IsLineStart());
  THtLineBlock* word = b.Make(kWord, 16);
  EXPECT_TRUE(f.AddBlock(word));
  EXPECT_FALSE(f.IsLineStart());
  THtLineBlock* space = b.Make(kSpace, 8);
  EXPECT_TRUE(f.AddBlock(space));
  EXPECT_FLOAT_EQ(space->LogicalWidth, 8);
  EXPECT_FALSE(f.AddBlock(b.Make(kSpace, 8)));  // after a space
  // Made before the word that will precede it in the flow. This break has no break opportunity
  // before it and no trfSpace, so the space after it is dropped because of the line break, not
  // because it follows a space.
  THtLineBlock* lb = b.Make(THtTextRunFlags{trfText, trfBlank, trfLineBreak, trfBreakAfter}, 1);
  EXPECT_TRUE(f.AddBlock(b.Make(kWord, 8)));
  EXPECT_TRUE(f.AddBlock(lb));
  EXPECT_FALSE(f.AddBlock(b.Make(kSpace, 8)));  // after a forced break
  // After a block box that ends without a break opportunity, a space that carries one stays, without width.
  EXPECT_TRUE(f.AddBlock(b.Make(THtTextRunFlags{trfBlock}, 0, box.get())));
  THtLineBlock* kept = b.Make(kSpace, 8);
  EXPECT_TRUE(f.AddBlock(kept));
  EXPECT_FLOAT_EQ(kept->LogicalWidth, 0);
  EXPECT_FALSE(kept->Flags.Contains(trfHidden));
  EXPECT_EQ(f.LastBlock, kept);
  // One without a break opportunity (white-space nowrap) goes.
  EXPECT_TRUE(f.AddBlock(b.Make(THtTextRunFlags{trfBlock}, 0, box.get())));
  EXPECT_FALSE(f.AddBlock(b.Make(THtTextRunFlags{trfText, trfSpace, trfBlank, trfCollapsible}, 8)));
}

// A blank that was accepted can still be taken out later: the space after "aa" is linked until the
// box arrives, so the test keeps a pointer to it to see it hidden and unlinked afterwards.
TEST(FlowCollapsing, ABlockBoxDropsTheBlanksBeforeIt) {
  auto doc = StyledDocument(u"<div id=a></div>");
  TFlow f(ById(doc.get(), u"a"));
  TBlocks b;
  f.Reset();
  b.Add(f, "aa _");
  THtLineBlock* space = f.LastBlock;
  b.Add(f, "B10/20 cc _");
  THtLineBlock* trailing = f.LastBlock;
  EXPECT_TRUE(space->Flags.Contains(trfHidden));
  EXPECT_EQ(space->NextBlock(), nullptr);
  EXPECT_EQ(f.FirstBlock->NextBlock()->E, b.Boxes[0].get());  // "aa", then the box
  f.UpdateMinMax();
  // The line's last blank is hidden too and counts in no width.
  EXPECT_TRUE(trailing->Flags.Contains(trfHidden));
  EXPECT_FLOAT_EQ(trailing->LogicalWidth, 0);
  // "aa" and "cc" are 16 wide and the box 10 to 20, so the maximum is 20 and the minimum 16. Had
  // either blank been counted, 16 + 8 = 24 would have been the maximum.
  EXPECT_FLOAT_EQ(f.MaxContentWidth, 20);
  EXPECT_FLOAT_EQ(f.MinWidth, 16);
}

TEST(FlowCollapsing, LongRunsOfInlineMarksAreWalkedOnce) {
  // A message of fifty thousand nested inline boxes: each block looks back past the marks before it, which
  // must not cost a walk over all of them every time.
  auto doc = StyledDocument(u"<div id=a></div>");
  TFlow f(ById(doc.get(), u"a"));
  TBlocks b;
  f.Reset();
  b.Add(f, "aa");
  // If each mark walked back over all marks before it, this loop alone would take about 50000 *
  // 50000 / 2 = 1.25 billion steps. No time is asserted, so such a change shows up as a very slow
  // run.
  for (int i = 0; i < 50000; ++i) f.AddBlock(b.Make(THtTextRunFlags{trfInlineStart}, 0));
  THtLineBlock* space = b.Make(kSpace, 8);
  EXPECT_TRUE(f.AddBlock(space));  // "aa" is its last block
  EXPECT_FALSE(f.AddBlock(b.Make(kSpace, 8)));
  for (int i = 0; i < 50000; ++i) f.AddBlock(b.Make(THtTextRunFlags{trfInlineEnd}, 0));
  // The closing marks do not hide the earlier space from the look back: it is still the last block
  // that counts, so a further space is dropped.
  EXPECT_FALSE(f.AddBlock(b.Make(kSpace, 8)));
  f.UpdateMinMax();
  // The 16 is "aa" alone: the marks have no width, and the one space that was accepted ends the
  // line and is not counted.
  EXPECT_FLOAT_EQ(f.MaxContentWidth, 16);
}

// ---- Content widths -------------------------------------------------------------------------------------------------

struct TWidthCase {
  const char* Name;
  const char16_t* OwnerStyle;
  const char* Blocks;
  // The expected MinWidth and MaxContentWidth in pixels, worked out from the token widths in
  // TBlocks::Add.
  Single Min, Max;
};

// The minimum is the widest piece that cannot be broken, the maximum the widest stretch between
// forced breaks. "aa _ bbbb _ c" gives 32 for "bbbb" and 16 + 8 + 32 + 8 + 8 = 72 in all; with a
// forced break after "bbbb" the stretches are 56 and 40, so the maximum is 56.
TEST(FlowContentWidths, MinimumAndMaximumOfTheContent) {
  // The float of 50 adds to the text beside it, 16 + 8 + 16 + 50 = 90, but leaves the minimum at
  // 16. Beside a block box it is not added: the maximum is the larger of 50 and 20. A block box
  // also splits the text around it, so "aa", the box and "bbb" are compared, not summed.
  const TWidthCase cases[] = {
      {"breakable words", u"", "aa _ bbbb _ c", 32, 72},
      {"forced breaks end the widest stretch", u"", "aa _ bbbb | ccc _ d", 32, 56},
      {"nowrap counts the whole line", u"white-space:nowrap", "aa _ bbbb _ c", 72, 72},
      {"pre counts the whole line", u"white-space:pre", "aa _ bbbb _ c", 72, 72},
      {"a float adds to the maximum only", u"", "aa _ bb F", 16, 90},
      {"row flex items add up", u"display:flex", "B40/60 B30/70", 40, 130},
      {"column flex items take the widest", u"display:flex;flex-direction:column", "B40/60 B30/70", 40, 70},
      {"block boxes end lines", u"", "aa B40/60 bbb", 40, 60},
      {"a float beside a block box", u"", "F B10/20", 10, 50},
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The span is no child of the flow's owner. It is there to lend the "F" token an element whose
    // style is float:left.
    auto doc = StyledDocument(String(u"<div id=o style=\"") + c.OwnerStyle + u"\"></div><span id=f style=\"float:left\">"
                              u"</span>");
    TFlow f(ById(doc.get(), u"o"));
    TBlocks b;
    f.Reset();
    b.Add(f, c.Blocks, ById(doc.get(), u"f"));
    // The widths are read after this call, which has to follow the last AddBlock.
    f.UpdateMinMax();
    EXPECT_FLOAT_EQ(f.MinWidth, c.Min);
    EXPECT_FLOAT_EQ(f.MaxContentWidth, c.Max);
  }
}

// For b the indent is the declared 3 plus 20 for the inside marker. For c list-style none leaves
// no marker, so being inside adds nothing and the indent is 0.
TEST(FlowContentWidths, ResetStartsFromTheIndentAndAnInsideMarker) {
  auto doc = StyledDocument(u"<div id=a style=\"text-indent:12px\"></div><ul><li id=b style=\"list-style-position:inside;"
                            u"text-indent:3px\"></li><li id=c style=\"list-style:none inside\"></li></ul>");
  TFlow a(ById(doc.get(), u"a"));
  a.Reset();
  EXPECT_EQ(a.TextIndent, 12);
  EXPECT_FLOAT_EQ(a.MinWidth, 12);
  EXPECT_FLOAT_EQ(a.MaxContentWidth, 12);
  EXPECT_EQ(a.ContentWidth, 12);
  TFlow b(ById(doc.get(), u"b"));
  b.Reset();
  EXPECT_EQ(b.TextIndent, 23);
  TFlow c(ById(doc.get(), u"c"));
  c.Reset();
  EXPECT_EQ(c.TextIndent, 0);
}

TEST(FlowContentWidths, ContentRectGrowsOutwardToWholePixels) {
  TFlow f(nullptr);
  // An inside-out rectangle, with left beyond right and top beyond bottom, so that the first real
  // rectangle replaces all four sides.
  f.ContentRect = TRectF{400000, 400000, -400000, -400000};
  f.UpdateContentRect(TRectF{1.7f, 2.2f, 10.2f, 5.5f});
  EXPECT_FLOAT_EQ(f.ContentRect.Left, 1);
  EXPECT_FLOAT_EQ(f.ContentRect.Top, 2);
  EXPECT_FLOAT_EQ(f.ContentRect.Right, 11);
  // The bottom is the one side that is not rounded: it stays 5.5, while the right side goes from
  // 10.2 up to 11.
  EXPECT_FLOAT_EQ(f.ContentRect.Bottom, 5.5f);
  // This rectangle lies inside the one collected so far, so it must change nothing.
  f.UpdateContentRect(TRectF{3, 3, 4, 4});
  EXPECT_FLOAT_EQ(f.ContentRect.Left, 1);
  EXPECT_FLOAT_EQ(f.ContentRect.Right, 11);
}

// ---- Line metrics ---------------------------------------------------------------------------------------------------

TEST(FlowLineSize, BlocksRaiseTheLineByTheirAlignment) {
  auto doc = StyledDocument(u"<div id=a><span id=s>x</span></div>");
  TElement* a = ById(doc.get(), u"a");
  TFlow f(a);
  TBlocks b;
  // The same size is passed for each block of the line and accumulates the largest extents, so the
  // order of the calls below matters to the values expected after each.
  THtLineSize size;
  THtLineInfo& line = f.Lines[0];
  THtLineBlock* text = b.Make(kWord, 8, ById(doc.get(), u"s"));
  text->LogicalHeight = 20;
  text->Ascent = 16;
  EXPECT_TRUE(f.UpdateLineSize(line, text, size));
  EXPECT_FLOAT_EQ(line.Height, 20);
  THtLineBlock* super = b.Make(kWord, 8, ById(doc.get(), u"s"));
  super->LogicalHeight = 20;
  super->Ascent = 16;
  super->VAlign = vaSuper;
  EXPECT_TRUE(f.UpdateLineSize(line, super, size));
  // The first block reaches 16 above the baseline and 4 below. The superscript is raised by 5, to
  // 16 + 5 = 21 above, and the 4 below remain from the first block, so the line becomes 21 + 4 =
  // 25 high.
  EXPECT_FLOAT_EQ(size.Ascent, 21);
  EXPECT_FLOAT_EQ(line.Height, 25);
  // A collapsible blank of normal text does not count.
  EXPECT_FALSE(f.UpdateLineSize(line, b.Make(kSpace, 8, ById(doc.get(), u"s")), size));
  EXPECT_FLOAT_EQ(size.InnerHeight(), 25);
  size.AboveTop = 3;
  size.Outer = 10;
  // The 3 above the top are added to the inner height, 25 + 3 = 28; the Outer of 10 does not add
  // to that.
  EXPECT_FLOAT_EQ(size.MarginHeight(), 28);
}

// ---- Block operations -----------------------------------------------------------------------------------------------

TEST(FlowBlocks, WhiteSpaceAndBreaksOfABlock) {
  // The first two blocks have the same flags, including trfBreakBefore, so the difference between
  // them comes from the white-space of their elements alone.
  auto doc = StyledDocument(u"<div id=a style=\"white-space:nowrap\">x</div><div id=b>y</div><div id=c></div>");
  TBlocks b;
  THtLineBlock* nowrap = b.Make(kSpace, 8, ById(doc.get(), u"a"));
  EXPECT_EQ(nowrap->WhiteSpace(), wsNowrap);
  EXPECT_FALSE(nowrap->CanBreakBefore());
  THtLineBlock* normal = b.Make(kSpace, 8, ById(doc.get(), u"b"));
  EXPECT_EQ(normal->WhiteSpace(), wsNormal);
  EXPECT_TRUE(normal->CanBreakBefore());
  THtLineBlock* box = b.Make(THtTextRunFlags{trfBlock, trfBreakBefore}, 8, ById(doc.get(), u"c"));
  // The element's own white-space is normal here; the trfBlock flag overrides it, and with it the
  // trfBreakBefore the block carries.
  EXPECT_EQ(box->WhiteSpace(), wsNowrap);  // a block-level box never wraps inside a line
  EXPECT_FALSE(box->CanBreakBefore());
}

TEST(FlowBlocks, ResolveBidiGivesNeutralsTheirNeighboursDirection) {
  struct TCase {
    const char16_t* Direction;
    std::vector<THtTextRunBidi> In, Out;
  };
  // Neutrals between two runs of the same direction take that direction, and a whole row of
  // neutrals is settled together. Between different directions they take the owner's. In the rtl
  // case the first neutral has the base direction on one side and LTR on the other, so it becomes
  // RTL.
  const TCase cases[] = {
      {u"ltr", {bdRTL, bdNeutral, bdRTL}, {bdRTL, bdRTL, bdRTL}},
      {u"ltr", {bdRTL, bdNeutral, bdLTR}, {bdRTL, bdLTR, bdLTR}},
      {u"ltr", {bdRTL, bdNeutral, bdNeutral, bdRTL}, {bdRTL, bdRTL, bdRTL, bdRTL}},
      {u"ltr", {bdRTL, bdWeakLRT}, {bdRTL, bdLTR}},  // the end of the line counts as the base direction
      {u"rtl", {bdNeutral, bdLTR, bdNeutral, bdRTL}, {bdRTL, bdLTR, bdRTL, bdRTL}},
  };
  for (const TCase& c : cases) {
    auto doc = StyledDocument(String(u"<div id=a style=\"direction:") + c.Direction + u"\"></div>");
    TFlow f(ById(doc.get(), u"a"));
    TBlocks b;
    f.Reset();
    for (THtTextRunBidi bidi : c.In) {
      THtLineBlock* blk = b.Make(kWord, 8);
      blk->Bidi = bidi;
      f.AddBlock(blk);
    }
    std::vector<THtTextRunBidi> out;
    // Both ends of the range are included and the blocks are changed in place. Words are never
    // collapsed, so the list read back has as many entries as the input.
    f.ResolveBidi(f.FirstBlock, f.LastBlock);
    for (THtLineBlock* blk = f.FirstBlock; blk; blk = blk->NextBlock()) out.push_back(blk->Bidi);
    EXPECT_EQ(out, c.Out);
  }
}

// Two lines: line 0 a word and an inline box, line 1 a word.
struct TTwoLines {
  std::unique_ptr<THtDocument> Doc = StyledDocument(u"<div id=a><span id=s style=\"display:inline-block\"></span>"
                                                    u"</div>");
  // The order of these members matters: they are destroyed from the last to the first, so the
  // blocks go before the flow, and the flow before the document that holds its owner.
  TFlow F{ById(Doc.get(), u"a")};
  TBlocks B;
  THtLineBlock *W0, *Box, *W1;
  TElement* S = ById(Doc.get(), u"s");

  TTwoLines() {
    F.Reset();
    W0 = B.Make(kWord, 16);
    Box = B.Make(THtTextRunFlags{}, 30, S);
    W1 = B.Make(kWord, 8);
    for (THtLineBlock* b : {W0, Box, W1}) F.AddBlock(b);
    W0->Left = 0;
    Box->Left = 16;
    W1->Top = 20;
    W1->Line = 1;
    S->OuterRect = TRectF{16, 0, 46, 10};
    F.Lines[0].FirstBox = W0;
    F.NextLine();
    F.Lines[1].Y = 20;
    F.Lines[1].FirstBox = W1;
  }
};

// The box is moved twice over: its block's Left goes from 16 to 21, and its element's OuterRect
// moves along by the same 5 and 2. Both must stay in step.
TEST(FlowLinesAfterBreaking, OffsetLineMovesItsBlocksAndBoxes) {
  TTwoLines t;
  t.F.OffsetLine(0, 5, 2);
  EXPECT_FLOAT_EQ(t.W0->Left, 5);
  EXPECT_FLOAT_EQ(t.W0->Top, 2);
  EXPECT_FLOAT_EQ(t.Box->Left, 21);
  EXPECT_FLOAT_EQ(t.S->OuterRect.Left, 21);
  EXPECT_FLOAT_EQ(t.S->OuterRect.Bottom, 12);
  EXPECT_FLOAT_EQ(t.W1->Left, 0);  // another line
}

TEST(FlowLinesAfterBreaking, VerticalWritingTurnsLinesAndKeepsBoxWidths) {
  for (TCSSWritingMode mode : {wmVerticalRL, wmVerticalLR}) {
    TTwoLines t;
    t.F.ContentWidth = 46;
    t.F.ContentHeight = 30.4f;
    t.F.ApplyWritingMode(mode);
    const Single lastY = 20;
    // Lines turn into columns, so a line's old y becomes its x. In vertical-rl the first line lies
    // furthest right, so the y is mirrored about that of the last line: 0 becomes 20 and 20
    // becomes 0. In vertical-lr it is taken as it is.
    const auto m = [&](Single v) { return mode == wmVerticalRL ? lastY - v : v; };
    EXPECT_FLOAT_EQ(t.W0->Left, m(0));
    EXPECT_FLOAT_EQ(t.W0->Top, 0);
    EXPECT_FLOAT_EQ(t.Box->Top, 16);
    EXPECT_FLOAT_EQ(t.W1->Left, m(20));
    // One convention everywhere: the turned box keeps its width (new right = new left + old width).
    EXPECT_FLOAT_EQ(t.S->OuterRect.Left, m(0));
    // The old left becomes the new top, and the box keeps its height of 10 as well as its width of
    // 30: 16 + 10 = 26 is the new bottom.
    EXPECT_FLOAT_EQ(t.S->OuterRect.Top, 16);
    EXPECT_FLOAT_EQ(t.S->OuterRect.Right, m(0) + 30);
    EXPECT_FLOAT_EQ(t.S->OuterRect.Bottom, 26);
    EXPECT_TRUE(t.S->Flags.Contains(efVMProcessed));
    // Width and height of the content change places. ContentWidth holds whole pixels, so 30.4
    // becomes 30 there and in the two content widths, while the owner's InnerWidth keeps the
    // fraction.
    EXPECT_EQ(t.F.ContentWidth, 30);
    EXPECT_FLOAT_EQ(t.F.ContentHeight, 46);
    EXPECT_FLOAT_EQ(t.F.MinWidth, 30);
    EXPECT_FLOAT_EQ(t.F.MaxContentWidth, 30);
    EXPECT_FLOAT_EQ(t.F.Owner->InnerWidth, 30.4f);
    EXPECT_FLOAT_EQ(t.F.Owner->InnerHeight, 46);
  }
}

// Left and LogicalWidth run along the line in either mode. For a vertical element R() swaps the
// axes: x goes from Top 3 to 3 + 12 = 15, y from Left 10 to 10 + 40 = 50.
TEST(FlowLinesAfterBreaking, AVerticalBlockSpansTopLeftByItsLogicalSizes) {
  auto doc = StyledDocument(u"<div id=a></div>");
  TElement* a = ById(doc.get(), u"a");
  THtLineBlock b(a);
  b.Left = 10;
  b.Top = 3;
  b.LogicalWidth = 40;
  b.LogicalHeight = 12;
  EXPECT_FLOAT_EQ(b.R().Right, 50);
  a->Flags.Include(efVertical);
  const TRectF r = b.R();
  EXPECT_FLOAT_EQ(r.Left, 3);
  EXPECT_FLOAT_EQ(r.Top, 10);
  EXPECT_FLOAT_EQ(r.Right, 15);
  EXPECT_FLOAT_EQ(r.Bottom, 50);
}

TEST(FlowLinesAfterBreaking, ColumnsMoveLinesPastTheColumnHeight) {
  auto doc = StyledDocument(u"<div id=a style=\"column-count:2; column-gap:10px\"></div>");
  TElement* a = ById(doc.get(), u"a");
  // The column width is taken from this: (210 - 10) / 2 = 100.
  a->InnerWidth = 210;
  TFlow f(a);
  TBlocks b;
  f.Reset();
  std::vector<THtLineBlock*> blocks;
  for (int i = 0; i < 4; ++i) {
    THtLineBlock* blk = b.Make(kWord, 8);
    f.AddBlock(blk);
    blk->Line = i;
    blk->Top = static_cast<Single>(i * 10);
    if (i > 0) f.NextLine();
    f.Lines[static_cast<size_t>(i)].Y = static_cast<Single>(i * 10);
    f.Lines[static_cast<size_t>(i)].Height = 10;
    f.Lines[static_cast<size_t>(i)].FirstBox = blk;
    blocks.push_back(blk);
  }
  // No line breaking has run, so the total height of four lines of 10 and the first block to print
  // are set by hand before the columns are arranged.
  f.ContentHeight = 40;
  f.FirstBlocktoPrint = f.FirstBlock;
  f.ArrangeColumns();
  // Column height 20: lines 2 and 3 move up into the second column, 100 + 10 pixels to the right.
  EXPECT_FLOAT_EQ(blocks[1]->Left, 0);
  EXPECT_FLOAT_EQ(blocks[2]->Left, 110);
  EXPECT_FLOAT_EQ(blocks[2]->Top, 0);
  EXPECT_FLOAT_EQ(f.Lines[3].Y, 10);
  EXPECT_EQ(f.Lines[3].LeftOffset, 110);
  EXPECT_FLOAT_EQ(f.ContentHeight, 20);
}

TEST(FlowLinesAfterBreaking, GetLineElementFindsTheNearestChildOnALine) {
  auto doc = StyledDocument(u"<div id=a><b id=x>x</b><b id=y>y</b><b id=z style=\"position:absolute\">z</b></div>");
  TElement* a = ById(doc.get(), u"a");
  TFlow f(a);
  Single left = 0;
  for (const char16_t* id : {u"x", u"y", u"z"}) {
    TElement* e = ById(doc.get(), id);
    e->OuterRect = TRectF{left, 0, left + 20, 10};
    e->LineBlocks->CreateBlock(e)->Line = 0;
    left += 40;
  }
  EXPECT_EQ(f.GetLineElement(0, 5), ById(doc.get(), u"x"));
  // Between two boxes the nearer edge wins: the gap from 20 to 40 is split at 30, so 29 gives x
  // and 31 gives y.
  EXPECT_EQ(f.GetLineElement(0, 29), ById(doc.get(), u"x"));
  EXPECT_EQ(f.GetLineElement(0, 31), ById(doc.get(), u"y"));
  EXPECT_EQ(f.GetLineElement(0, 95), ById(doc.get(), u"y"));  // the absolute one is no candidate
  // The search has a limit: a point this far from every box gets no element rather than the
  // nearest one.
  EXPECT_EQ(f.GetLineElement(0, 20000), nullptr);
  EXPECT_EQ(f.GetLineElement(1, 5), nullptr);
  TFlow none(nullptr);
  EXPECT_EQ(none.GetLineElement(0, 0), nullptr);
}

// ---- The element's line range and offsets ---------------------------------------------------------------------------

TEST(FlowElementLines, EndLineOfHiddenBlocksIsTheFirstBlocksLine) {
  auto doc = StyledDocument(u"<div id=a></div>");
  TElement* a = ById(doc.get(), u"a");
  EXPECT_EQ(a->StartLine(), 0);
  EXPECT_EQ(a->EndLine(), 0);
  for (Integer line : {2, 3, 4}) {
    THtLineBlock* blk = a->LineBlocks->CreateBlock(a);
    blk->Line = line;
    blk->Flags.Include(trfHidden);
  }
  EXPECT_EQ(a->StartLine(), 2);
  EXPECT_EQ(a->EndLine(), 2);
  a->LineBlocks->GetBlock(1)->Flags.Exclude(trfHidden);
  EXPECT_EQ(a->EndLine(), 3);
}

TEST(FlowElementLines, AddContainerOffsetSumsTheInlineAncestors) {
  auto doc = StyledDocument(u"<p id=p><span id=a><span id=b>text</span></span></p>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  a->OuterRect = TRectF{3, 4, 0, 0};
  b->OuterRect = TRectF{10, 20, 0, 0};
  ById(doc.get(), u"p")->OuterRect = TRectF{100, 100, 0, 0};
  TElement* text = AsElement(b->GetNode(0));
  // The sum stops at the container, so the expected values hold just if that is the paragraph: x
  // is 1 + 10 + 3 = 14 and y is 2 + 20 + 4 = 26, without the paragraph's own 100.
  ASSERT_EQ(text->Container, ById(doc.get(), u"p"));
  Single x = 1, y = 2;
  text->AddContainerOffset(x, y);
  EXPECT_FLOAT_EQ(x, 14);
  EXPECT_FLOAT_EQ(y, 26);
}

TEST(FlowElementLines, CaseInsensitivityIsTheDocuments) {
  auto doc = StyledDocument(u"<div id=a></div>");
  TElement* a = ById(doc.get(), u"a");
  // The element keeps no copy of the mode: a change of the document's flag shows in the next call.
  doc->FQuirksMode = true;
  EXPECT_TRUE(a->CaseInsensitive());
  doc->FQuirksMode = false;
  EXPECT_FALSE(a->CaseInsensitive());
}

}  // namespace
}  // namespace ht
