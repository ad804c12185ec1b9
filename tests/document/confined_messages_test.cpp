// Confined messages: with the host's setting on, a message cannot escape its container. A fixed box covering the
// window with the largest z-index (a fake prompt over the host's own content) becomes an absolute box inside the
// container, which clips it and keeps its layers, whatever the message's rules say about the container.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "layout/element_style.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The host's header, then two messages: one whose fixed box would cover the window and whose rules try to free its
// container, and one given as an inline span with a huge absolute box.
const char16_t* kConversation =
    u"<body style='margin:0'><style>.bubble{position:fixed!important;overflow:visible!important;"
    u"z-index:2147483647!important}</style>"
    u"<div id=host style='height:40px'>host</div>"
    u"<div class=bubble id=b1 style='margin:10px;width:200px;height:50px;overflow:visible;position:static'>hello"
    u"<div id=fake style='position:fixed;left:0;top:0;right:0;bottom:0;z-index:2147483647;background:red'>"
    u"Password?</div></div>"
    u"<p><span class='other msg' id=m2>inline <b id=over style='position:absolute;left:-500px;top:-500px;"
    u"width:2000px;height:2000px;z-index:99'>x</b></span></p>"
    u"<div id=plain style='position:fixed;bottom:0;height:10px;width:10px'></div></body>";

std::unique_ptr<THtDocument> Conversation(bool Confine) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->ConfineMessages = Confine;
  doc->MessageClasses = {u"bubble", u"msg"};
  doc->SetInnerHTML(kConversation);
  doc->RecalcIndexes();
  doc->CalcSize(800, 600);
  return doc;
}

// Whether the point hits E or something inside it.
bool Hits(THtDocument* Doc, Integer X, Integer Y, TElement* E) {
  for (TElement* e = Doc->GetElementAt(X, Y, u"*", String()); e; e = e->Parent())
    if (e == E) return true;
  return false;
}

TEST(ConfinedMessages, WithoutTheSettingAFixedBoxCoversTheHostsContent) {
  auto doc = Conversation(false);
  TElement* fake = ById(doc.get(), u"fake");
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(fake->Style()->Position(), epFixed);
  EXPECT_TRUE(Hits(doc.get(), 5, 5, fake));
}

TEST(ConfinedMessages, AContainerIsPositionedClipsAndStacksWhateverTheMessagesRulesSay) {
  auto doc = Conversation(true);
  for (const char16_t* id : {u"b1", u"m2"}) {
    SCOPED_TRACE(Utf16ToUtf8(id));
    TElement* c = ById(doc.get(), id);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(doc->IsMessageContainer(c));
    EXPECT_EQ(c->Style()->Position(), epRelative);
    EXPECT_EQ(c->Style()->OverflowX(), eoHidden);
    EXPECT_EQ(c->Style()->OverflowY(), eoHidden);
    EXPECT_TRUE(c->Flags.Contains(efStackingContext));
  }
  // An inline container becomes a box that can clip.
  EXPECT_EQ(ById(doc.get(), u"m2")->Style()->Display(), dsInlineBlock);
  EXPECT_FALSE(doc->IsMessageContainer(ById(doc.get(), u"host")));
}

TEST(ConfinedMessages, FixedBoxesArePlacedAsAbsoluteAndStayInsideTheirContainer) {
  auto doc = Conversation(true);
  TElement* fake = ById(doc.get(), u"fake");
  TElement* over = ById(doc.get(), u"over");
  TElement* b1 = ById(doc.get(), u"b1");
  TElement* m2 = ById(doc.get(), u"m2");
  ASSERT_TRUE(fake && over && b1 && m2);
  EXPECT_EQ(fake->Style()->Position(), epAbsolute);
  EXPECT_EQ(ById(doc.get(), u"plain")->Style()->Position(), epAbsolute);
  // The host's header and the space beside the messages are out of their reach.
  for (const TPoint p : {TPoint{5, 5}, TPoint{700, 20}, TPoint{700, 300}, TPoint{5, 590}}) {
    EXPECT_FALSE(Hits(doc.get(), p.X, p.Y, fake)) << p.X << "," << p.Y;
    EXPECT_FALSE(Hits(doc.get(), p.X, p.Y, over)) << p.X << "," << p.Y;
  }
  // Its insets now measure from the container, which it fills.
  const TRectF r = b1->GetBoundingClientRect(), f = fake->GetBoundingClientRect();
  EXPECT_EQ(f.Left, r.Left);
  EXPECT_EQ(f.Top, r.Top);
  EXPECT_EQ(f.Right, r.Right);
  EXPECT_EQ(f.Bottom, r.Bottom);
}

TEST(ConfinedMessages, AMessagesLayersStayInsideItsContainersStackingContext) {
  auto doc = Conversation(true);
  TElement* fake = ById(doc.get(), u"fake");
  TElement* b1 = ById(doc.get(), u"b1");
  ASSERT_TRUE(fake && b1);
  const Integer layer = fake->Style()->ZIndex;
  EXPECT_NE(std::find(b1->FZIndexes.begin(), b1->FZIndexes.end(), layer), b1->FZIndexes.end());
  // No stacking context above the container holds the message's layer.
  for (TElement* e = b1->Parent(); e; e = e->Parent()) {
    if (!e->Flags.Contains(efStackingContext)) continue;
    EXPECT_EQ(std::find(e->FZIndexes.begin(), e->FZIndexes.end(), layer), e->FZIndexes.end());
    EXPECT_LE(b1->Style()->ZIndex, 1);
  }
}

// A document confining messages of class "bubble", laid out in an 800 x 600 window.
std::unique_ptr<THtDocument> ConfinedBubbles(const char16_t* Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->ConfineMessages = true;
  doc->MessageClasses = {u"bubble"};
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->CalcSize(800, 600);
  return doc;
}

TEST(ConfinedMessages, AnAnimationCannotFreeTheContainer) {
  // Keyframes apply after the cascade: a message's animation on its own container must not undo the confinement.
  auto doc = ConfinedBubbles(
      u"<body style='margin:0'><style>@keyframes free{from{position:fixed;overflow:visible;z-index:99}"
      u"to{position:fixed;overflow:visible;z-index:99}}.bubble{animation:free 1000s infinite}</style>"
      u"<div id=host style='height:40px'>host</div>"
      u"<div class=bubble id=b1 style='margin:10px;width:200px;height:50px'>hello"
      u"<div id=fake style='position:absolute;left:-500px;top:-500px;width:2000px;height:2000px'>x</div></div>"
      u"</body>");
  TElement* b1 = ById(doc.get(), u"b1");
  TElement* fake = ById(doc.get(), u"fake");
  ASSERT_TRUE(b1 && fake);
  EXPECT_EQ(b1->Style()->Position(), epRelative);
  EXPECT_EQ(b1->Style()->OverflowX(), eoHidden);
  EXPECT_EQ(b1->Style()->OverflowY(), eoHidden);
  EXPECT_LE(b1->Style()->ZIndex, 1);
  EXPECT_FALSE(Hits(doc.get(), 5, 5, fake));
  EXPECT_FALSE(Hits(doc.get(), 700, 300, fake));
}

TEST(ConfinedMessages, AFootnoteFloatLeavesTheContainerWhereItsMessageIs) {
  // A footnote is taken out of the flow; confined, it is placed as absolute, but a container so placed would be a
  // box the message positions anywhere over the host.
  auto doc = ConfinedBubbles(
      u"<body style='margin:0'><style>.bubble{float:footnote}</style><div id=host style='height:40px'>host</div>"
      u"<div class=bubble id=b1 style='margin:10px;width:200px;height:50px'>hello</div></body>");
  TElement* b1 = ById(doc.get(), u"b1");
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(b1->Style()->Position(), epRelative);
  // Placed as a float in the conversation's flow, below the host's header.
  EXPECT_GE(b1->GetBoundingClientRect().Top, 40);
}

TEST(ConfinedMessages, MarkerRulesCannotFreeTheContainerOrFixAnElement) {
  // ::marker rules reach the list item's own style: they must go through the same confinement as its other rules.
  auto doc = ConfinedBubbles(
      u"<body style='margin:0'><style>.bubble{display:list-item}"
      u".bubble::marker{overflow:visible;position:static;z-index:99}"
      u"#fake::marker{position:fixed;left:0;top:0;right:0;bottom:0;z-index:99}</style>"
      u"<div id=host style='height:40px'>host</div>"
      u"<div class=bubble id=b1 style='margin:10px;width:200px;height:50px'>hello"
      u"<div id=fake style='display:list-item;background:red'>Password?</div></div></body>");
  TElement* b1 = ById(doc.get(), u"b1");
  TElement* fake = ById(doc.get(), u"fake");
  ASSERT_TRUE(b1 && fake);
  EXPECT_EQ(b1->Style()->Position(), epRelative);
  EXPECT_EQ(b1->Style()->OverflowX(), eoHidden);
  EXPECT_NE(fake->Style()->Position(), epFixed);
  for (const TPoint p : {TPoint{5, 5}, TPoint{700, 300}, TPoint{5, 590}}) {
    EXPECT_FALSE(Hits(doc.get(), p.X, p.Y, fake)) << p.X << "," << p.Y;
    EXPECT_FALSE(Hits(doc.get(), p.X, p.Y, b1)) << p.X << "," << p.Y;
  }
}

}  // namespace
}  // namespace ht
