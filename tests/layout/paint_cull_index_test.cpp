// The paint walk's cull index of long flows against the plain walk: a frame painted with the index logs exactly what
// the walk over every block logs, also after changes between frames that restyle without laying out again.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../bench/chat_layout_input.h"
#include "css/css_computed_style.h"
#include "layout/element_style.h"
#include "layout/incremental_passes.h"
#include "paint_test_helpers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

const char16_t* const kBase =
    u"body { margin: 0 } .b { height: 30px; overflow: hidden; background: #eee }"
    u" .h:hover { box-shadow: 0 -900px 10px #f00 }";

// A flow of 100 clipping balloons; balloon 40 lies far below the 600-pixel view at scroll 0.
String Balloons() {
  String html;
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    const String id(n.begin(), n.end());
    html += u"<div class=\"b h\" id=b" + id + u">balloon " + id +
            u"<span style=\"position:relative;top:-1100px\">up</span></div>";
  }
  return html;
}

std::vector<std::string> Frame(TPaintedDocument& D, Boolean Plain) {
  D.Doc->BeforeElementDraw = Plain ? TElementNotifyEvent([](TElement*) {}) : TElementNotifyEvent();
  D.Log->Clear();
  D.Doc->Draw(D.Doc->FRootFlow.get(), THtDrawInfo{});
  return D.Lines();
}

// Changes the host makes between two frames and settles with a style pass alone (no new layout), as a frame does
// for a hover or a style attribute set by a script.
TEST(PaintCullIndex, AStyleChangeWithoutRelayoutPaintsWhatThePlainWalkPaints) {
  struct TCase {
    const char* Name;
    void (*Change)(TElement*);
  };
  const TCase cases[] = {
      {"a shadow reaching into view",
       [](TElement* E) { E->SetAttribute(u"style", u"box-shadow: 0 -900px 10px #f00"); }},
      {"a hover shadow reaching into view", [](TElement* E) { E->SetPseudoClass(pcHover, true, false); }},
      {"the clip lifted from a box with content in view",
       [](TElement* E) { E->SetAttribute(u"style", u"overflow: visible"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPaintedDocument d(Balloons(), kBase);
    const std::vector<std::string> before = Frame(d, false);
    TElement* body = d.Doc->BodyElement;
    ASSERT_TRUE(body && body->SelfFlow && body->SelfFlow->PaintIndex);
    c.Change(d.Get(u"b40"));
    d.Doc->Changed = true;
    (void)d.Doc->CalcStyle(d.Doc->Styles.get());
    const std::vector<std::string> plain = Frame(d, true);
    EXPECT_NE(plain, before);  // the change does show
    EXPECT_EQ(Frame(d, false), plain);
    // Frames with nothing restyled in between keep the index they made.
    const auto* index = body->SelfFlow->PaintIndex.get();
    (void)Frame(d, false);
    EXPECT_EQ(body->SelfFlow->PaintIndex.get(), index);
  }
}


// Tree changes between two frames with no layout in between: the index never walks a block that went, and paints
// what the plain walk paints.
TEST(PaintCullIndex, ATreeChangeWithoutRelayoutPaintsWhatThePlainWalkPaints) {
  struct TCase {
    const char* Name;
    void (*Change)(TPaintedDocument&);
  };
  const TCase cases[] = {
      {"a balloon in view deleted", [](TPaintedDocument& D) { D.Doc->BodyElement->DeleteChild(D.Get(u"b3")); }},
      {"a balloon out of view deleted", [](TPaintedDocument& D) { D.Doc->BodyElement->DeleteChild(D.Get(u"b70")); }},
      {"a balloon's content replaced", [](TPaintedDocument& D) { D.Get(u"b2")->SetInnerHTML(u"<b>new</b>"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPaintedDocument d(Balloons(), kBase);
    (void)Frame(d, false);
    c.Change(d);
    const std::vector<std::string> plain = Frame(d, true);
    EXPECT_EQ(Frame(d, false), plain);
  }
}



// A long flow inside a transformed, offset or floated box, with balloons out of vertical order: the indexed frame
// logs what the plain walk logs at scroll positions across the flow.
TEST(PaintCullIndex, ALongFlowInATransformedBoxPaintsWhatThePlainWalkPaints) {
  struct TCase {
    const char16_t* Wrapper;
    Boolean Painted;  // whether the wrapper's flow is reached at all (and so has an index)
  };
  const TCase cases[] = {
      {u"transform:scale(0.5)", true},           {u"transform:scale(3)", true},
      {u"transform:translateY(-900px)", true},   {u"transform:rotate(10deg)", true},
      {u"transform:scaleY(-1)", true},           {u"position:relative;top:-1500px", true},
      {u"float:left;width:300px", true},         {u"position:absolute;top:200px;z-index:2", true},
      {u"transform:scale(0.000001)", true},      {u"margin-top:-100000000px", true},
      {u"transform:translateY(1e30px)", false},
  };
  for (const TCase& c : cases) {
    const char16_t* w = c.Wrapper;
    SCOPED_TRACE(Utf16ToUtf8(w));
    String html = u"<div id=w style=\"" + String(w) + u"\">";
    for (int i = 0; i < 120; ++i) {
      const std::string n = std::to_string(i);
      const String id(n.begin(), n.end());
      // Every seventh balloon pulled far up by a negative margin, every eleventh with a wide shadow.
      String style = i % 7 == 3 ? u"margin-top:-400px" : u"";
      if (i % 11 == 5) style += u";box-shadow:0 0 30px 0 #000";
      html += u"<div class=b style=\"" + style + u"\">balloon " + id + u"</div>";
    }
    html += u"</div>";
    TPaintedDocument d(html, kBase);
    const auto frame = [&](Single ScrollY, Boolean Plain) {
      d.Doc->BeforeElementDraw = Plain ? TElementNotifyEvent([](TElement*) {}) : TElementNotifyEvent();
      d.Log->Clear();
      THtDrawInfo di{};
      di.CY = -ScrollY;
      d.Doc->Draw(d.Doc->FRootFlow.get(), di);
      return d.Lines();
    };
    for (const Single y : {Single(0), Single(333), Single(1500), Single(2990), Single(-700)}) {
      SCOPED_TRACE(y);
      EXPECT_EQ(frame(y, false), frame(y, true));
    }
    TElement* wrapper = d.Get(u"w");
    ASSERT_TRUE(wrapper && wrapper->SelfFlow);
    EXPECT_EQ(wrapper->SelfFlow->PaintIndex != nullptr, c.Painted);
  }
}


// A chat whose body keeps its lines from pass to pass, and whose balloons (blocks that clip nothing) the index culls
// by their boxes and content: after each edit and pass, frames across the chat log what the plain walk logs and what
// a document laid out from scratch with the same markup logs.
TEST(PaintCullIndex, AChatKeptFromPassToPassPaintsWhatThePlainWalkAndAFreshDocumentPaint) {
  const String css = String(htbench::ChatLayoutCss()) + u"body{margin:0}.hot{box-shadow:0 -300px 0 9px #f00}";
  const auto chat = [](int From, int To, int Hot) {
    String h;
    for (int i = From; i < To; ++i) {
      String b = htbench::ChatBalloon(i);
      if (i == Hot) b.replace(b.find(u"class=\"balloon\""), 15, u"class=\"balloon hot\"");
      // A message squeezed to 2 pixels: its balloon hangs out below its box.
      if (i == 40) b.replace(b.find(u"\"><div class=\"balloon"), 1, u"\" style=\"height:2px\"");
      h += b;
    }
    return h;
  };
  // Balloon I with its bold word positioned in a layer of its own.
  const auto raised = [](int I) {
    String b = htbench::ChatBalloon(I);
    return b.replace(b.find(u"<b>"), 3, u"<b style=\"position:relative;z-index:3\">");
  };
  TPaintedDocument d(u"<html><body>" + chat(0, 120, -1) + u"</body></html>", css);
  TElement* body = d.Doc->BodyElement;
  ASSERT_TRUE(body);
  const auto pass = [&] {
    d.Doc->RecalcStyles();
    d.Doc->CalcSize(800, 600);
  };
  const auto frames = [&](TPaintedDocument& D, Boolean Plain) {
    std::vector<std::vector<std::string>> out;
    const Single height = D.Doc->OuterRect.Bottom - D.Doc->OuterRect.Top;
    // Also just below the squeezed message's box, with its balloon hanging into the view.
    TElement* squeezed = AsElement(D.Doc->BodyElement->GetNode(40));
    const Single below = squeezed->RealTop() + squeezed->OuterRect.Bottom + 3;
    for (Single y : {Single(0), height / 3, height / 2 + 7, height - 600, height - 250, below}) {
      D.Doc->BeforeElementDraw = Plain ? TElementNotifyEvent([](TElement*) {}) : TElementNotifyEvent();
      D.Log->Clear();
      THtDrawInfo di{};
      di.CY = -y;
      D.Doc->Draw(D.Doc->FRootFlow.get(), di);
      out.push_back(D.Lines());
    }
    D.Doc->BeforeElementDraw = TElementNotifyEvent();
    return out;
  };
  (void)frames(d, false);
  struct TStep {
    const char* Name;
    std::function<void()> Edit;
    String Markup;  // the chat after the edit
  };
  const TStep steps[] = {
      {"one balloon appended", [&] { body->AddHTML(htbench::ChatBalloon(120)); }, chat(0, 121, -1)},
      {"two more appended", [&] {
         body->AddHTML(htbench::ChatBalloon(121));
         pass();
         body->AddHTML(htbench::ChatBalloon(122));
       },
       chat(0, 123, -1)},
      {"an early balloon given a shadow reaching far up",
       [&] { AsElement(AsElement(body->GetNode(60))->GetNode(0))->SetAttr(u"class", u"balloon hot"); },
       chat(0, 123, 60)},
      {"then one appended", [&] { body->AddHTML(htbench::ChatBalloon(123)); }, chat(0, 124, 60)},
      // Edits below kept lines: the index keeps the entries of the lines before the edit only.
      {"a balloon in the middle deleted", [&] { body->DeleteChild(body->GetNode(70)); },
       chat(0, 70, 60) + chat(71, 124, 60)},
      {"then one appended after it", [&] { body->AddHTML(htbench::ChatBalloon(124)); },
       chat(0, 70, 60) + chat(71, 125, 60)},
      {"an early balloon hidden", [&] { AsElement(body->GetNode(20))->SetAttr(u"style", u"display:none"); },
       [&] {
         String h = chat(0, 70, 60) + chat(71, 125, 60);
         const size_t at = h.find(u"Message 20:");
         return h.replace(h.rfind(u"\"msg ", at) + 7, 0, u"\" style=\"display:none");
       }()},
      // (A hidden child holds no line: the lines after it are not kept, so it is shown again before the last
      // append.)
      {"a balloon put at the front, the hidden one shown again",
       [&] {
         body->InsertHTML(htbench::ChatBalloon(500));
         pass();
         AsElement(body->GetNode(21))->SetAttr(u"style", u"");
         pass();
         body->AddHTML(htbench::ChatBalloon(125));
       },
       htbench::ChatBalloon(500) + chat(0, 70, 60) + chat(71, 126, 60)},
      // A layer above the others after the kept lines: the body's span and layer index take it in.
      {"a balloon with a raised word appended", [&] { body->AddHTML(raised(126)); },
       htbench::ChatBalloon(500) + chat(0, 70, 60) + chat(71, 126, 60) + raised(126)},
      {"then one appended", [&] { body->AddHTML(htbench::ChatBalloon(127)); },
       htbench::ChatBalloon(500) + chat(0, 70, 60) + chat(71, 126, 60) + raised(126) + htbench::ChatBalloon(127)},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Edit();
    pass();
    const auto indexed = frames(d, false);
    EXPECT_EQ(indexed, frames(d, true));
    TPaintedDocument fresh(u"<html><body>" + s.Markup + u"</body></html>", css);
    EXPECT_EQ(indexed, frames(fresh, true));
  }
  // The balloons were culled through the index (none of them is drawn whatever the scroll position).
  ASSERT_TRUE(body->SelfFlow && body->SelfFlow->PaintIndex);
  ASSERT_TRUE(body->SelfFlow->Resume);
  EXPECT_GT(body->SelfFlow->Resume->Kept, 100);
}

// The layer spans and the layer index of the body's flow keep what they found for the balloons whose lines the
// layout kept: the frame after an append asks as many blocks for their layers at 100 balloons as at 800.
TEST(PaintCullIndex, AFrameAfterAnAppendAsksTheNewBalloonAloneForItsLayers) {
  const auto asked = [](int Balloons) {
    String h;
    for (int i = 0; i < Balloons; ++i) h += htbench::ChatBalloon(i);
    TPaintedDocument d(u"<html><body>" + h + u"</body></html>", htbench::ChatLayoutCss());
    // The frame measured follows the second append: the first after the document is made may break every line.
    Int64 steps = 0;
    for (int i = 0; i < 2; ++i) {
      (void)Frame(d, false);
      d.Doc->BodyElement->AddHTML(htbench::ChatBalloon(Balloons + i));
      d.Doc->RecalcStyles();
      d.Doc->CalcSize(800, 600);
      const Int64 before = ChildWalkSteps();
      (void)Frame(d, false);
      steps = ChildWalkSteps() - before;
    }
    return steps;
  };
  const Int64 small = asked(100);
  EXPECT_GT(small, 0);
  EXPECT_EQ(asked(800), small);
}

}  // namespace
}  // namespace ht
