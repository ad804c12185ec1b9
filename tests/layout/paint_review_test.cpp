// The paint walk's cull index of long flows against the plain walk: a frame painted with the index logs exactly what
// the walk over every block logs, also after changes between frames that restyle without laying out again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "layout/element_style.h"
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


}  // namespace
}  // namespace ht
