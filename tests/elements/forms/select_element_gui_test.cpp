// Selects and text areas hosted in a viewer panel on a real display: which control each gets, its size from the
// font and the markup, values going to and coming from the control, the "selected" attributes written back, and
// the control kept over its box.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/forms/select_element.h"
#include "elements/forms/select_element_items.h"
#include "elements/forms/textarea_element.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_controls.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class FormControls : public TPanelFormTest {
 protected:
  FormControls() : TPanelFormTest(800, 600, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    // A tree whose form controls are still the interface alone (nothing behind the calls) has nothing to show.
    TComboBox probe(nullptr);
    probe.Items().Add(u"x");
    probe.SetItemIndex(0);
    if (probe.ItemIndex() != 0) GTEST_SKIP() << "the platform's form controls are not built in this tree";
  }

  // A panel over the whole form, on the test canvas (scale 1), with HTML; every control made is recorded.
  THtPanel* Panel(const String& Html) {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 800, 600);
    p->AfterControlCreated = [this](TElement* E, TObject* C) { Made.push_back({E, C}); };
    p->HTML().SetText(u"<body style=\"margin: 0; font-size: 16px; font-family: Arial\">" + Html + u"</body>");
    p->SetParent(FForm.get());
    Layout(p);
    return p;
  }
  static void Layout(THtPanel* P) {
    THtDocument* d = P->Doc();
    d->RecalcStyles();
    d->CalcSize(800, 600);
  }
  template <class T>
  static T* Get(THtPanel* P, const char16_t* Id) {
    TElement* e = P->Doc()->GetElementbyId(Id);
    EXPECT_TRUE(e && Is<T>(e)) << Utf16ToUtf8(Id);
    return static_cast<T*>(e);
  }

  struct TMade {
    TElement* E;
    TObject* C;
  };
  std::vector<TMade> Made;
};

TEST_F(FormControls, ASizeMakesAListBoxOfThatManyRowsElseADropDown) {
  THtPanel* p = Panel(u"<select id=list size=3><option>a</option><option>b</option></select>"
                      u"<select id=drop><option value=1>one</option><option value=2 selected>two</option></select>");
  auto* list = Get<TSelectElement>(p, u"list");
  auto* drop = Get<TSelectElement>(p, u"drop");
  // A list of "size" 3 at 16 px is 48 px high; the element's intrinsic height adds 2.
  ASSERT_NE(list->ListBox(), nullptr);
  EXPECT_EQ(list->ComboBox(), nullptr);
  EXPECT_TRUE(Is<TInternalListBox>(list->Control()));
  EXPECT_EQ(list->ListBox()->Height(), 48);
  EXPECT_EQ(list->ListBox()->Style(), lbOwnerDrawVariable);
  Integer w = 0, h = 0;
  Boolean ratio = true;
  EXPECT_TRUE(list->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(h, 50);
  EXPECT_EQ(list->ListBox()->Count(), 2);
  // Without "size": a drop-down list of at most 20 rows, the markup's choice chosen.
  ASSERT_NE(drop->ComboBox(), nullptr);
  EXPECT_EQ(drop->ListBox(), nullptr);
  EXPECT_EQ(drop->ComboBox()->DropDownCount(), 20);
  EXPECT_EQ(drop->ComboBox()->Style(), csDropDownList);
  EXPECT_EQ(drop->ComboBox()->Items().Count(), 2);
  EXPECT_EQ(drop->ComboBox()->ItemIndex(), 1);
  // Each control is reported once, fully made; the host parents them and the elements own them.
  ASSERT_EQ(Made.size(), 2u);
  for (const TMade& m : Made) {
    auto* c = static_cast<TWinControl*>(m.C);
    EXPECT_EQ(c->Parent(), p);
    EXPECT_EQ(c->Owner(), nullptr);
  }
  Layout(p);
  EXPECT_EQ(Made.size(), 2u);
}

TEST_F(FormControls, SelectValuesComeFromTheControlAndAChangeWritesSelectedBack) {
  THtPanel* p = Panel(u"<select id=drop><option value=a>A</option><option>Bee</option><option value=c>C</option>"
                      u"</select>"
                      u"<select id=multi size=3 multiple><option value=x selected>X</option><option value=y>Y</option>"
                      u"<option value=z selected>Z</option></select>");
  auto* drop = Get<TSelectElement>(p, u"drop");
  auto* multi = Get<TSelectElement>(p, u"multi");
  ASSERT_NE(drop->ComboBox(), nullptr);
  ASSERT_NE(multi->ListBox(), nullptr);
  const struct {
    Integer Index;
    const char* Value;
  } picks[] = {{0, "a"}, {1, "Bee"}, {2, "c"}, {-1, ""}};
  for (const auto& c : picks) {
    drop->ComboBox()->SetItemIndex(c.Index);
    EXPECT_EQ(Utf16ToUtf8(drop->GetValue()), c.Value) << c.Index;
  }
  drop->ComboBox()->SetItemIndex(2);
  drop->ControlChange();
  const TElementList* options = drop->Elements();
  EXPECT_FALSE(options->GetElement(0)->HasAttribute(u"selected"));
  EXPECT_EQ(options->GetElement(2)->GetAttribute(u"selected"), u"true");
  // The markup's choices are the list's; two chosen items give both keys, and then no option keeps "selected".
  EXPECT_TRUE(multi->ListBox()->MultiSelect());
  EXPECT_TRUE(multi->ListBox()->Selected(0));
  EXPECT_FALSE(multi->ListBox()->Selected(1));
  EXPECT_EQ(multi->GetValue(), u"x,z");
  multi->ControlChange();
  for (Integer i = 0; i < 3; ++i) EXPECT_FALSE(multi->Elements()->GetElement(i)->HasAttribute(u"selected")) << i;
  // An unknown value clears a drop-down's choice and the display value.
  drop->SetValue(u"c");
  EXPECT_EQ(drop->ComboBox()->ItemIndex(), 2);
  EXPECT_EQ(drop->GetDisplayValue(), u"C");
  drop->SetValue(u"nothing");
  EXPECT_EQ(drop->ComboBox()->ItemIndex(), -1);
  EXPECT_EQ(drop->GetDisplayValue(), u"");
  // Disabled is the control's state.
  drop->SetDisabled(true);
  EXPECT_TRUE(drop->GetDisabled());
  EXPECT_FALSE(drop->ComboBox()->Enabled());
}

TEST_F(FormControls, ATextAreaIsAMemoSizedByColsAndRows) {
  THtPanel* p = Panel(u"<textarea id=t cols=40 rows=5>first text</textarea><textarea id=u cols=x rows=\"\">"
                      u"</textarea>");
  auto* t = Get<TTextAreaElement>(p, u"t");
  ASSERT_NE(t->Control(), nullptr);
  // "cols" 40 at 16 px is 320 px wide; "rows" 5 is 80 px high.
  EXPECT_EQ(t->Control()->Width(), 320);
  EXPECT_EQ(t->Control()->Height(), 80);
  EXPECT_EQ(t->Cols(), 40);
  EXPECT_EQ(t->RowCount(), 5);
  Integer w = 0, h = 0;
  Boolean ratio = true;
  t->HasIntrinsicSize(w, h, ratio);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 82);
  EXPECT_EQ(t->GetValue(), u"first text");
  t->SetValue(u"typed");
  EXPECT_EQ(t->Control()->Text(), u"typed");
  EXPECT_EQ(t->GetValue(), u"typed");
  // Sizes that are not integers leave the memo its own and read as 0.
  auto* u = Get<TTextAreaElement>(p, u"u");
  ASSERT_NE(u->Control(), nullptr);
  EXPECT_EQ(u->Cols(), 0);
  EXPECT_EQ(u->RowCount(), 0);
}

TEST_F(FormControls, ListItemsAreHTMLDocumentsOfTheirOwnHeights) {
  // The item documents are made on the process's default class: the test canvas here.
  const THtCanvasClass saved = HtDefaultCanvasClass;
  HtDefaultCanvasClass = THtTestCanvas::ClassRef();
  THtPanel* p = Panel(u"<select id=list size=3 style=\"width: 200px\"><option>plain</option>"
                      u"<option><div style=\"height: 40px\">tall</div></option><option>x</option></select>");
  auto* list = Get<TSelectElement>(p, u"list");
  ASSERT_NE(list->ListBox(), nullptr);
  TListBox* box = list->ListBox();
  ASSERT_EQ(box->Count(), 3);
  EXPECT_EQ(box->Items().Get(1), u"<div style=\"height: 40px\">tall</div>");
  const TRect tall = box->ItemRect(1);
  EXPECT_EQ(tall.Bottom - tall.Top, 40 + 6);
  EXPECT_EQ(box->ItemRect(2).Top, tall.Bottom);
  HtDefaultCanvasClass = saved;
}

TEST_F(FormControls, AControlOnePixelOffItsBoxIsNotMoved) {
  THtPanel* p = Panel(u"<p style=\"margin: 0\">x</p><select id=drop><option>a</option></select>");
  auto* drop = Get<TSelectElement>(p, u"drop");
  ASSERT_NE(drop->ComboBox(), nullptr);
  drop->BeforePaint();
  TWinControl* c = drop->Control();
  const Integer left = c->Left(), top = c->Top();
  EXPECT_TRUE(c->Visible());
  // Over the content box: the window position of the element's content box, as every hosted control.
  EXPECT_NEAR(left, drop->ControlLeft(), 1);
  EXPECT_NEAR(top, drop->ControlTop(), 1);
  EXPECT_GT(top, 10);
  c->SetBounds(left + 1, top - 1, c->Width(), c->Height());
  drop->BeforePaint();
  EXPECT_EQ(c->Left(), left + 1);
  EXPECT_EQ(c->Top(), top - 1);
  c->SetBounds(left + 2, top, c->Width(), c->Height());
  drop->BeforePaint();
  EXPECT_EQ(c->Left(), left);
  EXPECT_EQ(c->Top(), top);
  drop->HideControls();
  EXPECT_FALSE(c->Visible());
}

TEST_F(FormControls, ControlsOfElementsThatAreNotLaidOutAreHidden) {
  THtPanel* p = Panel(u"<div id=box><select id=s><option>a</option></select><textarea id=t>x</textarea></div>");
  auto* s = Get<TSelectElement>(p, u"s");
  auto* t = Get<TTextAreaElement>(p, u"t");
  ASSERT_NE(s->Control(), nullptr);
  ASSERT_NE(t->Control(), nullptr);
  s->BeforePaint();
  t->BeforePaint();
  EXPECT_TRUE(s->Control()->Visible());
  EXPECT_TRUE(t->Control()->Visible());
  p->Doc()->GetElementbyId(u"box")->CSS(u"display: none");
  Layout(p);
  EXPECT_FALSE(s->Control()->Visible());
  EXPECT_FALSE(t->Control()->Visible());
}

}  // namespace
}  // namespace ht
