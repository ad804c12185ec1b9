// Inputs in a viewer panel on the display whose "type" a script changes after their control was made: the control
// must follow the new type (none for a box drawn by the canvas, the kind of the new text type otherwise), and what
// was typed stays the value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/forms/input_element.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_controls.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class InputTypeChangeGui : public TPanelFormTest {
 protected:
  InputTypeChangeGui() : TPanelFormTest(640, 480, true) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    TEdit probe(nullptr);
    probe.SetMaxLength(2);
    probe.SetText(u"abc");
    if (probe.Text() != u"ab") GTEST_SKIP() << "the platform's form controls are not built in this tree";
  }

  THtPanel* Panel(const String& Html) {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 400, 300);
    p->CurrentDPI = 96;
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    p->SetScale(100);
    DrainMainThreadQueue();
    p->PaintTo(nullptr, TRect{});
    return p;
  }
  static void Settle(THtPanel* P) {
    P->Doc()->RecalcStyles();
    P->Doc()->Recalc();
    P->PaintTo(nullptr, TRect{});
  }
};

TEST_F(InputTypeChangeGui, ATypeChangedByAScriptGivesTheControlOfTheNewTypeOrNone) {
  THtPanel* p = Panel(u"<body style='margin:5px'><input id=t value=abc></body>");
  auto* i = static_cast<TInputElement*>(ById(p->Doc(), u"t"));
  ASSERT_TRUE(i && Is<TInputElement>(i) && i->Control());
  i->TypeText(u"typed");
  const struct {
    const char16_t* Type;
    const char* Kind;  // "-": no control, or none shown
    const char* Value;
  } steps[] = {{u"checkbox", "-", "false"}, {u"text", "edit", "typed"},   {u"number", "number", nullptr},
               {u"radio", "-", "false"},    {u"date", "datetime", nullptr}, {u"time", "datetime", nullptr},
               {u"submit", "-", "typed"},   {u"password", "edit", "typed"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(Utf16ToUtf8(s.Type));
    i->SetAttribute(u"type", s.Type);
    Settle(p);
    TWinControl* c = i->Control();
    const std::string kind = c && c->Visible() ? Utf16ToUtf8(i->ControlKind()) : "-";
    EXPECT_EQ(kind, s.Kind);
    if (s.Value) EXPECT_EQ(Utf16ToUtf8(i->GetValue()), s.Value);
  }
  // A picker made for a date is not kept for a time.
  i->SetAttribute(u"type", u"date");
  Settle(p);
  ASSERT_NE(dynamic_cast<TDateTimePicker*>(i->Control()), nullptr);
  EXPECT_EQ(static_cast<TDateTimePicker*>(i->Control())->Kind(), dtkDate);
  i->SetAttribute(u"type", u"time");
  Settle(p);
  ASSERT_NE(dynamic_cast<TDateTimePicker*>(i->Control()), nullptr);
  EXPECT_EQ(static_cast<TDateTimePicker*>(i->Control())->Kind(), dtkTime);
}

// Freeing the panel, or the form it sits on, with every kind of control live and shown frees each control once.
TEST_F(InputTypeChangeGui, FreeingThePanelOrItsFormWithControlsLiveFreesEachControlOnce) {
  const char16_t* const html =
      u"<body><input id=t value=a> <input type=number> <input type=date> <select><option>x</option></select>"
      u" <select size=2 multiple><option selected>y</option><option>z</option></select>"
      u" <textarea rows=2 cols=10>w</textarea></body>";
  for (const Boolean wholeForm : {false, true}) {
    SCOPED_TRACE(wholeForm ? "form" : "panel");
    THtPanel* p = Panel(html);
    FForm->Show();
    (void)HtRunMainLoopUntil([&] { return p->Showing(); }, 10000);
    p->SetScale(150);
    p->Doc()->Recalc();
    p->PaintTo(nullptr, TRect{});
    (void)HtProcessMessages();
    if (wholeForm) {
      FForm.reset();
      FForm = std::make_unique<TCustomForm>();
    } else {
      delete p;
    }
    (void)HtProcessMessages();
  }
}

}  // namespace
}  // namespace ht
