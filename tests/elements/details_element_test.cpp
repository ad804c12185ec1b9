// The "details" element: closed it lays out only its shown "summary"; the button's release opens and closes it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elements/details_element.h"
#include "layout/element_style.h"
#include "layout/paint_test_helpers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

const char16_t* const kCss = u"body { margin: 0 } div, summary { display: block; height: 20px }";

// Whether the element takes part in the layout: shown, with a place in a flow and a height.
bool LaidOut(TElement* E) {
  return E->BaseStyle()->Display() != dsNone && E->LineBlocks && E->LineBlocks->Count() > 0 && E->CalcHeight() > 0;
}

Single Top(TElement* E) { return E->RealTop() + E->OuterRect.Top; }

struct TDetailsDocument : TPaintedDocument {
  explicit TDetailsDocument(const String& Html) : TPaintedDocument(Html, kCss) { Paint(); }
  void Relayout() {
    if (Doc->Changed) Doc->RecalcStyles();
    Doc->CalcSize(800, 600);
    Paint();
  }
  void Click(TElement* E, Boolean Down) {
    Boolean ignore = false;
    E->DoMouseDown(2, 2, Down, ignore, TShiftState{ssLeft});
  }
};

TEST(DetailsElement, IsRegisteredForItsTag) {
  TDetailsDocument d(u"<details id=d><summary id=s>S</summary></details>");
  EXPECT_TRUE(Is<TDetailsElement>(d.Get(u"d")));
}

TEST(DetailsElement, ClosedLaysOutOnlyItsShownSummaryAndAReleaseOpensAndClosesIt) {
  TDetailsDocument d(u"<details id=d><summary id=s>S</summary><div id=body>content</div>"
                     u"<summary id=hidden style=\"display:none\">H</summary></details><div id=after>after</div>");
  auto* details = static_cast<TDetailsElement*>(d.Get(u"d"));
  EXPECT_FALSE(details->Open());
  EXPECT_TRUE(LaidOut(d.Get(u"s")));
  EXPECT_FALSE(LaidOut(d.Get(u"body")));
  EXPECT_FALSE(LaidOut(d.Get(u"hidden")));
  const Single closedTop = Top(d.Get(u"after"));
  // A press does nothing; the release toggles and asks for a relayout.
  d.Doc->NeedRecalc = false;
  d.Click(details, true);
  EXPECT_FALSE(details->Open());
  d.Click(details, false);
  EXPECT_TRUE(details->Open());
  EXPECT_TRUE(d.Doc->NeedRecalc);
  EXPECT_TRUE(d.Doc->NeedRepaint);
  d.Relayout();
  EXPECT_TRUE(LaidOut(d.Get(u"body")));
  EXPECT_FALSE(LaidOut(d.Get(u"hidden")));  // its own display is none
  EXPECT_EQ(Top(d.Get(u"after")), closedTop + 20);
  d.Click(details, true);
  d.Click(details, false);
  EXPECT_FALSE(details->Open());
  d.Relayout();
  EXPECT_FALSE(LaidOut(d.Get(u"body")));
  EXPECT_EQ(Top(d.Get(u"after")), closedTop);
}

TEST(DetailsElement, OpenIsTheCheckedPseudoClassThatSheetsCanStyle) {
  TDetailsDocument d(u"<style>details:checked summary { height: 50px }</style>"
                     u"<details id=d><summary id=s>S</summary></details>");
  TElement* s = d.Get(u"s");
  EXPECT_EQ(s->CalcHeight(), 20);
  d.Click(d.Get(u"d"), true);
  d.Click(d.Get(u"d"), false);
  d.Relayout();
  EXPECT_EQ(s->CalcHeight(), 50);
}

}  // namespace
}  // namespace ht
