/*
 * Builds the insert-image dialog in code and gets its answer either from a hook or from a user at
 * the modal window. The constructor creates the controls and ties their clicks to the handlers.
 * Execute sends the controls' state out as JSON, applies what comes back and then asks CloseQuery,
 * so that both ways of answering meet the same check for a blank source. The controls themselves
 * hold the state throughout, and after mrOk the result is read from them.
 */
#include "edit_tools/add_image_form.h"

#include "platform/rtl/strings.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/dialogs/form_answer.h"

namespace ht {

HT_DEFINE_CLASS(TAddImageForm)

namespace {

// The form is passed to the constructor and is also the parent, so L and T_ are measured from the
// form. The alignment buttons therefore lie over the group box, not inside it: Left at 40, 180
// falls within the box, which spans 24 to 233 across and 132 to 281 down.
template <class T>
T* Put(TAddImageForm* F, const char16_t* Name, Integer L, Integer T_, Integer W, Integer H) {
  auto* c = new T(F);
  c->SetName(Name);
  c->SetParent(F);
  c->SetBounds(L, T_, W, H);
  return c;
}

// Characters up to the space count as blank, tabs and line breaks included, and so does an empty
// string. A no-break space is above u' ' and counts as text.
Boolean Blank(const String& S) {
  for (Char c : S)
    if (c > u' ') return false;
  return true;
}

}  // namespace

TAddImageForm::TAddImageForm(TComponent* AOwner) : TModalForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetCaption(u"Insert image");
  SetColor(clBtnFace);
  Font().SetName(u"Tahoma");
  Font().SetHeight(-11);
  SetBounds(0, 0, 548, 317);
  CenterOnScreen = true;
  Label1 = Put<TLabel>(this, u"Label1", 24, 16, 16, 13);
  Label1->SetCaption(u"File");
  Label2 = Put<TLabel>(this, u"Label2", 24, 72, 32, 13);
  Label2->SetCaption(u"or URL");
  FileNameEdit = Put<TEdit>(this, u"FileNameEdit", 24, 35, 489, 21);
  SelectFileBtn = Put<TSpeedButton>(this, u"SelectFileBtn", 513, 33, 23, 22);
  SelectFileBtn->SetCaption(u"...");
  SelectFileBtn->OnClick = [this](TObject* S) { SelectFileBtnClick(S); };
  URLEdit = Put<TEdit>(this, u"URLEdit", 24, 91, 512, 21);
  RadioGroup1 = Put<TGroupBox>(this, u"RadioGroup1", 24, 132, 209, 149);
  RadioGroup1->SetCaption(u"Align");
  auto radio = [this](const char16_t* Name, Integer Top, const char16_t* Caption) {
    auto* r = Put<TRadioButton>(this, Name, 40, Top, 113, 17);
    r->SetCaption(Caption);
    // The four buttons share one handler, so choosing Inline, Left or Right hides the element list
    // again after the background choice had shown it.
    r->OnClick = [this](TObject* S) { AlignBackgroundClick(S); };
    return r;
  };
  AlignInline = radio(u"AlignInline", 157, u"Inline");
  AlignInline->SetChecked(true);
  AlignInline->TabStop = true;
  AlignLeft = radio(u"AlignLeft", 180, u"Left");
  AlignRight = radio(u"AlignRight", 203, u"Right");
  OKBtn = Put<TButton>(this, u"OKBtn", 359, 284, 75, 25);
  OKBtn->SetCaption(u"OK");
  OKBtn->ModalResult = mrOk;
  CancelBtn = Put<TButton>(this, u"CancelBtn", 454, 284, 75, 25);
  CancelBtn->SetCaption(u"Cancel");
  CancelBtn->ModalResult = mrCancel;
  Label3 = Put<TLabel>(this, u"Label3", 280, 179, 28, 13);
  Label3->SetCaption(u"Width");
  WidthEdit = Put<TSpinEdit>(this, u"WidthEdit", 326, 176, 97, 22);
  WidthEdit->SetBoundsOfValue(0, 0);
  WidthEdit->SetValue(0);
  AlignBackground = radio(u"AlignBackground", 226, u"Set as background");
  HeightEdit = Put<TSpinEdit>(this, u"HeightEdit", 326, 221, 97, 22);
  HeightEdit->SetBoundsOfValue(0, 0);
  HeightEdit->SetValue(0);
  Label4 = Put<TLabel>(this, u"Label4", 277, 224, 31, 13);
  Label4->SetCaption(u"Height");
  ElementCombo = Put<TComboBox>(this, u"ElementCombo", 72, 249, 105, 21);
  ElementCombo->SetStyle(csDropDownList);
  ElementCombo->SetVisible(false);
  EmbedBox = Put<TCheckBox>(this, u"EmbedBox", 280, 132, 177, 17);
  EmbedBox->SetCaption(u"Embed image into document");
  FileOpenDialog1 = new TOpenDialog(this);
  FileOpenDialog1->SetName(u"FileOpenDialog1");
  FileOpenDialog1->Filter = u"Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif|All files|*.*";
  DefaultButton = OKBtn;
  CancelButton = CancelBtn;
  OnCloseQuery = [this](TObject* S, Boolean& CanClose) { FormCloseQuery(S, CanClose); };
}

void TAddImageForm::AlignBackgroundClick(TObject*) {
  // The buttons are checked while the form is being built, before the list exists.
  if (ElementCombo && AlignBackground) ElementCombo->SetVisible(AlignBackground->Checked());
}

void TAddImageForm::FormCloseQuery(TObject*, Boolean& CanClose) {
  if (ModalResult() != mrOk) return;
  // Both boxes closed to typing (an embedded picture is being edited): nothing could be typed, so nothing is
  // missing.
  if (!FileNameEdit->Enabled() && !URLEdit->Enabled()) return;
  // Text in one box is enough, even if that box is disabled. CanClose is lowered here but not
  // raised, so a refusal set before the call stands.
  if (Blank(FileNameEdit->Text()) && Blank(URLEdit->Text())) CanClose = false;
}

void TAddImageForm::SelectFileBtnClick(TObject*) {
  FileOpenDialog1->FileName = FileNameEdit->Text();
  if (FileOpenDialog1->Execute(this)) FileNameEdit->SetText(FileOpenDialog1->FileName);
}

namespace {

// The controls' state as the hook sees it.
String StateJSON(TAddImageForm& F) {
  TFormAnswer a;
  auto text = [&](const char16_t* Name, const String& V) {
    TFormAnswerValue v;
    v.Text = V;
    a.emplace_back(Name, v);
  };
  auto flag = [&](const char16_t* Name, Boolean V) {
    TFormAnswerValue v;
    v.Kind = TFormAnswerValue::akBoolean;
    v.Flag = V;
    a.emplace_back(Name, v);
  };
  auto number = [&](const char16_t* Name, double V) {
    TFormAnswerValue v;
    v.Kind = TFormAnswerValue::akNumber;
    v.Number = V;
    a.emplace_back(Name, v);
  };
  text(u"FileNameEdit", F.FileNameEdit->Text());
  text(u"URLEdit", F.URLEdit->Text());
  flag(u"AlignInline", F.AlignInline->Checked());
  flag(u"AlignLeft", F.AlignLeft->Checked());
  flag(u"AlignRight", F.AlignRight->Checked());
  flag(u"AlignBackground", F.AlignBackground->Checked());
  flag(u"EmbedBox", F.EmbedBox->Checked());
  number(u"WidthEdit", F.WidthEdit->Value());
  number(u"HeightEdit", F.HeightEdit->Value());
  number(u"ElementCombo", F.ElementCombo->ItemIndex());
  return FormAnswerJSON(a);
}

// Applies an answer as the user would: typing into open boxes, clicking buttons, picking a list entry. False for a
// member that names no control, a value of the wrong kind, or a closed control.
Boolean Apply(TAddImageForm& F, const TFormAnswer& A) {
  // Members take effect in the order A holds them, and nothing is rolled back when a later one
  // fails. AlignBackground has to come before ElementCombo, since its click makes the list visible
  // and a hidden list refuses a choice.
  for (const auto& [name, v] : A) {
    auto open = [](TWinControl* C) { return C->Enabled(); };
    if (name == u"FileNameEdit" || name == u"URLEdit") {
      TEdit* e = name == u"FileNameEdit" ? F.FileNameEdit : F.URLEdit;
      if (v.Kind != TFormAnswerValue::akString || !open(e)) return false;
      e->SetText(v.Text);
    } else if (name == u"AlignInline" || name == u"AlignLeft" || name == u"AlignRight" ||
               name == u"AlignBackground") {
      TRadioButton* r = name == u"AlignInline"  ? F.AlignInline
                        : name == u"AlignLeft"  ? F.AlignLeft
                        : name == u"AlignRight" ? F.AlignRight
                                                : F.AlignBackground;
      // True goes through Click so that the handler runs and the element list follows. False for a
      // button that is already unchecked is accepted and does nothing.
      if (v.Kind != TFormAnswerValue::akBoolean) return false;
      // A radio button is unchecked only by checking another one.
      if (v.Flag) r->Click();
      else if (r->Checked()) return false;
    } else if (name == u"EmbedBox") {
      if (v.Kind != TFormAnswerValue::akBoolean) return false;
      // Click toggles the box, so it is skipped when the box already has the wanted state.
      if (F.EmbedBox->Checked() != v.Flag) F.EmbedBox->Click();
    } else if (name == u"WidthEdit" || name == u"HeightEdit") {
      if (v.Kind != TFormAnswerValue::akNumber || v.Number != static_cast<Integer>(v.Number)) return false;
      (name == u"WidthEdit" ? F.WidthEdit : F.HeightEdit)->SetValue(static_cast<Integer>(v.Number));
    } else if (name == u"ElementCombo") {
      // With three entries 0, 1 and 2 pass, while 3, 1.5 and -1 are refused, so an answer cannot
      // clear the choice. An answer that echoes the whole state has to leave this member out while
      // the list is hidden.
      if (v.Kind != TFormAnswerValue::akNumber || !F.ElementCombo->Visible() || v.Number < 0 ||
          v.Number >= F.ElementCombo->Items().Count() || v.Number != static_cast<Integer>(v.Number))
        return false;
      F.ElementCombo->SetItemIndex(static_cast<Integer>(v.Number));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

TModalResult TAddImageForm::Execute() {
  Boolean handled = false;
  String answer = StateJSON(*this);
  Boolean ok = AskEditDialogHook(u"addimage", Caption(), answer, handled);
  if (!handled) return ShowModal();
  for (;;) {
    TFormAnswer a;
    // A hook that reports failure, an answer that does not parse and a member that Apply refuses
    // all end as mrCancel. The controls may by then hold part of the answer.
    if (!ok || !ParseFormAnswer(answer, a) || !Apply(*this, a)) return mrCancel;
    // No modal loop runs on this path, so the close check is asked for and the result is set by
    // hand.
    if (CloseQuery(mrOk)) {
      SetModalResult(mrOk);
      return mrOk;
    }
    // Refused: the dialog stays open and takes the next answer.
    answer = StateJSON(*this);
    ok = AskEditDialogHook(u"refused", Caption(), answer, handled);
    // If the hook stops handling after a refusal, the user gets the modal dialog with the changes
    // applied so far.
    if (!handled) return ShowModal();
  }
}

}  // namespace ht
