/*
 * Checks the box model of styled nodes: margin, border and padding deltas, the size flags that
 * tell whether a width or height is fixed or known, the rectangles derived from them, and the
 * container and ancestor queries. Most tests build a document from HTML and CSS, and those that
 * need flags run Boxes over the tree, parents before children. No layout pass is run, so fields
 * such as InnerWidth and OuterRect are set by hand where a result depends on them. Small node
 * subclasses stand in for images and for nodes with line numbers.
 */
#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

// Box deltas and size flags for every node, containers first, as the element layer computes them.
void Boxes(TStyledHTMLNode* N) {
  // A node is finished before its children are visited, because a child's flags can depend on its
  // container's, as a percentage width does.
  N->CalcBoxDeltas();
  N->CalcSizeFlags(true);
  for (Integer i = 0; i < N->Count(); ++i)
    if (TStyledHTMLNode* c = AsStyledNode(N->GetNode(i))) Boxes(c);
}

// Keeps the two width bits, so that a comparison is exact for them and ignores the height and
// other flags.
Cardinal WidthBits(Cardinal Flags) { return Flags & (szWidthFixed | szWidthKnown); }

// In these rows fixed never appears without known, but known can stand alone: 50% of a 300px
// parent is known without being fixed. The same 50% inside a float without a width is neither,
// since there is nothing definite to take half of.
TEST(SizeFlags, WidthBitsOfBlocks) {
  struct Case {
    const char* name;
    const char16_t* css;  // for #c, inside #p
    const char16_t* parentCss;
    Cardinal width;
  };
  const Case cases[] = {
      {"an in-flow block of a fixed-width block", u"", u"width: 300px", szWidthFixed | szWidthKnown},
      {"a block in a flex container", u"", u"width: 300px; display: flex", 0},
      {"a percentage in a known container", u"float: left; width: 50%", u"width: 300px", szWidthKnown},
      {"a percentage in an unknown container", u"float: left; width: 50%", u"float: left", 0},
      {"a table cell of fixed width", u"display: table-cell; width: 200px", u"width: 300px", szWidthKnown},
      {"equal min and max fix the width", u"float: left; min-width: 300px; max-width: 300px", u"width: 300px",
       szWidthFixed | szWidthKnown},
      {"a running block", u"position: running(x)", u"width: 300px", szWidthFixed | szWidthKnown},
      {"a float without width", u"float: left", u"width: 300px", 0},
      {"an inline element", u"display: inline", u"width: 300px", szWidthFixed | szWidthKnown},
  };
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=p><div id=c>x</div></div>",
                        String(u"#p {") + k.parentCss + u"} #c {" + k.css + u"}");
    Boxes(doc.RootNode());
    EXPECT_EQ(WidthBits(doc.Find(u"#c")->SizeFlags), k.width) << k.name;
  }
}

// The #p float has no width, so neither the 50% width nor the 50% maximum of #c can be resolved.
// The limit then reads as UnlimitedSize, the same answer as for a height with no maximum declared.
TEST(SizeFlags, TheRootAndUnknownContainers) {
  TStyledDocument doc(u"<div id=p><div id=c>x</div><div id=r>y</div></div>",
                      u"#p {float: left} #c {width: 50%; max-width: 50%} #r {display: table-row}");
  TStyledHTMLNode* root = doc.RootNode();
  Boxes(root);
  // The root is its own container, so the chain of containers ends in a node that points to itself
  // and not in null.
  EXPECT_EQ(root->Container, root);
  EXPECT_EQ(WidthBits(root->SizeFlags), szWidthFixed | szWidthKnown);
  TStyledHTMLNode* p = doc.Find(u"#p");
  EXPECT_EQ(p->SizeFlags & szWidthKnown, 0u);  // a float shrinks to fit
  TStyledHTMLNode* c = doc.Find(u"#c");
  EXPECT_EQ(WidthBits(c->SizeFlags), 0u);      // 50% of an unknown width
  EXPECT_EQ(c->MaxWidth(), UnlimitedSize);
  EXPECT_EQ(c->MaxHeight(), UnlimitedSize);
  // A row copies its container's flags.
  EXPECT_EQ(doc.Find(u"#r")->SizeFlags, p->SizeFlags);
}

// A plain styled node that reports itself as replaced, the way an image would.
class TImageNode : public TStyledHTMLNode {
  HT_DECLARE_CLASS(TImageNode, TStyledHTMLNode)

 public:
  Boolean IsReplacedElement() override { return true; }
};
HT_DEFINE_CLASS(TImageNode)

TEST(SizeFlags, AnInlineImageCountsAsInlineBlock) {
  TStyledDocument doc(u"<div id=p style='width: 300px'>x</div>");
  // Runs before the image is added, so that the paragraph's flags are ready when the image's are
  // computed.
  Boxes(doc.RootNode());
  TStyledHTMLNode* p = doc.Find(u"#p");
  TStyledHTMLNode* img = static_cast<TStyledHTMLNode*>(p->AddChild(TImageNode::ClassRef()));
  img->SetTag(u"img");
  // The image joined the tree after Boxes had run, so its container and then its flags have to be
  // worked out here, in this order.
  img->FindContainer();
  img->CalcSizeFlags(true);
  // Not the inline answer (width fixed): an inline-block without width shrinks to fit.
  EXPECT_EQ(WidthBits(img->SizeFlags), 0u);
}

// A height of 50% in a 100px parent is known but not fixed, whereas a minimum of 10px is both. The
// absolute box declares no height; having both top and bottom is what makes its height known.
TEST(SizeFlags, VerticalBits) {
  TStyledDocument doc(u"<div id=p><div id=c>x</div><div id=a>y</div></div>",
                      u"#p {height: 100px} #c {height: 50%; min-height: 10px} "
                      u"#a {position: absolute; top: 0; bottom: 0}");
  Boxes(doc.RootNode());
  const Cardinal c = doc.Find(u"#c")->SizeFlags;
  EXPECT_EQ(c & (szHeightFixed | szHeightKnown), szHeightKnown);
  EXPECT_EQ(c & (szMinHeightFixed | szMinHeightKnown), szMinHeightFixed | szMinHeightKnown);
  EXPECT_TRUE(c & szVDeltasFixed);
  EXPECT_TRUE(doc.Find(u"#a")->SizeFlags & szHeightKnown);
}

// The table declares a width of 400 and a minimum of 300, and its MinWidth is the larger one.
TEST(BoxGeometry, SizeLimits) {
  TStyledDocument doc(u"<div id=p><div id=t>x</div><div id=m>y</div></div>",
                      u"#p {width: 500px} #t {display: table; width: 400px; min-width: 300px} "
                      u"#m {max-width: 50%; max-height: 80px; min-height: 5px}");
  Boxes(doc.RootNode());
  // The maximum of 50% is taken from this inner width, which gives 250.
  doc.Find(u"#p")->InnerWidth = 500;
  EXPECT_EQ(doc.Find(u"#t")->MinWidth(), 400);
  TStyledHTMLNode* m = doc.Find(u"#m");
  EXPECT_EQ(m->MaxWidth(), 250);
  EXPECT_EQ(m->MaxHeight(), 80);
  EXPECT_EQ(m->MinHeight(), 5);
  EXPECT_TRUE(m->RelativeHeight());  // no height
}

// With efVertical set, the horizontal and vertical margins change places: the declared left 4 and
// right 2 end up as top and bottom, and the 7 and 9 set by hand as top and bottom end up as left
// and right.
TEST(BoxGeometry, VerticalBoxesTurnTheirDeltas) {
  TStyledDocument doc(u"<div id=d>x</div>", u"#d {margin-right: 2px; margin-left: 4px}");
  TStyledHTMLNode* d = doc.Find(u"#d");
  // The flag must be set before CalcBoxDeltas, which reads it to decide whether to turn the
  // margins.
  d->Flags.Include(efVertical);
  d->MarginTop = 7;
  d->MarginBottom = 9;
  d->CalcBoxDeltas();
  EXPECT_FLOAT_EQ(d->MarginTop, 4);
  EXPECT_FLOAT_EQ(d->MarginBottom, 2);
  EXPECT_FLOAT_EQ(d->MarginLeft, 7);
  EXPECT_FLOAT_EQ(d->MarginRight, 9);
}

TEST(BoxGeometry, RectanglesAndDeltas) {
  TStyledDocument doc(u"<div id=d>x<span id=s>y</span></div>",
                      u"#d {direction: rtl; padding-left: 3px; padding-right: 5px; border: 2px solid; "
                      u"margin: 1px} #s {border: 2px solid; margin: 0 4px}");
  Boxes(doc.RootNode());
  TStyledHTMLNode* d = doc.Find(u"#d");
  // An outer box of 100 by 50 from which CalcRects derives the inner one. Its width loses 2 of
  // margin, 8 of padding and 4 of border, leaving 86.
  d->OuterRect = TRectF{0, 0, 100, 50};
  d->CalcRects();
  EXPECT_FLOAT_EQ(d->InnerWidth, 100 - 2 - 8 - 4);
  const TRectF inner = d->InnerRect();
  EXPECT_FLOAT_EQ(inner.Left, 1 + 2 + 5);  // right-to-left: the physical right padding
  EXPECT_FLOAT_EQ(d->RightDelta(), 3 + 1 + 2);
  EXPECT_FLOAT_EQ(d->LeftDelta(), 5 + 1 + 2);
  // The padding box starts after 1 of margin and 2 of border, at 3.
  const TRectF pad = d->PaddingRect();
  EXPECT_FLOAT_EQ(pad.Left, 3);
  EXPECT_FLOAT_EQ(pad.Bottom, 48);  // vertical margins are layout's, with collapsing
  d->OffsetRects(10, 20);
  EXPECT_FLOAT_EQ(d->OuterRect.Left, 10);
  EXPECT_FLOAT_EQ(d->CalcHeight(), 50);
  // The page position is that of the content: the outer left edge, now 10, plus the left delta of
  // 8.
  EXPECT_EQ(d->PageX(), 18);
  Integer x = 10;
  // In a right-to-left node the step is subtracted, 10 - 3 = 7.
  d->RTLInc(x, 3);
  EXPECT_EQ(x, 7);
  TStyledHTMLNode* s = doc.Find(u"#s");
  EXPECT_FLOAT_EQ(s->OuterDeltaY(), 0);  // inline: nothing vertical
  // Both sides count: twice 2 of border and twice 4 of margin.
  EXPECT_FLOAT_EQ(s->OuterDeltaX(), 12);
}

// Lets a test choose the first and last line that the node reports.
class TLinedNode : public TStyledHTMLNode {
  HT_DECLARE_CLASS(TLinedNode, TStyledHTMLNode)

 public:
  Integer First = 0, Last = 0;
  Integer StartLine() override { return First; }
  Integer EndLine() override { return Last; }
};
HT_DEFINE_CLASS(TLinedNode)

TEST(BoxGeometry, SameLineComparesLineRanges) {
  auto parent = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), u"p");
  auto* a = static_cast<TLinedNode*>(parent->AddChild(TLinedNode::ClassRef()));
  auto* b = static_cast<TLinedNode*>(parent->AddChild(TLinedNode::ClassRef()));
  // SameLine also looks at the containers, so both nodes get the same one and the line ranges
  // alone decide the rows below.
  a->Container = b->Container = AsStyledNode(parent.get());
  struct Case {
    Integer a1, a2, b1, b2;
    bool same;
  };
  const Case cases[] = {{3, 4, 4, 6, true}, {3, 3, 4, 5, false}, {5, 9, 1, 5, true}, {0, 0, 0, 0, true}};
  for (const Case& k : cases) {
    a->First = k.a1;
    a->Last = k.a2;
    b->First = k.b1;
    b->Last = k.b2;
    EXPECT_EQ(a->SameLine(b), k.same) << k.a1 << "-" << k.a2 << " " << k.b1 << "-" << k.b2;
  }
  // Both nodes still hold the range 0-0, which matched a moment ago, so the refusal comes from the
  // containers alone.
  b->Container = b;
  EXPECT_FALSE(a->SameLine(b));
}

// Columns that fit are counted with one gap added to the width: (500 + 20) / (100 + 20) is 4.33,
// so 4. A width and gap that add up to zero, either 0 and 0 or 100 and -100, give 1, and so does a
// 50px box too narrow for one 100px column.
TEST(BoxGeometry, ColumnCountNeverDividesByZero) {
  struct Case {
    const char16_t* css;
    Single inner;
    Integer count;
  };
  const Case cases[] = {
      {u"column-width: 100px; column-gap: 20px", 500, 4},
      {u"column-count: 3", 500, 3},
      {u"column-width: 0; column-gap: 0", 500, 1},
      {u"column-width: 100px; column-gap: -100px", 500, 1},
      {u"column-width: 100px", 50, 1},
      {u"", 500, 1},
  };
  for (const Case& k : cases) {
    TStyledDocument doc(u"<div id=d>x</div>", String(u"#d {") + k.css + u"}");
    TStyledHTMLNode* d = doc.Find(u"#d");
    d->InnerWidth = k.inner;
    d->BaseStyle()->IntFontSize = 16;
    EXPECT_EQ(d->ColumnCount(), k.count) << Utf16ToUtf8(k.css);
  }
}

// The two kinds of container are separate: the transformed #b holds absolute boxes without being a
// block container, and #h with hidden overflow is the reverse. That is why the span's
// BlockContainer passes over both #b and #a and ends at the root, while its PositionedAncestor is
// #a.
TEST(BoxGeometry, ClassificationAndContainers) {
  TStyledDocument doc(
      u"<div id=a><div id=b><span id=s>x</span></div><div id=f>y</div><div id=h>z</div></div>",
      u"#a {position: relative} #f {position: fixed} #h {overflow: hidden} #b {transform: rotate(1deg)}");
  TStyledHTMLNode* a = doc.Find(u"#a");
  TStyledHTMLNode* b = doc.Find(u"#b");
  TStyledHTMLNode* s = doc.Find(u"#s");
  TStyledHTMLNode* f = doc.Find(u"#f");
  TStyledHTMLNode* h = doc.Find(u"#h");
  EXPECT_TRUE(b->IsBlock());
  EXPECT_FALSE(s->IsBlock());
  EXPECT_TRUE(f->OutofFlow());
  EXPECT_TRUE(s->InFlow());
  EXPECT_TRUE(h->IsBlockContainer());
  EXPECT_FALSE(b->IsBlockContainer());
  EXPECT_TRUE(doc.RootNode()->IsBlockContainer());
  EXPECT_TRUE(b->IsAbsoluteContainer());  // transformed
  EXPECT_TRUE(a->IsAbsoluteContainer());
  EXPECT_FALSE(h->IsAbsoluteContainer());
  EXPECT_TRUE(f->InFixedContainer());
  EXPECT_FALSE(s->InFixedContainer());
  EXPECT_EQ(s->NearestBlockParent(), b);
  EXPECT_EQ(s->PositionedAncestor(), a);
  EXPECT_EQ(s->BlockContainer(), doc.RootNode());
  EXPECT_EQ(a->FirstNonEmptyChild(), b);
  EXPECT_EQ(a->LastNonEmptyChild(), h);
  EXPECT_TRUE(b->MarginCollapsible(0));
  EXPECT_FALSE(f->MarginCollapsible(0));
  EXPECT_TRUE(b->MarginNotAuto(3));
}

// The float #c has no width, and its request to grow is passed up through the containers. It marks
// #b and goes no further.
TEST(BoxGeometry, GrowToContainerStopsAtAFixedWidth) {
  TStyledDocument doc(u"<div id=a><div id=b><div id=c>x</div></div></div>", u"#a {width: 100px} #c {float: left}");
  Boxes(doc.RootNode());
  TStyledHTMLNode* a = doc.Find(u"#a");
  TStyledHTMLNode* b = doc.Find(u"#b");
  TStyledHTMLNode* c = doc.Find(u"#c");
  // Boxes may have left the bit set, so it is cleared on the two upper nodes first; otherwise the
  // last check could not tell an old mark from a new one.
  a->SizeFlags &= ~szGrowToContainer;
  doc.RootNode()->SizeFlags &= ~szGrowToContainer;
  c->GrowtoContainer();
  EXPECT_TRUE(c->SizeFlags & szGrowToContainer);
  EXPECT_TRUE(b->SizeFlags & szGrowToContainer);  // b's width is fixed by a's: the walk stops at b
  EXPECT_FALSE(a->SizeFlags & szGrowToContainer);
}

}  // namespace
}  // namespace ht
