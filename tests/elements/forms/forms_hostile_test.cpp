// Form elements against markup and scripts from outside: change and click handlers that free the element whose
// notification is still running (a select's change, a label passing a click on to its box), and hostile attribute
// values that must stay bounded.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "document/document_companions.h"
#include "elements/forms/form_misc_elements.h"
#include "elements/forms/input_element.h"
#include "elements/forms/select_element.h"
#include "layout/element_style.h"
#include "layout/paint_test_helpers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

const char16_t* const kCss = u"body { margin: 0; font-size: 16px } label { display: block; height: 20px }";

// Runs attribute scripts by handing the element and the event to OnRun.
class TActingAdapter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  using THtScriptAdapter::RunFunction;
  void Run(TElement* Element, const String& Event, const String&) override {
    if (OnRun) OnRun(Element, Event);
  }
  std::function<void(TElement*, const String&)> OnRun;
};

// A document whose attribute scripts run through the acting adapter.
struct TScriptedDocument : TPaintedDocument {
  explicit TScriptedDocument(const String& Html) : TPaintedDocument(Html, kCss), Adapter(Doc.get()) {
    Doc->SetScriptAdapter(&Adapter);
    Doc->EnableAttributeScripts = true;
  }
  ~TScriptedDocument() { Doc->SetScriptAdapter(nullptr); }
  void Settle() {
    Doc->RecalcStyles();
    Doc->CalcSize(800, 600);
    Paint();
  }
  TActingAdapter Adapter;
};

// A select whose change script replaces the document: the rest of the change (its restyle, the options' "selected"
// written back) must not reach the freed select.
TEST(FormsHostile, ASelectChangeScriptThatReplacesTheDocumentLeavesNothingDangling) {
  TScriptedDocument d(u"<select id=s onchange=replace><option value=a selected>A</option>"
                      u"<option value=b>B</option></select>");
  TElement* e = d.Get(u"s");
  ASSERT_TRUE(Is<TSelectElement>(e));
  int runs = 0;
  d.Adapter.OnRun = [&](TElement*, const String& Event) {
    if (Event != u"change") return;
    ++runs;
    d.Doc->SetInnerHTML(u"<p id=n>new</p>");
  };
  static_cast<TSelectElement*>(e)->ControlChange();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(d.Get(u"s"), nullptr);
  ASSERT_NE(d.Get(u"n"), nullptr);
  d.Settle();
}

// A label passes the click on to its check box, whose change script replaces the document: the label is gone when
// the box returns, and its own handling of the button must not go on.
TEST(FormsHostile, ALabelWhoseBoxChangeScriptReplacesTheDocumentLeavesNothingDangling) {
  const char16_t* const cases[] = {
      u"<label id=l for=c>the text of the label</label><input id=c type=checkbox onchange=replace>",
      u"<label id=l>the text <input id=c type=checkbox onchange=replace> of the label</label>",
      u"<label id=l for=c>the text of the label</label><input id=c type=radio name=r onchange=replace>"};
  for (const char16_t* html : cases) {
    SCOPED_TRACE(Utf16ToUtf8(html));
    TScriptedDocument d(html);
    int runs = 0;
    d.Adapter.OnRun = [&](TElement*, const String& Event) {
      if (Event != u"change") return;
      ++runs;
      d.Doc->SetInnerHTML(u"<p id=n>new</p>");
    };
    TElement* label = d.Get(u"l");
    ASSERT_TRUE(Is<THtLabelElement>(label));
    Boolean ignore = false;
    label->DoMouseDown(200, 10, true, ignore, TShiftState{ssLeft});
    label->DoMouseDown(200, 10, false, ignore, TShiftState{ssLeft});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(d.Get(u"l"), nullptr);
    d.Settle();
  }
}

}  // namespace
}  // namespace ht
