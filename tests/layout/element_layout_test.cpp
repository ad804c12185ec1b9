// The layout pass of one element: scroll bars of overflowing boxes, the placement of relative, absolute and fixed
// boxes, the content height of a container, and the growth of the document's scrollable area.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/overflow_data.h"
#include "layout_fixture.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using testing::ById;
using testing::StyledDocument;

// A host control: documents make scroll bars only when they have one.
TObject* HostControl() {
  // The static object lives until the program ends, so documents can keep the pointer in Control
  // for as long as they exist, and all tests share the same host.
  static TObject host;
  return &host;
}

// V holds the expected range of the vertical bar. Max never falls below the view height: content
// of 150 in a view of 200 gives Max 200, equal to PageSize, so nothing is left to scroll. Content
// of 500 gives Max 500 with a page of 200.
struct TOverflowCase {
  const char* Name;
  const char16_t* Style;
  Single ContentHeight;
  TScrollBarValues V;
  Boolean VVisible;
};

// No layout runs here. The test sets the sizes by hand and calls UpdateOverflow directly, so the
// expected numbers depend only on the style and on the fields set below.
TEST(ElementOverflow, VerticalBarValuesAndVisibility) {
  const TOverflowCase cases[] = {
      {"auto, 500 in 200: shown", u"overflow:auto", 500, {500, 200, 200}, true},
      {"auto, content fits: nothing to scroll, hidden", u"overflow:auto", 150, {200, 200, 200}, false},
      {"scroll, content fits: shown all the same", u"overflow-y:scroll", 150, {200, 200, 200}, true},
      {"scroll, 500 in 200", u"overflow-y:scroll", 500, {500, 200, 200}, true},
  };
  for (const TOverflowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = StyledDocument(String(u"<div id=o style='") + c.Style + u"'>x</div>");
    doc->Control = HostControl();
    TElement* o = ById(doc.get(), u"o");
    o->OuterRect = TRectF{0, 0, 100, 200};
    o->InnerHeight = 200;
    o->ContentHeight = c.ContentHeight;
    o->UpdateOverflow();
    // The overflow data exists even in the case whose bar stays hidden; only VVisible and
    // HasBars() tell whether a bar shows. The assertion stops the test before a null pointer would
    // be dereferenced.
    ASSERT_NE(o->Overflow(), nullptr);
    const TOverflowData& od = *o->Overflow();
    EXPECT_EQ(od.VValues.Max, c.V.Max);
    EXPECT_EQ(od.VValues.PageSize, c.V.PageSize);
    EXPECT_EQ(od.VValues.LargeChange, c.V.LargeChange);
    EXPECT_EQ(od.VVisible, c.VVisible);
    EXPECT_FALSE(od.HVisible);
    EXPECT_EQ(od.HasBars(), c.VVisible);
    // Both flags are expected in all four cases, the hidden bar included. They mark that overflow
    // data exists, not that a bar is on screen.
    EXPECT_TRUE(o->Flags.Contains(efHasOverflow));
    EXPECT_TRUE(doc->Flags.Contains(efHasOverflow));
  }
}

TEST(ElementOverflow, NoBarsWithoutAHostControlOrForVisibleOverflow) {
  auto doc = StyledDocument(u"<div id=o style='overflow:auto'>x</div><div id=v>y</div>");
  TElement* o = ById(doc.get(), u"o");
  o->ContentHeight = 500;
  // This call has to come before Control is set: the style asks for a bar and 500 of content would
  // need one, so the missing host is the only reason left for a null Overflow().
  o->UpdateOverflow();
  EXPECT_EQ(o->Overflow(), nullptr);
  doc->Control = HostControl();
  TElement* v = ById(doc.get(), u"v");
  v->UpdateOverflow();
  EXPECT_EQ(v->Overflow(), nullptr);
}

TEST(ElementOverflow, ThousandsOfFittingOverflowBoxesMakeNoBars) {
  int made = 0;
  // The factory is global and the lambda refers to the local counter, so it must be taken out
  // again before the test returns.
  SetScrollBarFactory([&made](TObject*, TScrollBarKind Kind) -> std::unique_ptr<IHtScrollBar> {
    ++made;
    return std::make_unique<THtHeadlessScrollBar>(Kind);
  });
  String html;
  for (int i = 0; i < 2000; ++i) html += u"<div style='overflow:auto'>x</div>";
  auto doc = StyledDocument(html);
  doc->Control = HostControl();
  for (TElement* e : testing::InOrder(doc.get()))
    if (!e->IsTextNode() && e != doc.get()) {
      e->OuterRect = TRectF{0, 0, 100, 20};
      e->InnerHeight = 20;
      e->ContentHeight = 10;
      e->UpdateOverflow();
    }
  EXPECT_EQ(made, 0);
  // EXPECT_EQ does not end the test when it fails, so this reset is reached even then, and later
  // tests do not call into a counter that is gone.
  SetScrollBarFactory(nullptr);
}

// What a line of one letter costs must not grow with the passes: a leaf (the letter, the line break, an empty cell)
// keeps no child list of its own after layouts, so a message of many short lines holds only its elements and their
// blocks.
TEST(ElementLayout, LayoutsLeaveLeavesWithoutAChildList) {
  auto doc = StyledDocument(u"a<br>b<br><p>c</p><table><tr><td></td><td rowspan=2>d</td></tr><tr><td></td></tr>"
                            u"</table>");
  // Two different widths put the tree through a second layout at a changed size, since a list
  // could also be created by a repeated pass.
  for (int width : {400, 401}) doc->CalcSize(width, 300);
  Integer leaves = 0;
  // A node without a list and a node with an empty list both count as leaves, but only the first
  // passes the check inside. An empty list that was allocated all the same is what this test
  // catches.
  for (TElement* e : testing::InOrder(doc.get()))
    if (e != doc.get() && (!e->ChildNodeList() || e->ChildNodeList()->Count() == 0)) {
      SCOPED_TRACE(Utf16ToUtf8(e->Tag()));
      ++leaves;
      EXPECT_EQ(e->ChildNodeList(), nullptr);
    }
  // Keeps the loop from passing without having checked anything. The eight are the four letters,
  // the two line breaks and the two empty cells.
  EXPECT_GE(leaves, 8);
}

TEST(ElementOverflow, WideContentShowsTheHorizontalBarAndShortensTheVerticalPage) {
  auto doc = StyledDocument(u"<div id=o style='overflow:auto'>x</div>");
  doc->Control = HostControl();
  TElement* o = ById(doc.get(), u"o");
  o->OuterRect = TRectF{0, 0, 100, 200};
  o->InnerHeight = 200;
  o->ContentHeight = 500;
  o->ContentWidth = 300;
  o->UpdateOverflow();
  const TOverflowData& od = *o->Overflow();
  EXPECT_TRUE(od.HVisible);
  EXPECT_EQ(od.HValues.Max, 300);
  EXPECT_EQ(od.HValues.PageSize, 100);
  // The horizontal bar takes its thickness from the height of the view, so the vertical page is
  // shorter than the 200 of InnerHeight.
  EXPECT_EQ(od.VValues.PageSize, 200 - THtHeadlessScrollBar::DefaultThickness);
}

// Places a single box without a full layout: Make builds the container and the box, then the test
// calls PositionBox and reads OuterRect.
class Positioning : public ::testing::Test {
 protected:
  std::unique_ptr<THtDocument> Doc;
  // Each call replaces Doc and destroys the elements of the previous one, so anything the test
  // sets on the document has to follow this call. The container is always 300 by 200 at the
  // origin, in a viewport of 800 by 600.
  TElement* Make(const String& ContainerStyle, const String& BoxStyle) {
    Doc = StyledDocument(u"<div id=c style='" + ContainerStyle + u"'><div id=b style='" + BoxStyle +
                         u"'></div></div>");
    Doc->FViewPortF = TRectF{0, 0, 800, 600};
    TElement* c = ById(Doc.get(), u"c");
    c->OuterRect = TRectF{0, 0, 300, 200};
    c->CalcRects();
    TElement* b = ById(Doc.get(), u"b");
    // No flow has been laid out, so the block that carries the box's position is made by hand.
    b->LineBlocks->CreateBlock(b);
    b->BeforeCalcLayout();
    return b;
  }
};

TEST_F(Positioning, AbsoluteWithRightOnlyIsPlacedFromTheRightOfItsContainer) {
  TElement* b = Make(u"position:relative", u"position:absolute;width:100px;height:10px;right:10px");
  b->PositionBox(nullptr);
  // Container width 300, less right 10, less the box's own width 100.
  EXPECT_FLOAT_EQ(b->OuterRect.Left, 190);
  EXPECT_FLOAT_EQ(b->CalcWidth(), 100);
}

TEST_F(Positioning, FixedWithBottomZeroSitsAtTheBottomOfTheViewport) {
  TElement* b = Make(u"", u"position:fixed;width:100px;height:50px;bottom:0");
  b->Flags.Include(efVisible);
  b->PositionBox(nullptr);
  // Measured from the viewport, not from the container: 600 less the box height 50. The
  // container's height of 200 would give 150.
  EXPECT_FLOAT_EQ(b->OuterRect.Top, 550);
  ASSERT_EQ(Doc->Passes().FixedRects.size(), 1u);
  EXPECT_TRUE(Doc->Passes().FixedRects[0].Fixed);
}

TEST_F(Positioning, RelativeMovesByLeftAndTopOnly) {
  TElement* b = Make(u"", u"position:relative;width:100px;height:10px;right:10px;bottom:5px");
  TFlow flow(ById(Doc.get(), u"c"));
  // The position the flow would have given the box. With only right and bottom in the style, the
  // box must stay exactly here.
  b->FirstRun()->Left = 7;
  b->FirstRun()->Top = 3;
  b->PositionBox(&flow);
  EXPECT_FLOAT_EQ(b->OuterRect.Left, 7);
  EXPECT_FLOAT_EQ(b->OuterRect.Top, 3);
  b = Make(u"", u"position:relative;width:100px;height:10px;left:10px;top:5px");
  b->PositionBox(&flow);
  EXPECT_FLOAT_EQ(b->OuterRect.Left, 10);
  EXPECT_FLOAT_EQ(b->OuterRect.Top, 5);
}

TEST(ElementLayout, AContainersAutoHeightIncludesItsLastBlockLine) {
  auto doc = StyledDocument(u"<div id=c><div id=a style='height:20px'></div><div id=b style='height:30px'></div></div>");
  TElement* c = ById(doc.get(), u"c");
  c->CreateSelfFlow();
  c->LineBlocks->CreateBlock(c);
  TFlow& f = *c->SelfFlow;
  // Builds by hand the block chain a layout would make. The first block becomes FirstBlock, the
  // second is linked behind it, and LastBlock moves along each time, so the walk over the content
  // can reach both.
  for (const char16_t* id : {u"a", u"b"}) {
    TElement* e = ById(doc.get(), id);
    THtLineBlock* blk = e->LineBlocks->CreateBlock(e);
    blk->Flags.Include(trfBlock);
    if (!f.FirstBlock)
      f.FirstBlock = blk;
    else
      f.LastBlock->SetNextBlock(blk);
    f.LastBlock = blk;
  }
  // The box starts with no height, so the 50 expected below (20 + 30) can only come from its
  // content.
  c->OuterRect = TRectF{0, 0, 200, 0};
  c->CalcRects();
  c->BeforeCalcLayout();
  c->CalcContentLayout(true, true);
  EXPECT_FLOAT_EQ(c->InnerHeight, 50);
  EXPECT_FLOAT_EQ(c->CalcHeight(), 50);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// One line per element (not text): margin box in document coordinates and content size, as "htcli layout" prints.
std::string LayoutDump(THtDocument* Doc) {
  // Text nodes are left out, so a change in line breaking shows only through the sizes of the
  // elements around it. Numbers are printed with six decimals and compared as text, so even a
  // small drift fails a comparison. The closing line adds the size of the whole document.
  std::string out;
  for (TElement* e = Doc; e; e = e->NextElement()) {
    if (e->IsTextNode()) continue;
    out += Utf16ToUtf8(e->Tag()) + " " + std::to_string(e->RealLeft() + e->OuterRect.Left) + "," +
           std::to_string(e->RealTop() + e->OuterRect.Top) + " " + std::to_string(e->CalcWidth()) + "x" +
           std::to_string(e->CalcHeight()) + " " + std::to_string(e->InnerWidth) + "x" +
           std::to_string(e->InnerHeight) + "\n";
  }
  return out + "doc " + std::to_string(Doc->DocumentWidth) + "x" + std::to_string(Doc->DocumentHeight) + "\n";
}

const char16_t* EditCss() {
  return u".m{margin:4px 8px}.b{display:inline-block;max-width:70%;padding:6px;border-radius:8px}"
         u".r{text-align:right}.wide{width:90px;float:left}p{margin:2px 0}";
}

// The tests find messages by the ids m0, m1 and so on. The restyled messages in the append and
// delete test repeat this markup by hand, so a change to the text here must be made there too.
String Message(int I) {
  return u"<div class=m id=m" + IntToStr(I) + u"><div class=b><p>Message " + IntToStr(I) +
         u" with <b>bold</b> and <a href=x>a link</a> to read</p></div></div>";
}

// Gives the reference layout for the edit tests. Styles, width and height must be the same for the
// edited and the fresh document, or their dumps would differ for reasons other than the edit.
std::unique_ptr<THtDocument> LaidOut(const String& Html) {
  auto doc = testing::NewDocument();
  doc->ParseStyles(EditCss());
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->CalcSize(400, 300);
  return doc;
}

// To is not included: Messages(0, 6) gives m0 to m5.
String Messages(int From, int To) {
  String html;
  for (int i = From; i < To; ++i) html += Message(i);
  return html;
}

// The edits add up on one document, and after each step its dump must equal that of a document
// built at once from the resulting markup. Each expected string therefore also contains the effect
// of the earlier steps.
TEST(LayoutAfterEdits, AppendDeleteAndRestyleGiveTheLayoutOfAFreshDocument) {
  // Append.
  auto edited = LaidOut(Messages(0, 6));
  edited->AddHTML(Message(6));
  edited->RecalcStyles();
  edited->Recalc();
  EXPECT_EQ(LayoutDump(edited.get()), LayoutDump(LaidOut(Messages(0, 7)).get()));
  // Delete the third message.
  TElement* third = ById(edited.get(), u"m2");
  ASSERT_NE(third, nullptr);
  third->Parent()->DeleteChild(third);
  edited->RecalcIndexes();
  edited->RecalcStyles();
  edited->Recalc();
  EXPECT_EQ(LayoutDump(edited.get()), LayoutDump(LaidOut(Messages(0, 2) + Messages(3, 7)).get()));
  // Restyle one message (right-aligned, then a float).
  ById(edited.get(), u"m4")->SetAttribute(u"class", u"m r");
  ById(edited.get(), u"m5")->SetAttribute(u"class", u"m wide");
  edited->RecalcStyles();
  edited->Recalc();
  // What is left after the deletion of m2: m0, m1 and m3 unchanged, then m4 and m5 with their new
  // classes, then m6.
  String fresh = Messages(0, 2) + Messages(3, 4);
  fresh += u"<div class='m r' id=m4><div class=b><p>Message 4 with <b>bold</b> and <a href=x>a link</a> to read</p></div></div>";
  fresh += u"<div class='m wide' id=m5><div class=b><p>Message 5 with <b>bold</b> and <a href=x>a link</a> to read</p></div></div>";
  fresh += Message(6);
  EXPECT_EQ(LayoutDump(edited.get()), LayoutDump(LaidOut(fresh).get()));
}

TEST(LayoutAfterEdits, RecalcLayoutWithoutChangesKeepsTheLayout) {
  auto doc = LaidOut(Messages(0, 5));
  const std::string before = LayoutDump(doc.get());
  doc->RecalcLayout();
  EXPECT_EQ(LayoutDump(doc.get()), before);
  doc->Recalc();
  EXPECT_EQ(LayoutDump(doc.get()), before);
}

// Only finiteness is checked, not particular positions. A 32-bit float ends near 3.4e38, so a
// margin of 3e38 added to another of its kind would already give infinity.
TEST(LayoutOfHostileInput, DeepNestingHugeSizesAndManyFloatsGiveFiniteResults) {
  String deep;
  for (int i = 0; i < 300; ++i) deep += u"<div style='margin:1px;padding:1px'>";
  deep += u"x";
  for (int i = 0; i < 300; ++i) deep += u"</div>";
  String huge = u"<div style='width:1e30px;height:-5e29px;margin:-1e30px 3e38px'>a</div>"
                u"<div style='display:flex'><div style='flex-grow:1e30;flex-basis:1e30px'>b</div></div>"
                u"<span style='display:inline-block;width:99999999999px'>c</span>";
  String floats;
  // At most 57 boxes of 7 pixels fit into the width of 400, so the floats wrap over at least 36
  // rows.
  for (int i = 0; i < 2000; ++i) floats += u"<div style='float:left;width:7px;height:3px'></div>";
  for (const String& html : {deep, huge, floats}) {
    auto doc = LaidOut(html);
    for (TElement* e = doc.get(); e; e = e->NextElement()) {
      // An assertion rather than an expectation: the first bad element ends the test instead of
      // reporting thousands of them.
      ASSERT_TRUE(std::isfinite(e->OuterRect.Top) && std::isfinite(e->OuterRect.Bottom));
      ASSERT_TRUE(std::isfinite(e->OuterRect.Left) && std::isfinite(e->OuterRect.Right));
    }
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(ElementOverflow, LinesAreBrokenAgainForTheRoomABarLeaves) {
  auto doc = testing::NewDocument();
  doc->Control = HostControl();
  doc->SetInnerHTML(u"<div id=o style='overflow:auto;height:40px;width:100px;font-size:10px'>"
                    u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr</div>");
  doc->RecalcIndexes();
  doc->CalcSize(400, 300);
  TElement* o = ById(doc.get(), u"o");
  ASSERT_NE(o->Overflow(), nullptr);
  EXPECT_TRUE(o->Overflow()->VVisible);
  // The vertical bar takes its room from the declared width of 100, and the lines must be broken
  // for what remains.
  EXPECT_FLOAT_EQ(o->InnerWidth, 100 - THtHeadlessScrollBar::DefaultThickness);
  // Every word ends within the narrower content box.
  for (const THtLineBlock* b = o->SelfFlow->FirstBlock; b; b = b->NextBlock()) {
    if (b->IsText() && !b->Flags.Contains(trfBlank)) EXPECT_LE(b->Left + b->LogicalWidth, o->InnerWidth + 0.5f);
    // The walk ends at the flow's own last block, whether or not that block has a next one.
    if (b == o->SelfFlow->LastBlock) break;
  }
  // The scroll range must match the content height after the lines were broken again, since
  // narrower lines can make the content taller.
  EXPECT_EQ(o->Overflow()->VValues.Max, RoundPx(o->ContentHeight));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Paged output: the paging fields are set by the test.
class PagedPositioning : public Positioning {
 protected:
  // Call this after Make, which creates a new document and would lose these fields. The first
  // margin is the top one, 20.
  void Page() {
    Doc->Paged = true;
    Doc->Page = 0;
    Doc->PageWidthPixels = 500;
    Doc->PageHeightPixels = 700;
    Doc->PageMargins = THtPageMargins{20, 15, 30, 10};
  }
};

TEST_F(PagedPositioning, FixedBoxesAreShiftedByTheTopAndLeftPageMargins) {
  TElement* b = Make(u"", u"position:fixed;width:100px;height:50px;bottom:0;left:0");
  Page();
  b->PositionBox(nullptr);
  // The viewport height of 600 counts here, not the page height of 700: 600 plus the top margin
  // 20, less the box height 50, is 570.
  EXPECT_FLOAT_EQ(b->OuterRect.Top, 600 + 20 - 50);
}

TEST_F(PagedPositioning, RunningHeadingsGoToTheTopMarginAndOthersToTheBottom) {
  TElement* b = Make(u"", u"position:running(heading);width:100px;height:10px;bottom:0");
  Page();
  if (b->Style()->Position() != epRunning) GTEST_SKIP() << "running() is not parsed by this style pass";
  b->PositionBox(nullptr);
  EXPECT_FLOAT_EQ(b->OuterRect.Top, 20 - 10);  // the bottom of the top margin area
}

TEST(PagedLayout, ACellAsTallAsThePageGetsNoContentOffset) {
  auto doc = StyledDocument(u"<div id=c style='vertical-align:middle'>x</div>");
  TElement* c = ById(doc.get(), u"c");
  c->LineBlocks->CreateBlock(c)->VAlign = vaMiddle;
  c->OuterRect = TRectF{0, 0, 100, 100};
  c->ContentHeight = 20;
  c->UpdateVAlign();
  // Middle alignment halves the free height: (100 - 20) / 2.
  EXPECT_FLOAT_EQ(c->VDelta, 40);
  doc->Paged = true;
  doc->PageHeightPixels = 100;
  doc->PageMargins = THtPageMargins{0, 0, 10, 0};
  // The box of 100 is now as tall as the whole page, so the offset drops to 0 although alignment
  // and content are unchanged.
  c->UpdateVAlign();
  EXPECT_FLOAT_EQ(c->VDelta, 0);
  c->FirstRun()->VAlign = vaBottom;
  doc->Paged = false;
  c->UpdateVAlign();
  // With paging off the offset returns, and bottom alignment takes all the free height: 100 - 20.
  EXPECT_FLOAT_EQ(c->VDelta, 80);
}

}  // namespace
}  // namespace ht
