// Margin collapsing between block lines: siblings, empty blocks, first children passing their top margin into the
// container, last children passing their bottom margin out, and the boxes that never collapse.
#include <gtest/gtest.h>

#include "layout/element_layout_helpers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "layout_fixture.h"

namespace ht {
namespace {

using testing::AddBlockLine;
using testing::AddInlineLine;
using testing::ById;
using testing::FlowOf;
using testing::StyledDocument;

// Two sibling blocks on consecutive block lines of their container's flow; the answer for the second.
struct TSiblingCase {
  const char* Name;
  const char16_t* PrevStyle;
  const char16_t* NextStyle;
  Integer PulledUp;
};

TEST(MarginCollapse, SiblingBlocksPullTheSecondLineUpByTheSmallerMargin) {
  const TSiblingCase cases[] = {
      {"bottom 20 then top 10: gap 20", u"margin:0 0 20px 0;height:10px", u"margin:10px 0 0 0", 10},
      {"bottom 10 then top 30: gap 30", u"margin:0 0 10px 0;height:10px", u"margin:30px 0 0 0", 10},
      // The steps answer the smaller margin even when it is negative: the line moves down by 10, so the gap of
      // -10 + 20 becomes 30.
      {"bottom -10 then top 20: moved down 10", u"margin:0 0 -10px 0;height:10px", u"margin:20px 0 0 0", -10},
      {"empty block 5/5 then top 20: pulled up 10", u"margin:5px 0", u"margin:20px 0 0 0", 10},
      {"equal margins 15/15", u"margin:0 0 15px 0;height:10px", u"margin:15px 0 0 0", 15},
  };
  for (const TSiblingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The container's border keeps the first block's margins inside it: only the siblings' collapse is asked.
    auto doc = StyledDocument(String(u"<div id=c style='border-top:1px solid'><div id=a style='") + c.PrevStyle + u"'></div><div id=b style='" +
                              c.NextStyle + u"'></div></div>");
    TElement* box = ById(doc.get(), u"c");
    TElement* a = ById(doc.get(), u"a");
    TElement* b = ById(doc.get(), u"b");
    a->InnerHeight = a->Style()->Height().GetAuto() ? 0 : 10;
    TFlow& f = FlowOf(box);
    AddBlockLine(f, a);
    AddBlockLine(f, b);
    f.Line = 1;
    EXPECT_EQ(b->CollapseTopMargin(&f, RoundPx(b->MarginTop)), c.PulledUp);
  }
}

TEST(MarginCollapse, PreviousBlockWithoutBottomMarginShowsItsLastChildsMargin) {
  auto doc = StyledDocument(
      u"<div id=c><div id=a style='margin:0'><p id=inner style='margin:0 0 25px 0'>x</p></div>"
      u"<div id=b style='margin:40px 0 0 0'></div></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  a->InnerHeight = 30;
  AddBlockLine(FlowOf(a), ById(doc.get(), u"inner"));
  TFlow& f = FlowOf(ById(doc.get(), u"c"));
  AddBlockLine(f, a);
  AddBlockLine(f, b);
  f.Line = 1;
  EXPECT_EQ(b->CollapseTopMargin(&f, 40), 25);
  // A height that does not follow the content hides the child's margin.
  a->SizeFlags |= szHeightKnown;
  EXPECT_EQ(b->CollapseTopMargin(&f, 40), 0);
}

TEST(MarginCollapse, NoCollapseAfterAnInlineLineOrAnAutoBottomMargin) {
  auto doc = StyledDocument(
      u"<div id=c><div id=a style='margin:0 0 auto 0;height:5px'></div><div id=b style='margin:20px 0'></div>"
      u"</div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  a->InnerHeight = 5;
  TFlow& f = FlowOf(ById(doc.get(), u"c"));
  AddInlineLine(f);
  AddBlockLine(f, b);
  f.Line = 1;
  EXPECT_EQ(b->CollapseTopMargin(&f, 20), 0);
  f.Lines.clear();
  AddBlockLine(f, a);
  AddBlockLine(f, b);
  EXPECT_EQ(b->CollapseTopMargin(&f, 20), 0);
}

TEST(MarginCollapse, FirstChildMarginPassesIntoTheContainer) {
  // The container is the second line of its own container, after an inline line, so its own collapsing answers 0.
  auto doc = StyledDocument(
      u"<div id=outer style='margin:0'><div id=c style='margin:10px 0'><div id=child style='margin:30px 0'></div>"
      u"</div></div>");
  TElement* outer = ById(doc.get(), u"outer");
  TElement* c = ById(doc.get(), u"c");
  TElement* child = ById(doc.get(), u"child");
  TFlow& of = FlowOf(outer);
  AddInlineLine(of);
  AddBlockLine(of, c);
  of.Line = 1;
  c->OuterRect = TRectF{0, 0, 100, 20};
  TFlow& cf = FlowOf(c);
  AddBlockLine(cf, child);
  cf.Line = 0;
  EXPECT_EQ(child->CollapseTopMargin(&cf, 30), 30);
  EXPECT_EQ(c->MarginTop, 30);
  EXPECT_TRUE(c->Style()->GeneralProps.Contains(cgMargin));
  // A container whose margin is already as large answers the child's margin without growing.
  EXPECT_EQ(child->CollapseTopMargin(&cf, 20), 20);
  EXPECT_EQ(c->MarginTop, 30);
}

TEST(MarginCollapse, ContainerWithBorderOrPaddingKeepsTheChildMargin) {
  for (const char16_t* style : {u"margin:10px 0;border-top:1px solid red", u"margin:10px 0;padding-top:2px"}) {
    auto doc = StyledDocument(String(u"<div id=c style='") + style +
                              u"'><div id=child style='margin:30px 0'></div></div>");
    TElement* c = ById(doc.get(), u"c");
    TElement* child = ById(doc.get(), u"child");
    TFlow& cf = FlowOf(c);
    AddBlockLine(cf, child);
    EXPECT_EQ(child->CollapseTopMargin(&cf, 30), 0) << Utf16ToUtf8(style);
    EXPECT_EQ(c->MarginTop, 10);
  }
}

TEST(MarginCollapse, DeeplyNestedFirstChildrenPassTheMarginToTheTop) {
  // Thousands of nested first children from a message must neither overflow the stack nor take quadratic time.
  constexpr int Depth = 1000;
  auto doc = testing::NewDocument(u"<div id=top style='margin:0'></div>");
  TElement* e = ById(doc.get(), u"top");
  for (int i = 0; i < Depth; ++i) {
    auto child = testing::NewElement(doc.get(), u"div");
    child->SetAttribute(u"style", i + 1 == Depth ? u"margin:12px 0" : u"margin:0");
    e = e->Add(child.release());
  }
  TElement* leaf = e;
  doc->RecalcIndexes();
  TStylePass pass(doc->Styles.get());
  pass.StyleTree(doc.get());
  for (TElement* x = leaf; x && x != doc.get(); x = x->Parent()) {
    x->MarginTop = x->Style()->MarginTopPx();
    x->MarginBottom = x->Style()->MarginBottomPx();
  }
  // Every container holds its child on its first block line.
  for (TElement* x = leaf; x->Parent() && x->Parent() != doc.get(); x = x->Parent()) {
    TFlow& f = FlowOf(x->Parent());
    if (f.Lines.empty()) AddBlockLine(f, x);
  }
  TFlow& lf = *leaf->Parent()->SelfFlow;
  EXPECT_EQ(leaf->CollapseTopMargin(&lf, 12), 12);
  // The margin passes through every empty-edged container up to the outermost, which takes it.
  EXPECT_EQ(ById(doc.get(), u"top")->MarginTop, 12);
  EXPECT_EQ(leaf->Parent()->MarginTop, 0);
}

TEST(MarginCollapse, OutOfFlowBoxesAndTheBodyNeverCollapse) {
  const char16_t* styles[] = {u"float:left;margin:20px 0", u"position:absolute;margin:20px 0",
                              u"position:fixed;margin:20px 0", u"display:inline-block;margin:20px 0"};
  for (const char16_t* style : styles) {
    auto doc = StyledDocument(String(u"<div id=c><div id=a style='margin:0 0 30px 0;height:4px'></div>"
                                     u"<div id=b style='") +
                              style + u"'></div></div>");
    TElement* a = ById(doc.get(), u"a");
    TElement* b = ById(doc.get(), u"b");
    a->InnerHeight = 4;
    TFlow& f = FlowOf(ById(doc.get(), u"c"));
    AddBlockLine(f, a);
    AddBlockLine(f, b);
    f.Line = 1;
    EXPECT_EQ(b->CollapseTopMargin(&f, 20), 0) << Utf16ToUtf8(style);
    f.Line = 1;
    EXPECT_EQ(b->CollapseBottomMargin(&f), 0) << Utf16ToUtf8(style);
  }
  auto doc = StyledDocument(u"<div id=outer><div id=body style='margin:20px 0'><p>t</p></div></div>");
  TElement* body = ById(doc.get(), u"body");
  doc->BodyElement = body;
  TFlow& f = FlowOf(ById(doc.get(), u"outer"));
  AddBlockLine(f, body);
  EXPECT_FALSE(body->MarginCollapseEligible());
  EXPECT_EQ(body->CollapseTopMargin(&f, 20), 0);
  EXPECT_EQ(body->CollapseBottomMargin(&f), 0);
}

TEST(MarginCollapse, LastChildBottomMarginPassesOutOfTheContainer) {
  auto doc = StyledDocument(
      u"<div id=c style='margin:0 0 10px 0'><div id=a style='margin:0'></div><div id=last "
      u"style='margin:0 0 40px 0'></div></div>");
  TElement* c = ById(doc.get(), u"c");
  TElement* last = ById(doc.get(), u"last");
  c->OuterRect = TRectF{0, 0, 200, 110};
  TFlow& f = FlowOf(c);
  AddBlockLine(f, ById(doc.get(), u"a"));
  AddBlockLine(f, last);
  // Not the last line: nothing passes.
  f.Line = 0;
  EXPECT_EQ(last->CollapseBottomMargin(&f), 0);
  f.Line = 1;
  // The child's whole margin leaves the container's flow; the container's margin becomes the larger one.
  EXPECT_EQ(last->CollapseBottomMargin(&f), 40);
  EXPECT_EQ(c->MarginBottom, 40);
  EXPECT_EQ(c->OuterRect.Bottom, 140);
  // The caller takes min(answer, the owner's bottom margin) off the flow's bottom: 40.
  EXPECT_EQ(std::min<Single>(40, c->MarginBottom), 40);
  // A smaller child margin collapses into the container's larger one: it too leaves the flow, and the
  // container's margin stays.
  last->MarginBottom = 5;
  EXPECT_EQ(last->CollapseBottomMargin(&f), 5);
  EXPECT_EQ(c->MarginBottom, 40);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// ---- Whole documents: where the boxes land after the layout pass --------------------------------------------------

struct TPlacedCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Id;
  Integer Top;  // the border box's top, as a browser places it
};

class PlacedTable : public ::testing::TestWithParam<TPlacedCase> {};

TEST_P(PlacedTable, BlocksLandWhereCollapsedMarginsPutThem) {
  const TPlacedCase& c = GetParam();
  auto doc = testing::NewDocument(String(u"<style>body { margin: 0 } p { margin: 16px 0; height: 10px }</style>") +
                                  c.Html);
  doc->CalcSize(800, 600);
  TElement* e = testing::ById(doc.get(), c.Id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Round(e->GetBoundingClientRect().Top), c.Top);
}

const TPlacedCase kPlacedCases[] = {
    {"a first child's margin collapsed through its parent collapses with the previous sibling's",
     u"<div style='height:10px;margin-bottom:16px'></div><div id=q><p id=p></p></div>", u"p", 26},
    {"the same through a list item", u"<p></p><ul style='margin:0'><li id=li><p></p></li></ul>", u"li", 42},
    {"the same through a list item without marker", u"<p></p><ul style='margin:0'><li id=li style='list-style:none'><p></p></li></ul>", u"li", 42},
    {"a parent's own bottom margin collapses with its last child's",
     u"<div style='margin-bottom:10px'><p></p></div><div id=n style='height:10px'></div>", u"n", 42},
    {"an empty block's margins collapse through it",
     u"<div style='height:10px'></div><div style='margin:16px 0'></div><div id=n style='height:10px'></div>", u"n",
     26},
    {"an empty block between margins collapses with both",
     u"<div style='height:10px;margin-bottom:20px'></div><div style='margin:16px 0'></div>"
     u"<div id=n style='margin-top:5px;height:10px'></div>",
     u"n", 30},
    {"an empty first child lets the next child's margin collapse through the parent",
     u"<div style='height:10px;margin-bottom:16px'></div><div id=q><div></div><p id=p></p></div>", u"p", 26},
    {"the parent moves with the margin that passed through its empty first child",
     u"<div style='height:10px;margin-bottom:16px'></div><div id=q><div></div><p></p></div>", u"q", 26},
    {"an empty first child's own margins join the collapse",
     u"<div style='height:10px'></div><div><div style='margin:8px 0 24px'></div><p id=p></p></div>", u"p", 34},
    {"two empty first children let the margin through as one",
     u"<div style='height:10px;margin-bottom:16px'></div><div id=q><div></div><div></div><p></p></div>", u"q", 26},
    {"a parent with a top border keeps the margins after its empty first child",
     u"<div style='border-top:1px solid'><div></div><p id=p></p></div>", u"p", 17},
    {"a table collapses with the block before it",
     u"<p></p><table id=t style='margin:16px 0'><tr><td style='height:10px;padding:0'></td></tr></table>", u"t", 42},
    {"a block after a table collapses with it",
     u"<table style='margin:0 0 16px 0;border-spacing:0'><tr><td style='height:10px;padding:0'></td></tr></table>"
     u"<p id=n></p>",
     u"n", 26},
    {"clearance moves a block with a top margin below the float",
     u"<div style='float:left;width:10px;height:50px'></div><div id=c style='clear:left;margin-top:10px;"
     u"height:10px'></div>",
     u"c", 50},
};

// A run of empty first children: the line breaking keeps what it learnt of the lines before the current one, so a
// change to one of them between two layouts must land where a fresh layout of the changed markup puts the boxes.
TEST(MarginCollapse, EmptyFirstChildrenChangedBetweenLayoutsLandAsInAFreshDocument) {
  const auto Markup = [](Integer Changed, const String& Style) {
    String html = u"<style>body { margin: 0 }</style><div style='height:10px;margin-bottom:4px'></div><div id=q>";
    for (Integer i = 0; i < 40; ++i)
      html += u"<div id=e" + IntToStr(i) + u" style='" + (i == Changed ? Style : String(u"margin:2px 0")) +
              u"'></div>";
    return html + u"<p id=p style='margin:16px 0;height:10px'></p></div>";
  };
  struct TCase {
    const char* Name;
    Integer Changed;
    const char16_t* Style;
  };
  const TCase cases[] = {
      {"an early empty block takes a larger margin", 3, u"margin:30px 0"},
      {"a late empty block takes a larger margin", 38, u"margin:25px 0"},
      {"a middle block is no longer empty", 20, u"margin:2px 0;height:1px"},
      {"a middle block gets a border", 20, u"margin:2px 0;border-top:1px solid"},
      {"the first block gets a negative margin", 0, u"margin:-3px 0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = testing::NewDocument(Markup(-1, u""));
    doc->CalcSize(800, 600);
    testing::ById(doc.get(), String(u"e") + IntToStr(c.Changed))->SetAttribute(u"style", c.Style);
    doc->RecalcStyles();
    doc->Recalc();
    auto fresh = testing::NewDocument(Markup(c.Changed, c.Style));
    fresh->CalcSize(800, 600);
    for (const char16_t* id : {u"q", u"p"}) {
      SCOPED_TRACE(Utf16ToUtf8(id));
      EXPECT_EQ(testing::ById(doc.get(), id)->GetBoundingClientRect().Top,
                testing::ById(fresh.get(), id)->GetBoundingClientRect().Top);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Collapse, PlacedTable, ::testing::ValuesIn(kPlacedCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
}  // namespace ht
