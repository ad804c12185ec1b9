// Line blocks: the linked chain and its invariant, the walks over lines and visible blocks, words and word
// selection, and blocks of nested containers on one visual line.
#include <gtest/gtest.h>

#include <random>

#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "layout/line_blocks.h"
#include "layout_test_helpers.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

using testing::NewDocument;
using testing::NewElement;
using testing::NewText;

// ---- The chain --------------------------------------------------------------------------------------------------------

::testing::AssertionResult ChainConsistent(const std::vector<std::unique_ptr<THtLineBlock>>& Blocks) {
  // Each link is read from both of its ends, so one pass over the blocks covers the chain.
  // Neighbours are dereferenced, so a link left pointing at a freed block is followed here too.
  for (const auto& a : Blocks) {
    // A block that is its own next and previous would pass the two symmetry checks below, so it is
    // tested for first.
    if (a->NextBlock() == a.get() || a->PreviousBlock() == a.get()) return ::testing::AssertionFailure() << "self link";
    if (THtLineBlock* b = a->NextBlock(); b && b->PreviousBlock() != a.get())
      return ::testing::AssertionFailure() << "A.Next = B but B.Previous != A";
    if (THtLineBlock* b = a->PreviousBlock(); b && b->NextBlock() != a.get())
      return ::testing::AssertionFailure() << "A.Previous = B but B.Next != A";
  }
  return ::testing::AssertionSuccess();
}

TEST(LineBlockChain, RandomLinkingKeepsBothDirectionsInStep) {
  // The fixed seed gives the same sequence on each run, so the round and step printed by a failure
  // can be reached again.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::unique_ptr<THtLineBlock>> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(std::make_unique<THtLineBlock>());
    for (int step = 0; step < 200; ++step) {
      THtLineBlock* a = blocks[rng() % blocks.size()].get();
      // One value more than there are blocks: 0 to 7 choose a block, 8 stands for null, so the
      // setters are also used to cut a link.
      const int pick = static_cast<int>(rng() % (blocks.size() + 1));
      THtLineBlock* b = pick == static_cast<int>(blocks.size()) ? nullptr : blocks[static_cast<size_t>(pick)].get();
      switch (rng() % 3) {
        case 0:
          // Equal picks are skipped because linking a block to itself throws EAssertionFailed.
          if (b != a) a->SetNextBlock(b);
          break;
        case 1:
          if (b != a) a->SetPreviousBlock(b);
          break;
        default:
          // The block may have two neighbours, one or none at this point; in each case both of its
          // own links must be null afterwards.
          a->RemoveFromFlow();
          EXPECT_EQ(a->NextBlock(), nullptr);
          EXPECT_EQ(a->PreviousBlock(), nullptr);
      }
      // ASSERT stops at the first broken step, since later steps would work on a chain that is
      // already inconsistent.
      ASSERT_TRUE(ChainConsistent(blocks)) << "round " << round << " step " << step;
    }
    // Freeing blocks one by one keeps the rest consistent too.
    while (!blocks.empty()) {
      // Erasing shifts the owning pointers, not the blocks, so the addresses held in the links of
      // the remaining blocks stay good. The block that is destroyed has to unlink itself.
      blocks.erase(blocks.begin() + static_cast<long>(rng() % blocks.size()));
      ASSERT_TRUE(ChainConsistent(blocks));
    }
  }
}

TEST(LineBlockChain, RemoveFromFlowJoinsTheNeighbours) {
  THtLineBlock a, b, c;
  // Just the forward links are set by hand; the expected c.PreviousBlock() depends on SetNextBlock
  // writing the back link as well.
  a.SetNextBlock(&b);
  b.SetNextBlock(&c);
  b.RemoveFromFlow();
  EXPECT_EQ(a.NextBlock(), &c);
  EXPECT_EQ(c.PreviousBlock(), &a);
  EXPECT_EQ(b.NextBlock(), nullptr);
  EXPECT_EQ(b.PreviousBlock(), nullptr);
}

TEST(LineBlockChain, ALinkToItselfIsAProgrammingError) {
  THtLineBlock a;
  EXPECT_THROW(a.SetNextBlock(&a), EAssertionFailed);
  EXPECT_THROW(a.SetPreviousBlock(&a), EAssertionFailed);
  // The refused call must leave the block untouched, so the check has to come before either link
  // is written.
  EXPECT_EQ(a.NextBlock(), nullptr);
}

// One block sits in the list itself, more in an array of their own: through growing past the slot, shrinking to
// nothing and growing again, the list keeps its blocks in order and the chain around them intact.
TEST(LineBlockList, KeepsItsBlocksInOrderThroughGrowingAndFreeing) {
  auto doc = NewDocument();
  TElement* e = doc->Add(NewElement(doc.get(), u"span").release());
  THtLineBlocks& list = *e->LineBlocks;
  // The same list serves all rounds, so anything FreeBlocks leaves behind shows in the next one.
  // With 0, before links straight to after and an empty list is freed.
  for (const Integer n : {1, 0, 2, 1, 9, 40, 3}) {
    THtLineBlock before, after;  // the neighbours of the element's blocks in a flow
    THtLineBlock* last = &before;
    std::vector<THtLineBlock*> made;
    for (Integer i = 0; i < n; ++i) {
      THtLineBlock* b = list.CreateBlock(e);
      b->Start = i + 1;
      last->SetNextBlock(b);
      last = b;
      made.push_back(b);
    }
    last->SetNextBlock(&after);
    ASSERT_EQ(list.Count(), n);
    // The addresses were noted while the list was still growing. Comparing them now also demands
    // that growth does not move blocks already handed out, because the chain refers to them by
    // address.
    for (Integer i = 0; i < n; ++i) EXPECT_EQ(list.GetBlock(i), made[static_cast<size_t>(i)]) << n << " " << i;
    list.FreeBlocks();
    EXPECT_EQ(list.Count(), 0) << n;
    // Every freed block took itself out of the chain: the neighbours are joined again.
    EXPECT_EQ(before.NextBlock(), &after) << n;
    EXPECT_EQ(after.PreviousBlock(), &before) << n;
    // Parts the two stack blocks before they go out of scope at the end of the round.
    after.RemoveFromFlow();
  }
}

// ---- A paragraph of blocks ------------------------------------------------------------------------------------------

// One container ("p") whose own flow chains the blocks of its text children, as the box step would.
class Paragraph : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = NewDocument();
    p = doc->Add(NewElement(doc.get(), u"p").release());
    p->BaseStyle()->SetDisplay(dsBlock);
    p->Container = doc.get();
    // Link dereferences SelfFlow, so the flow has to exist before the first block is appended.
    p->CreateSelfFlow();
  }
  // A text child of parent with one block per piece (Start/Count over its content), on the given lines.
  TElement* Text(TElement* Parent, const String& Content, std::vector<std::pair<Integer, Integer>> Pieces,
                 std::vector<Integer> Lines = {}) {
    // release() hands the node over to the tree; t is a borrowed pointer from here on.
    TElement* t = Parent->Add(NewText(doc.get(), Content).release());
    // The container is p whatever Parent is, matching Link, which appends to the flow of p.
    t->Container = p;
    t->Flags.Include(efVisible);
    for (size_t i = 0; i < Pieces.size(); ++i) {
      THtLineBlock* b = t->LineBlocks->CreateBlock(t);
      // Start counts from 1: in "one two three" the piece {4, 1} is the first space and {5, 3} is
      // "two".
      b->Start = Pieces[i].first;
      b->Count = Pieces[i].second;
      b->Line = i < Lines.size() ? Lines[i] : 0;
      b->Flags.Include(trfText);
      // Just the first character decides, so "one two" as a single piece is not marked as space.
      // An empty piece is not marked either: {3, 0} in "ab cd" points at the space but holds
      // nothing.
      if (Content[static_cast<size_t>(b->Start) - 1 + 0] == u' ' && b->Count > 0) b->Flags.Include(trfSpace);
      Link(b);
    }
    return t;
  }
  void Link(THtLineBlock* b) {
    TFlow& f = *p->SelfFlow;
    // The old last block is needed for the link, so LastBlock moves on afterwards. A null
    // LastBlock is taken as an empty flow, and the block then becomes the first.
    if (f.LastBlock) f.LastBlock->SetNextBlock(b);
    else f.FirstBlock = b;
    f.LastBlock = b;
  }
  std::unique_ptr<THtDocument> doc;
  TElement* p = nullptr;
};

TEST_F(Paragraph, FullLineTextOfASingleBlockIsItsText) {
  TElement* t = Text(p, u"hello", {{1, 5}});
  EXPECT_EQ(t->FirstRun()->FullLineText(), u"hello");
  EXPECT_EQ(t->FirstRun()->Text(), u"hello");
}

TEST_F(Paragraph, FullLineTextJoinsTheBlocksOfOneLineOnly) {
  TElement* t = Text(p, u"one two three", {{1, 3}, {4, 1}, {5, 3}, {8, 1}, {9, 5}}, {0, 0, 0, 0, 1});
  // Asked from the space in the middle, the text still begins at the start of the line, and it
  // keeps the trailing space.
  EXPECT_EQ(t->LineBlocks->GetBlock(1)->FullLineText(), u"one two ");
  EXPECT_EQ(t->LineBlocks->GetBlock(4)->FullLineText(), u"three");
  EXPECT_EQ(t->LineBlocks->GetBlock(2)->LineStart(), t->LineBlocks->GetBlock(0));
  EXPECT_EQ(t->LineBlocks->GetBlock(0)->LineEnd(), t->LineBlocks->GetBlock(3));
  EXPECT_EQ(t->LineBlocks->GetLineBlock(1), t->LineBlocks->GetBlock(4));
  EXPECT_EQ(t->LineBlocks->GetLineBlock(5), nullptr);
  EXPECT_EQ(t->StartLine(), 0);
  EXPECT_EQ(t->EndLine(), 1);
}

TEST_F(Paragraph, LineEndAfterAnImageIsTheLineBreak) {
  TElement* t = Text(p, u"see", {{1, 3}});
  TElement* img = p->Add(NewElement(doc.get(), u"img").release());
  img->Container = p;
  img->Flags.Include(efVisible);
  THtLineBlock* ib = img->LineBlocks->CreateBlock(img);
  Link(ib);
  // No pieces are passed because the helper does not set trfLineBreak; the block of the break is
  // made and linked by hand.
  TElement* br = Text(p, u"", {});
  br->Flags.Include(efLineBreak);
  THtLineBlock* bb = br->LineBlocks->CreateBlock(br);
  bb->Flags.Include(trfText);
  bb->Flags.Include(trfLineBreak);
  Link(bb);
  // The walk has to pass the block of the image, which stands between the text and the break.
  EXPECT_EQ(t->FirstRun()->LineEnd(), bb);
  EXPECT_EQ(ib->LineStart(), t->FirstRun());
}

TEST_F(Paragraph, NextVisibleSkipsEmptyAndHiddenBlocksButNotLineBreaks) {
  // The pieces are "ab", an empty block, the space and "cd"; the space is then hidden, so two
  // different reasons to skip stand next to each other.
  TElement* t = Text(p, u"ab cd", {{1, 2}, {3, 0}, {3, 1}, {4, 2}});
  THtLineBlock* hidden = t->LineBlocks->GetBlock(2);
  hidden->Flags.Include(trfHidden);
  TElement* br = Text(p, u"", {});
  br->Flags.Include(efLineBreak);
  THtLineBlock* bb = br->LineBlocks->CreateBlock(br);
  bb->Flags.Include(trfText);
  bb->Flags.Include(trfLineBreak);
  Link(bb);
  THtLineBlock* first = t->FirstRun();
  EXPECT_EQ(first->NextVisible(), t->LineBlocks->GetBlock(3));
  // The break is found although its element has no text, so emptiness alone must not rule a block
  // out.
  EXPECT_EQ(t->LineBlocks->GetBlock(3)->NextVisible(), bb);
  EXPECT_EQ(bb->NextVisible(), nullptr);
  EXPECT_EQ(bb->PreviousVisible(), t->LineBlocks->GetBlock(3));
  EXPECT_EQ(t->LineBlocks->GetBlock(3)->PreviousVisible(), first);
  EXPECT_EQ(first->PreviousVisible(), nullptr);
}

TEST_F(Paragraph, DigitsExtendAWordForwardOnly) {
  // Blocks "ab" "12" "cd": from the digits, the word reaches forward over letters, backward not over letters.
  TElement* t = Text(p, u"ab12cd", {{1, 2}, {3, 2}, {5, 2}});
  THtWord w;
  ASSERT_TRUE(t->LineBlocks->GetBlock(1)->GetWord(w));
  // Starting from the digits in the middle, the word found covers all three blocks.
  EXPECT_EQ(w.StartBlock, t->LineBlocks->GetBlock(0));
  EXPECT_EQ(w.EndBlock, t->LineBlocks->GetBlock(2));
  EXPECT_EQ(w.Text(), u"ab12cd");
  TElement* u = Text(p, u" 12ab", {{1, 1}, {2, 2}, {4, 2}});
  // The same w is filled again, so GetWord has to replace both ends of the earlier word.
  ASSERT_TRUE(u->LineBlocks->GetBlock(1)->GetWord(w));
  EXPECT_EQ(w.StartBlock, u->LineBlocks->GetBlock(1));  // a digit block does not extend backwards
  EXPECT_EQ(w.Text(), u"12ab");
  EXPECT_FALSE(u->LineBlocks->GetBlock(0)->GetWord(w));  // a space starts no word
}

TEST_F(Paragraph, SelectWordAtASpaceSelectsNothing) {
  TElement* t = Text(p, u"one two", {{1, 7}});
  // Positions count from 1, so 4 is the space between the words.
  t->FirstRun()->SelectWordAt(4, true, true);
  EXPECT_TRUE(doc->Selection->Empty());
  EXPECT_EQ(doc->Selection->StartElement(), nullptr);
}

TEST_F(Paragraph, SelectWordAtFindsTheWordAroundAPosition) {
  TElement* t = Text(p, u"one two, three", {{1, 14}});
  // Position 6 is the "w" of "two", whose letters stand at 5 to 7. EndPos is the position after
  // the last letter, here 8, so the comma is left out.
  t->FirstRun()->SelectWordAt(6, true, true);
  EXPECT_EQ(doc->Selection->StartElement(), t);
  EXPECT_EQ(doc->Selection->StartPos, 5);
  EXPECT_EQ(doc->Selection->EndElement(), t);
  EXPECT_EQ(doc->Selection->EndPos, 8);
}

TEST_F(Paragraph, SelectWordAtTheStartOfAParagraphStartsThere) {
  TElement* t = Text(p, u"first word", {{1, 10}});
  // There is nothing before position 1, so the search backwards must stop at the start of the
  // text. "first" fills 1 to 5, which puts the end at 6.
  t->FirstRun()->SelectWordAt(1, true, true);
  EXPECT_EQ(doc->Selection->StartElement(), t);
  EXPECT_EQ(doc->Selection->StartPos, 1);
  EXPECT_EQ(doc->Selection->EndPos, 6);
}

TEST_F(Paragraph, SelectWordAtContinuesIntoNeighbourBlocksOfTheLine) {
  TElement* a = Text(p, u"gro", {{1, 3}});
  TElement* b = Text(p, u"und floor", {{1, 9}});
  // Position 2 is the "n" of "und". The word runs back over the block border to the start of "gro"
  // in the other element, and forward to the space at 4.
  b->FirstRun()->SelectWordAt(2, true, true);
  EXPECT_EQ(doc->Selection->StartElement(), a);
  EXPECT_EQ(doc->Selection->StartPos, 1);
  EXPECT_EQ(doc->Selection->EndElement(), b);
  EXPECT_EQ(doc->Selection->EndPos, 4);
}

TEST_F(Paragraph, AWordOfASelectedElementIsInTheSelection) {
  TElement* t = Text(p, u"word", {{1, 4}});
  TElement* other = Text(p, u" else", {{1, 1}, {2, 4}});
  THtWord w;
  ASSERT_TRUE(t->FirstRun()->GetWord(w));
  EXPECT_FALSE(w.InSelection());
  // The text nodes were added after NewDocument numbered the tree, so the indexes are renewed
  // before the selection is set.
  doc->RecalcIndexes();
  doc->Selection->SetStartElement(t);
  doc->Selection->StartPos = 1;
  doc->Selection->SetEndElement(t);
  // Positions 1 to 3 cover just "wo"; a partly selected word still counts as in the selection.
  doc->Selection->EndPos = 3;
  EXPECT_TRUE(w.InSelection());
  THtWord o;
  ASSERT_TRUE(other->LineBlocks->GetBlock(1)->GetWord(o));
  EXPECT_EQ(o.Text(), u"else");
  EXPECT_FALSE(o.InSelection());
  // The result is the position after the word, 5 for four letters from 1, not the 3 where the
  // selection ended before.
  EXPECT_EQ(w.Select(), 5);
  EXPECT_EQ(doc->Selection->StartPos, 1);
}

TEST_F(Paragraph, VerticalBlocksSwapTheirAxes) {
  TElement* t = Text(p, u"abc", {{1, 3}});
  THtLineBlock* b = t->FirstRun();
  b->Left = 3;
  b->Top = 7;
  b->LogicalWidth = 30;
  b->LogicalHeight = 12;
  EXPECT_EQ(b->X(), 3);
  EXPECT_EQ(b->XSize(), 30);
  // The flag is set on the element while the block keeps its fields. X() now gives Top, 7, and Y()
  // gives Left, 3; the sizes swap likewise, and SetX writes Top.
  t->Flags.Include(efVertical);
  EXPECT_EQ(b->X(), 7);
  EXPECT_EQ(b->Y(), 3);
  EXPECT_EQ(b->XSize(), 12);
  EXPECT_EQ(b->YSize(), 30);
  b->SetX(9);
  EXPECT_EQ(b->Top, 9);
}

TEST_F(Paragraph, FreeingAnElementTakesItsBlocksOutOfTheChain) {
  TElement* a = Text(p, u"a", {{1, 1}});
  // Two blocks, so freeing the element has to take out a run from the middle of the chain, not a
  // single link.
  TElement* b = Text(p, u"b", {{1, 1}, {1, 1}});
  TElement* c = Text(p, u"c", {{1, 1}});
  THtLineBlock* ab = a->FirstRun();
  THtLineBlock* cb = c->FirstRun();
  p->DeleteChild(b);
  EXPECT_EQ(ab->NextBlock(), cb);
  EXPECT_EQ(cb->PreviousBlock(), ab);
}

TEST_F(Paragraph, AMovedElementLeavesTheFlowOfItsOldContainer) {
  TElement* a = Text(p, u"a", {{1, 1}});
  TElement* b = Text(p, u"b", {{1, 1}});
  TElement* c = Text(p, u"c", {{1, 1}});
  TElement* d = Text(p, u"d", {{1, 1}});
  auto holder = NewElement(doc.get(), u"div");
  // b goes through InsertAfter and d through Add while both are still children of p, so both ways
  // of inserting must detach the blocks from the old flow.
  holder->InsertAfter(nullptr, b);
  holder->Add(d);
  EXPECT_EQ(a->FirstRun()->NextBlock(), c->FirstRun());
  EXPECT_EQ(c->FirstRun()->NextBlock(), nullptr);
  // LastBlock is cleared, not set back to the block of c. Calling Link on p after this would start
  // a new chain, because it reads null as an empty flow.
  EXPECT_EQ(p->SelfFlow->LastBlock, nullptr);  // it named d's block
  EXPECT_EQ(b->FirstRun()->NextBlock(), nullptr);
  EXPECT_EQ(b->FirstRun()->PreviousBlock(), nullptr);
  // p is deleted below while b lives on in holder, so a Container still naming p would dangle.
  EXPECT_NE(b->Container, p);
  // The old container goes first, the moved elements afterwards: nothing of it is touched (ASan).
  doc->DeleteChild(p);
  holder.reset();
}

TEST_F(Paragraph, BlockFlagsComeFromTheElement) {
  TElement* div = p->Add(NewElement(doc.get(), u"div").release());
  div->BaseStyle()->SetDisplay(dsBlock);
  THtLineBlock* b = div->LineBlocks->CreateBlock(div);
  EXPECT_TRUE(b->Flags.Contains(trfBlock));
  EXPECT_FALSE(b->Flags.Contains(trfOutofFlow));
  div->BaseStyle()->SetPosition(epAbsolute);
  // The position changed after the block was made, so its flags are derived again from the style.
  b->UpdateFlags();
  EXPECT_TRUE(b->Flags.Contains(trfOutofFlow));
  EXPECT_FALSE(b->InFlow());
  TElement* t = Text(p, u"x", {{1, 1}});
  t->FirstRun()->UpdateFlags();
  // UpdateFlags rebuilds the set: the trfText that the helper put in by hand is gone. Flags set by
  // hand therefore have to be set after the call.
  EXPECT_TRUE(t->FirstRun()->Flags.Empty());
}

// Inline-blocks nested in a line: every block inside an inline-block stands on the outer line its box stands on.
TEST_F(Paragraph, BlocksInNestedInlineBlocksShareTheOuterLine) {
  TElement* before = Text(p, u"before", {{1, 6}}, {2});
  TElement* outerBox = p->Add(NewElement(doc.get(), u"span").release());
  outerBox->BaseStyle()->SetDisplay(dsInlineBlock);
  outerBox->Container = p;
  THtLineBlock* outerBlock = outerBox->LineBlocks->CreateBlock(outerBox);
  outerBlock->Line = 2;
  Link(outerBlock);
  outerBox->CreateSelfFlow();
  // Inside: text on lines 0 and 1 of the inline-block, and a second inline-block on its line 1.
  TElement* inner = outerBox->Add(NewText(doc.get(), u"in").release());
  inner->Container = outerBox;
  THtLineBlock* in0 = inner->LineBlocks->CreateBlock(inner);
  // Line numbers count within the block's own container, so this 0 and the 2 of outerBlock are not
  // comparable directly. The inner blocks are not linked into a chain; SameLine has to work from
  // containers and lines.
  in0->Line = 0;
  in0->Flags.Include(trfText);
  THtLineBlock* in1 = inner->LineBlocks->CreateBlock(inner);
  in1->Line = 1;
  in1->Flags.Include(trfText);
  TElement* innerBox = outerBox->Add(NewElement(doc.get(), u"span").release());
  innerBox->BaseStyle()->SetDisplay(dsInlineBlock);
  innerBox->Container = outerBox;
  THtLineBlock* innerBoxBlock = innerBox->LineBlocks->CreateBlock(innerBox);
  innerBoxBlock->Line = 1;
  TElement* deep = innerBox->Add(NewText(doc.get(), u"deep").release());
  deep->Container = innerBox;
  THtLineBlock* deepBlock = deep->LineBlocks->CreateBlock(deep);
  deepBlock->Line = 0;
  deepBlock->Flags.Include(trfText);
  TElement* after = Text(p, u"after", {{1, 5}}, {3});

  THtLineBlock* b = before->FirstRun();
  EXPECT_TRUE(b->SameLine(in0));
  EXPECT_TRUE(b->SameLine(in1));
  EXPECT_TRUE(in1->SameLine(b));
  EXPECT_TRUE(b->SameLine(deepBlock));  // two levels down
  EXPECT_TRUE(deepBlock->SameLine(b));
  EXPECT_FALSE(after->FirstRun()->SameLine(deepBlock));
  EXPECT_FALSE(in0->SameLine(in1));  // different lines inside the inline-block
  EXPECT_TRUE(in1->SameLine(deepBlock));  // the inner box stands on the inline-block's line 1
  EXPECT_FALSE(in0->SameLine(deepBlock));
  // A block-level box between the inner block and the outer line separates them.
  innerBox->BaseStyle()->SetDisplay(dsBlock);
  EXPECT_FALSE(b->SameLine(deepBlock));
  // Blocks of unrelated containers are never on one line.
  TElement* elsewhere = doc->Add(NewElement(doc.get(), u"div").release());
  TElement* far = elsewhere->Add(NewText(doc.get(), u"far").release());
  far->Container = elsewhere;
  THtLineBlock* farBlock = far->LineBlocks->CreateBlock(far);
  // The same number as the line of "before", so comparing line numbers without the containers
  // would wrongly match.
  farBlock->Line = 2;
  EXPECT_FALSE(b->SameLine(farBlock));
}

TEST(FlowState, ResetStartsTheChainAndWidthsAfreshAndKeepsTheLines) {
  auto doc = NewDocument();
  TElement* li = doc->Add(NewElement(doc.get(), u"li").release());
  li->CreateSelfFlow();
  TFlow& f = *li->SelfFlow;
  EXPECT_EQ(f.LineCount(), 1);
  THtLineBlock dummy;
  // dummy lives on the stack and is destroyed before doc; Reset drops both pointers to it in time.
  f.FirstBlock = f.LastBlock = &dummy;
  f.Lines.resize(3);
  f.ContentWidth = 500;
  f.Reset();
  EXPECT_EQ(f.FirstBlock, nullptr);
  EXPECT_EQ(f.LastBlock, nullptr);
  EXPECT_EQ(f.ContentWidth, 0);
  // The three lines from the resize survive the reset, unlike the chain and the widths.
  EXPECT_EQ(f.LineCount(), 3);
  li->AddCSS(u"text-indent: 12px", false);
  // The declarations reach the style through the cascade; apply the inline sheet as the style pass would.
  TCSSWeightList list;
  li->SelfStyleSheet->GetAllSelectors(list);
  li->BaseStyle()->ApplyWeightList(list, false);
  // The earlier Reset ran before the indent was in the style, so another is needed to pick it up.
  // The widths of the still empty flow then start at 12 instead of 0, as the indent takes up room
  // on the line.
  f.Reset();
  EXPECT_EQ(f.TextIndent, 12);
  EXPECT_EQ(f.MinWidth, 12);
  EXPECT_EQ(f.ContentWidth, 12);
}

}  // namespace
}  // namespace ht
