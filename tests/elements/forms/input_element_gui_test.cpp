// Inputs with their native controls in a viewer panel on the display: the kind of control each type gets, the
// control over the content box after a paint, a control one pixel off left where it is, a control hidden with its
// element, and typing into an edit that writes "value" and fires "change".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/document_test_helpers.h"
#include "elements/forms/input_element.h"
#include "layout/element_style.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_controls.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

// Counts the change events of the inputs it listens to.
class TChangeCounter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  Integer Changes = 0;
  using THtScriptAdapter::RunFunction;
  void RunFunction(THtScriptValue& Result, TElement*, TObject*, const THtScriptValues&) override {
    Result = THtScriptValue();
    ++Changes;
  }
};

class InputControls : public TPanelFormTest {
 protected:
  InputControls() : TPanelFormTest(640, 480, true) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    // A tree whose form controls are still the interface alone has no widgets to place or type into.
    TEdit probe(nullptr);
    probe.SetMaxLength(2);
    probe.SetText(u"abc");
    if (probe.Text() != u"ab") GTEST_SKIP() << "the platform's form controls are not built in this tree";
  }

  std::vector<std::pair<TElement*, TObject*>> Created;

  // A 400 x 300 panel on the test canvas at zoom 100, painted once.
  THtPanel* Panel(const String& Html) {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 400, 300);
    p->CurrentDPI = 96;
    p->AfterControlCreated = [this](TElement* E, TObject* C) { Created.emplace_back(E, C); };
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    p->SetScale(100);
    DrainMainThreadQueue();
    p->PaintTo(nullptr, TRect{});
    return p;
  }
  TInputElement* Input(THtPanel* P, const char16_t* Id) {
    TElement* e = ById(P->Doc(), Id);
    return Is<TInputElement>(e) ? static_cast<TInputElement*>(e) : nullptr;
  }
  // Where the control belongs: the content box's corner in pixels of the host window, and its scaled width.
  static TRect Target(TInputElement* I) {
    const Integer left = I->ControlLeft(), top = I->ControlTop();
    return TRect{left, top, left + I->Document->Surface->Scale(I->InnerWidth), 0};
  }
};

TEST_F(InputControls, EachTextTypeGetsItsControlOverItsContentBox) {
  THtPanel* p = Panel(u"<body style='margin:5px'><p><input id=t> <input id=pw type=password maxlength=x>"
                      u" <input id=n type=number maxvalue=abc> <input id=d type=date> <input id=h type=time>"
                      u" <input id=D type=Date> <input id=n2 type=number> <input id=ro disabled value=fixed></p>"
                      u"<p><input id=c type=checkbox> <input id=b type=submit></p></body>");
  struct TCase {
    const char16_t* Id;
    const char16_t* Kind;
  } cases[] = {{u"t", u"edit"},     {u"pw", u"edit"}, {u"n", u"number"},     {u"d", u"datetime"},
               {u"h", u"datetime"}, {u"D", u"edit"},  {u"n2", u"number"}};
  for (const TCase& c : cases) {
    TInputElement* i = Input(p, c.Id);
    ASSERT_NE(i, nullptr);
    ASSERT_NE(i->Control(), nullptr) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(i->ControlKind(), c.Kind) << Utf16ToUtf8(c.Id);
    const TRect target = Target(i);
    EXPECT_EQ(i->Control()->Left(), target.Left) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(i->Control()->Top(), target.Top) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(i->Control()->Width(), target.Right - target.Left) << Utf16ToUtf8(c.Id);
    EXPECT_TRUE(i->Control()->Visible()) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(i->Control()->Parent(), p);
  }
  // Every control made is reported once, after it is set up (a maxlength that is no number included).
  ASSERT_EQ(Created.size(), 8u);
  EXPECT_EQ(Created[1].first, Input(p, u"pw"));
  EXPECT_EQ(Created[1].second, Input(p, u"pw")->Control());
  EXPECT_EQ(static_cast<TEdit*>(Input(p, u"pw")->Control())->PasswordChar(), u'*');
  EXPECT_EQ(static_cast<TEdit*>(Input(p, u"pw")->Control())->MaxLength(), 0);
  EXPECT_EQ(static_cast<TNumberBox*>(Input(p, u"n")->Control())->MaxValue(), 1000);
  EXPECT_EQ(static_cast<TNumberBox*>(Input(p, u"n2")->Control())->MaxValue(), 0);  // the control's own default
  EXPECT_EQ(static_cast<TDateTimePicker*>(Input(p, u"h")->Control())->Kind(), dtkTime);
  // A "disabled" attribute makes the control read-only (still enabled, so its text can be selected and copied);
  // the element reports itself disabled all the same.
  EXPECT_FALSE(Input(p, u"t")->Disabled());
  TInputElement* ro = Input(p, u"ro");
  ASSERT_TRUE(ro && ro->Control());
  EXPECT_TRUE(static_cast<TEdit*>(ro->Control())->ReadOnly());
  EXPECT_TRUE(ro->Control()->Enabled());
  EXPECT_TRUE(ro->Disabled());
  ro->SetDisabled(false);
  EXPECT_FALSE(ro->Disabled());
  Input(p, u"t")->SetDisabled(true);
  EXPECT_FALSE(Input(p, u"t")->Control()->Enabled());
  EXPECT_TRUE(Input(p, u"t")->Disabled());
  // Check boxes and buttons are drawn, never controls.
  EXPECT_EQ(Input(p, u"c")->Control(), nullptr);
  EXPECT_EQ(Input(p, u"b")->Control(), nullptr);
}

TEST_F(InputControls, AControlOnePixelOffIsNotMovedButTwoPixelsOffIs) {
  THtPanel* p = Panel(u"<body style='margin:7px'><input id=t value=abc></body>");
  TInputElement* i = Input(p, u"t");
  ASSERT_TRUE(i && i->Control());
  TWinControl* c = i->Control();
  const TRect target = Target(i);
  const Integer h = c->Height();
  struct TCase {
    Integer DX, DY, DW;
    Boolean Moved;
  } cases[] = {{1, 0, 0, false}, {0, -1, 0, false}, {-1, 1, 1, false}, {2, 0, 0, true},
               {0, 2, 0, true},  {0, 0, -2, true}};
  for (const TCase& k : cases) {
    c->SetBounds(target.Left + k.DX, target.Top + k.DY, target.Right - target.Left + k.DW, h);
    p->PaintTo(nullptr, TRect{});
    if (k.Moved) {
      EXPECT_EQ(c->Left(), target.Left);
      EXPECT_EQ(c->Top(), target.Top);
      EXPECT_EQ(c->Width(), target.Right - target.Left);
    } else {
      EXPECT_EQ(c->Left(), target.Left + k.DX);
      EXPECT_EQ(c->Top(), target.Top + k.DY);
      EXPECT_EQ(c->Width(), target.Right - target.Left + k.DW);
    }
  }
}

TEST_F(InputControls, ZoomedTheControlIsPlacedInDevicePixelsAndTheBoxKeepsDocumentPixels) {
  THtPanel* p = Panel(u"<body style='margin:10px'><input id=t style='border: 0; padding: 0'></body>");
  TInputElement* i = Input(p, u"t");
  ASSERT_TRUE(i && i->Control());
  p->SetScale(150);
  p->Doc()->Recalc();
  p->PaintTo(nullptr, TRect{});
  ASSERT_FLOAT_EQ(p->Doc()->Surface->ScaleFactor(), 1.5f);
  const TRect target = Target(i);
  EXPECT_EQ(i->Control()->Left(), target.Left);
  EXPECT_EQ(i->Control()->Top(), target.Top);
  EXPECT_EQ(i->Control()->Width(), target.Right - target.Left);
  EXPECT_EQ(i->Control()->Width(), 225);  // 150 document pixels
  Integer w = 0, h = 0;
  Boolean ratio = false;
  ASSERT_TRUE(i->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(h, static_cast<Integer>(std::nearbyint(i->Control()->Height() / 1.5)));
}

TEST_F(InputControls, APointerOverTheControlHoversItsElementAlsoWhenScrolled) {
  THtPanel* p = Panel(u"<body style='margin:0'><div style='height:400px'></div><input id=t style='margin:0'>"
                      u"<div style='height:800px'></div></body>");
  TInputElement* i = Input(p, u"t");
  ASSERT_TRUE(i && i->Control());
  p->Scroll(0, 350, false);
  p->PaintTo(nullptr, TRect{});
  ASSERT_LT(i->Control()->Top(), 100);  // the control moved up with the view
  p->Doc()->FHoverElement = nullptr;
  i->ControlMouseMove(i->Control(), TShiftState{}, 3, 3);
  EXPECT_EQ(p->Doc()->FHoverElement, i);
}

TEST_F(InputControls, AControlIsHiddenWithItsElement) {
  THtPanel* p = Panel(u"<body><div id=box><input id=t></div></body>");
  TInputElement* i = Input(p, u"t");
  ASSERT_TRUE(i && i->Control());
  EXPECT_TRUE(i->Control()->Visible());
  ById(p->Doc(), u"box")->AddCSS(u"visibility: hidden", false);
  p->Doc()->RecalcStyles();
  p->Doc()->Recalc();
  p->PaintTo(nullptr, TRect{});
  EXPECT_FALSE(i->Control()->Visible());
}

TEST_F(InputControls, TypingIntoAnEditWritesTheValueAndFiresChange) {
  THtPanel* p = Panel(u"<body style='margin:10px'><input id=t required></body>");
  TInputElement* i = Input(p, u"t");
  ASSERT_TRUE(i && i->Control());
  TChangeCounter counter(p->Doc());
  p->Doc()->SetScriptAdapter(&counter);
  THtScriptFunctionName change(u"change");
  i->AddEventListener(u"change", &change);
  FForm->Show();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return i->Control()->Showing(); }, 10000));
  // Keys go where the pointer is: no window manager gives the form the focus.
  const TPoint at = i->Control()->ClientToScreen(TPoint{5, 5});
  ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(at.X) + " " + std::to_string(at.Y)).c_str()), 0);
  i->Focus();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return i->Focused(); }, 10000));
  ASSERT_EQ(std::system("xdotool type --delay 20 abc"), 0);
  const Boolean typed = HtRunMainLoopUntil([&] { return i->GetAttribute(u"value") == u"abc"; }, 10000);
  p->Doc()->SetScriptAdapter(nullptr);
  ASSERT_TRUE(typed) << Utf16ToUtf8(i->GetAttribute(u"value"));
  EXPECT_EQ(i->Value(), u"abc");
  EXPECT_EQ(counter.Changes, 3);
  // The required input turns valid at the next style pass.
  p->Doc()->RecalcStyles();
  EXPECT_TRUE(i->Style()->CurrentPC.Contains(pcValid));
}

}  // namespace
}  // namespace ht
