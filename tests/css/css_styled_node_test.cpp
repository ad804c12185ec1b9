#include "css/css_styled_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

// A style class of its own, as SVG elements have: it takes the SVG properties the base leaves alone.
class TShapeStyle : public TBaseElementStyle {
  HT_DECLARE_CLASS(TShapeStyle, TBaseElementStyle)

 public:
  Cardinal Fill = 0;
  void ApplyValue(TCSSValue& V, TCSSTokenSequence& Seq) override {
    if (V.PropID() == cspFill)
      Seq.ReadColor(Fill);
    else
      TBaseElementStyle::ApplyValue(V, Seq);
  }
};
HT_DEFINE_CLASS(TShapeStyle)

class TShapeNode : public TStyledHTMLNode {
  HT_DECLARE_CLASS(TShapeNode, TStyledHTMLNode)

 public:
  const TBaseElementStyleMeta* ElementStyleClass() override { return TShapeStyle::ClassRef(); }
};
HT_DEFINE_CLASS(TShapeNode)

TStyledHTMLNode* NewNode(std::unique_ptr<THtmlNode>& Owner, const char16_t* Tag) {
  Owner = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), Tag);
  return AsStyledNode(Owner.get());
}

Cardinal Color(TBaseElementStyle& S) {
  Cardinal c = 0;
  S.GetColorProp(cspColor, c, true, false);
  return c;
}

// Reads every declaration the style holds, so that a freed one shows up under AddressSanitizer.
size_t TouchDeclarations(const TBaseElementStyle& S) {
  size_t n = 0;
  for (PCSSValue v : S.FProps) n += v->Name.size() + v->Tokens.size() + (v->PropRec ? 1 : 0);
  return n;
}

TEST(StyledNode, ASubclassGetsTheStyleClassItAsksFor) {
  // The SVG layer registers its properties; their declarations dispatch to the style's ApplyValue.
  RegisterCSSProperty(u"fill", cspFill, cptColor, true, 0, 0, false);
  auto root = THtmlNode::CreateTagged(TShapeNode::ClassRef(), u"");
  root->Parse(u"<svg><rect style='fill: #00ff00; color: red'></rect></svg>");
  THtNode* rect = root->FindNode(u"rect");
  ASSERT_NE(rect, nullptr);
  auto* shape = AsStyledNode(rect);
  ASSERT_NE(shape, nullptr);
  ASSERT_TRUE(Is<TShapeStyle>(shape->BaseStyle()));
  EXPECT_EQ(shape->BaseStyle()->Element(), shape);
  TStylePass pass;
  pass.StyleTree(AsStyledNode(root.get()));
  EXPECT_EQ(static_cast<TShapeStyle*>(shape->BaseStyle())->Fill, 0xFF00FF00u);
  EXPECT_EQ(Color(*shape->BaseStyle()), 0xFFFF0000u);
  // The base node makes the base style.
  std::unique_ptr<THtmlNode> plain;
  EXPECT_EQ(NewNode(plain, u"p")->BaseStyle()->ClassType(), TBaseElementStyle::ClassRef());
}

TEST(StyledNode, AddCSSBuildsTheInlineSheetAndRewritesTheStyleAttribute) {
  TStyledDocument doc(u"<p style='color: red; width: 10px'>x</p>");
  TStyledHTMLNode* p = doc.Find(u"p");
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFFFF0000u);
  p->AddCSS(u"color: blue; height: 5px", true);
  // The style starts again from nothing at the next pass.
  EXPECT_TRUE(p->BaseStyle()->FProps.empty());
  EXPECT_FALSE(p->Flags.Contains(efStyleCalculated));
  EXPECT_EQ(p->SelfStyle(), u"color:blue;width:10px;height:5px;");
  doc.Restyle();
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFF0000FFu);
  EXPECT_FLOAT_EQ(p->BaseStyle()->Height().ToPixels(), 5);

  p->ClearCSS(u"color", true);
  EXPECT_EQ(p->SelfStyle(), u"width:10px;height:5px;");
  doc.Restyle();
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFF000000u);
  p->ClearCSS(u"color", true);  // not declared: nothing changes
  EXPECT_EQ(p->SelfStyle(), u"width:10px;height:5px;");
}

TEST(StyledNode, VirtualStyleReplacesItsOwnDeclarationsAndStaysOutOfTheMarkup) {
  TStyledDocument doc(u"<p>x</p>");
  TStyledHTMLNode* p = doc.Find(u"p");
  p->AddVirtualCSS(u"color: red");
  p->AddVirtualCSS(u"color: red");
  EXPECT_EQ(p->VirtualSelfStyle(), u"color: red;");  // declared once
  p->AddVirtualCSS2(u"color", u"");  // a blank value removes nothing
  EXPECT_EQ(p->VirtualSelfStyle(), u"color: red;");
  p->AddVirtualCSS2(u"color", u"green");
  p->AddVirtualCSS2(u"margin-left", u"4px");
  EXPECT_EQ(p->VirtualSelfStyle(), u"color:green;margin-left:4px;");
  doc.Restyle();
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFF008000u);
  EXPECT_EQ(p->OuterHTML(), u"<p>x</p>");
  // With an inline sheet in place, the virtual style reaches it at once.
  p->AddVirtualCSS(u"color: blue");
  doc.Restyle();
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFF0000FFu);
  p->CSS(u"opacity: 0.5");
  EXPECT_EQ(p->VirtualSelfStyle(), u"margin-left:4px;color:blue;opacity: 0.5;");
}

TEST(StyledNode, AStyleAttributeChangeRebuildsTheInlineSheet) {
  TStyledDocument doc(u"<p style='color: red'>x</p>");
  TStyledHTMLNode* p = doc.Find(u"p");
  ASSERT_TRUE(p->Flags.Contains(efSelfStyleProcessed));
  p->SetAttribute(u"style", u"color: #00ff00");
  EXPECT_FALSE(p->Flags.Contains(efSelfStyleProcessed));
  doc.Restyle();
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFF00FF00u);
}

TEST(StyledNode, ASharedInlineSheetIsCopiedBeforeAChangeAndNeverFreedByANode) {
  TCSSStyleSheet shared;
  shared.ParseValues(u"color: red", static_cast<Integer>(CSSInlineWeight));
  shared.RefCounter = 2;
  std::unique_ptr<THtmlNode> owner;
  TStyledHTMLNode* p = NewNode(owner, u"p");
  p->SetAttr(u"style", u"color: red");
  p->SelfStyleSheet = &shared;
  p->Flags.Include(efSelfStyleProcessed);
  p->AddCSS(u"width: 3px", false);
  EXPECT_NE(p->SelfStyleSheet, &shared);
  EXPECT_EQ(shared.RefCounter.load(), 1);
  EXPECT_EQ(p->SelfStyleSheet->RefCounter.load(), 0);
  EXPECT_EQ(p->SelfStyleSheet->AsInlineString(), u"color:red;width:3px;");
  EXPECT_EQ(shared.AsInlineString(), u"color:red;");

  // Dropping a shared sheet lets go of it; the node frees only a private one.
  p->FreeSelfStyleSheet();
  p->SelfStyleSheet = &shared;
  p->FreeSelfStyleSheet();
  EXPECT_EQ(p->SelfStyleSheet, nullptr);
  EXPECT_EQ(shared.RefCounter.load(), 0);
  shared.RefCounter = 1;
  p->SelfStyleSheet = &shared;
  owner.reset();  // the destructor drops it the same way
  EXPECT_EQ(shared.RefCounter.load(), 0);
}

TEST(StyledNode, TheStyleNeverHoldsDeclarationsOfAnInlineSheetThatWent) {
  TStyledDocument doc(u"<div><p style='color: red; margin: 1px 2px; font: bold 12px Arial'>x</p></div>");
  TStyledHTMLNode* p = doc.Find(u"p");
  auto touch = [&] { return TouchDeclarations(*p->BaseStyle()) + Color(*p->BaseStyle()); };
  ASSERT_FALSE(p->BaseStyle()->FProps.empty());
  // Editing the rule in place keeps the old declarations alive until the rule goes.
  p->SelfStyleSheet->RemoveProperty(u"color");
  p->SelfStyleSheet->Section(0)->Compile();
  touch();
  doc.Restyle();
  // Replacing, freeing and rebuilding the sheet drops the style's declarations first.
  p->AddCSS(u"color: blue", false);
  touch();
  doc.Restyle();
  p->FreeSelfStyleSheet();
  touch();
  doc.Restyle();
  p->SetAttribute(u"style", u"color: green");
  doc.Restyle();
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFF008000u);
  p->SetOuterHTML(u"<p style='color: #0000ff'>y</p>");
  touch();
  doc.Restyle();
  EXPECT_EQ(Color(*p->BaseStyle()), 0xFF0000FFu);
  // As if a cache shared the sheet: the node takes a copy, and the cache frees the sheet when it wants.
  std::unique_ptr<TCSSStyleSheet> cached(p->SelfStyleSheet);
  cached->RefCounter = 1;
  p->UniqueSelfStyle();
  touch();
  EXPECT_NE(p->SelfStyleSheet, cached.get());
  EXPECT_GT(p->BaseStyle()->FLastProps.size(), 0u);  // the values were saved for change detection first
}

// Taking a rule out of the document's sheet (an editor removing a class rule) leaves the styles that hold its
// declarations readable until the next style pass, as editing a rule in place does.
TEST(StyledNode, TheStyleNeverHoldsDeclarationsOfADocumentRuleThatWent) {
  TStyledDocument doc(u"<p class=a>x</p>", u".a{color:red; width:10px; margin: 1px 2px}");
  TStyledHTMLNode* p = doc.Find(u"p");
  ASSERT_FALSE(p->BaseStyle()->FProps.empty());
  doc.Sheet.ClearSection(u".a");
  EXPECT_EQ(doc.Sheet.SectionCount(), 0);
  TouchDeclarations(*p->BaseStyle());
  EXPECT_EQ(p->BaseStyle()->Width().ToPixels(), 10);
  doc.Restyle();
  EXPECT_EQ(p->BaseStyle()->Width().GetAuto(), true);
}

TEST(StyledNode, SetFlagWalksUpDownAndStops) {
  TStyledDocument doc(u"<div id=a><p id=b><span id=c>x</span></p><p id=d>y</p></div>");
  TStyledHTMLNode* a = doc.Find(u"#a");
  TStyledHTMLNode* b = doc.Find(u"#b");
  TStyledHTMLNode* c = doc.Find(u"#c");
  TStyledHTMLNode* d = doc.Find(u"#d");
  std::unique_ptr<THtmlNode> beforeOwner;
  TStyledHTMLNode* before = NewNode(beforeOwner, u"before");
  b->Before = before;

  c->SetFlag(efDrawn, true, true, false);
  EXPECT_TRUE(c->Flags.Contains(efDrawn));
  EXPECT_TRUE(b->Flags.Contains(efDrawn));
  EXPECT_TRUE(a->Flags.Contains(efDrawn));
  EXPECT_TRUE(doc.RootNode()->Flags.Contains(efDrawn));
  EXPECT_FALSE(d->Flags.Contains(efDrawn));

  a->SetFlag(efChecked, true, false, true);
  for (TStyledHTMLNode* n : {a, b, c, d, before}) EXPECT_TRUE(n->Flags.Contains(efChecked));
  EXPECT_FALSE(doc.RootNode()->Flags.Contains(efChecked));
  b->SetFlag(efChecked, false, false, true, b);  // the stop node is changed and not passed
  EXPECT_FALSE(b->Flags.Contains(efChecked));
  EXPECT_TRUE(c->Flags.Contains(efChecked));

  // A subtree marked completely drawn counts as marked: its children are not visited.
  b->Flags.Include(efCompletelyDrawn);
  b->SetFlag(efCompletelyDrawn, true, false, true);
  EXPECT_FALSE(c->Flags.Contains(efCompletelyDrawn));
  a->SetFlag(efCompletelyDrawn, true, false, true);
  EXPECT_TRUE(d->Flags.Contains(efCompletelyDrawn));
  EXPECT_FALSE(c->Flags.Contains(efCompletelyDrawn));
  b->Before = nullptr;
}

TEST(StyledNode, ContainersAndTheRemRoot) {
  TStyledDocument doc(u"<html><body><p><b><i>x</i></b><span style='float: left'><em>y</em></span></p></body></html>");
  TStyledHTMLNode* p = doc.Find(u"p");
  EXPECT_EQ(doc.Find(u"i")->Container, p);  // inline ancestors are passed
  EXPECT_EQ(doc.Find(u"em")->Container, doc.Find(u"span"));  // a float contains
  EXPECT_EQ(doc.RootNode()->Container, doc.RootNode());
  EXPECT_EQ(doc.Find(u"i")->HtmlRoot(), doc.Find(u"html"));
  EXPECT_EQ(doc.Find(u"html")->HtmlRoot(), doc.RootNode());
}

TEST(StyledNode, BackgroundColorComesFromTheNearestInlineOrFirstBlockAncestor) {
  TStyledDocument doc(u"<div style='background-color: #123456'><p><span><b>x</b></span></p></div>"
                      u"<div style='background: #abcdef'><span><i>y</i></span></div>");
  EXPECT_EQ(doc.Find(u"b")->BackgroundColor(), 0u);  // the walk stops at the p
  EXPECT_EQ(doc.Find(u"i")->BackgroundColor(), 0xFFABCDEFu);
  EXPECT_EQ(doc.Find(u"div")->BackgroundColor(), 0xFF123456u);
}

TEST(StyledNode, RectanglesFromTheBoxDeltas) {
  TStyledDocument doc(u"<div style='margin: 1px; padding: 2px 3px 4px 5px; border: 1px solid; direction: rtl'>x</div>");
  TStyledHTMLNode* d = doc.Find(u"div");
  d->OuterRect = {0, 0, 100, 50};
  d->MarginLeft = d->MarginRight = d->MarginTop = d->MarginBottom = 1;
  d->BorderLeft = d->BorderRight = d->BorderTop = d->BorderBottom = 1;
  d->PaddingTop = 2;
  d->PaddingBottom = 4;
  // Physical paddings: right 3, left 5; under rtl the accessors swap them.
  struct TPaddings : TStyledHTMLNode {
    static void Set(TStyledHTMLNode* N, Single L, Single R) {
      N->*(&TPaddings::FPaddingLeft) = L;
      N->*(&TPaddings::FPaddingRight) = R;
    }
  };
  TPaddings::Set(d, 5, 3);
  EXPECT_FLOAT_EQ(d->PaddingLeft(), 3);
  EXPECT_FLOAT_EQ(d->PaddingRight(), 5);
  d->CalcRects();
  EXPECT_FLOAT_EQ(d->InnerWidth, 100 - 2 - 8 - 2);
  EXPECT_FLOAT_EQ(d->InnerHeight, 50 - 2 - 6 - 2);
  const TRectF inner = d->InnerRect();
  EXPECT_FLOAT_EQ(inner.Left, 1 + 1 + 3);
  EXPECT_FLOAT_EQ(inner.Right, 100 - 1 - 5 - 1);
  const TRectF border = d->Rects(0);
  EXPECT_FLOAT_EQ(border.Left, 1);
  EXPECT_FLOAT_EQ(border.Bottom, 49);
  EXPECT_EQ(&d->FloatMap(), &d->FloatMap());
  EXPECT_EQ(d->FloatMap().Owner, d);
}

}  // namespace
}  // namespace ht
