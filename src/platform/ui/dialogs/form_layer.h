// The controls that dialogs built in code are made of, beside the edit box, push button and combo box of the
// controls folder: a label, a group box (a titled frame drawn behind the controls it frames), radio buttons grouped
// by their parent (checking one unchecks the others), a check box, a spin edit, a button that gives its form a
// modal result, a flat speed button, and the file-open dialog. Each carries a caption the owning toolbar can
// translate (TCaptionControl). No toolkit type appears here. Main thread only.
#pragma once

#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/controls/push_button.h"
#include "platform/ui/dialogs/modal_form.h"

namespace ht {

// A control that shows a caption of its own.
class TCaptionControl : public TWinControl {
  HT_DECLARE_CLASS(TCaptionControl, TWinControl)
 public:
  using TWinControl::TWinControl;
  const String& Caption() const noexcept { return FCaption; }
  virtual void SetCaption(const String& Value) { FCaption = Value; }
  // Check boxes and radio buttons: checked; the others never.
  virtual Boolean Checked() const { return false; }

 protected:
  void Resize() override;
  void* FPart = nullptr;  // the native part that fills the control

 private:
  String FCaption;
};

class TLabel : public TCaptionControl {
  HT_DECLARE_CLASS(TLabel, TCaptionControl)
 public:
  explicit TLabel(TComponent* AOwner = nullptr);
  void SetCaption(const String& Value) override;
};

class TGroupBox : public TCaptionControl {
  HT_DECLARE_CLASS(TGroupBox, TCaptionControl)
 public:
  explicit TGroupBox(TComponent* AOwner = nullptr);
  void SetCaption(const String& Value) override;
};

// Checked by a click or by code; OnClick follows each change to checked (as the user's click does).
class TCheckBox : public TCaptionControl {
  HT_DECLARE_CLASS(TCheckBox, TCaptionControl)
 public:
  explicit TCheckBox(TComponent* AOwner = nullptr);
  ~TCheckBox() override;
  void SetCaption(const String& Value) override;
  Boolean Checked() const override;
  virtual void SetChecked(Boolean Value);
  // What a user's click does: the check toggles.
  void Click();
  TNotifyEvent OnClick;

 protected:
  virtual void Toggled();
  friend struct TFormLayerSignals;
};

// The radio buttons of one parent form one group: checking one unchecks the others.
class TRadioButton : public TCheckBox {
  HT_DECLARE_CLASS(TRadioButton, TCheckBox)
 public:
  explicit TRadioButton(TComponent* AOwner = nullptr);
  ~TRadioButton() override;
  void SetChecked(Boolean Value) override;
  // What a user's click does: this button checked.
  void Click() { SetChecked(true); }

 protected:
  void Toggled() override;

 private:
  // A hidden partner in the native group: active while this button is unchecked, so that code can uncheck it.
  void* FOff = nullptr;
};

// A whole-number box; with MinValue and MaxValue both 0 the value has no bounds.
class TSpinEdit : public TWinControl {
  HT_DECLARE_CLASS(TSpinEdit, TWinControl)
 public:
  explicit TSpinEdit(TComponent* AOwner = nullptr);
  ~TSpinEdit() override;
  Integer Value() const;
  void SetValue(Integer V);
  Integer MinValue() const noexcept { return FMin; }
  Integer MaxValue() const noexcept { return FMax; }
  void SetBoundsOfValue(Integer Min, Integer Max);
  String Text() const;

 protected:
  void Resize() override;

 private:
  void* FSpin = nullptr;
  Integer FMin = 0, FMax = 0;
};

// A push button that gives the form it stands on its ModalResult when clicked (mrNone: none).
class TButton : public TPushButton {
  HT_DECLARE_CLASS(TButton, TPushButton)
 public:
  using TPushButton::TPushButton;
  TModalResult ModalResult = mrNone;
  void Click() override;
};

// A flat button that never takes the focus.
class TSpeedButton : public TPushButton {
  HT_DECLARE_CLASS(TSpeedButton, TPushButton)
 public:
  explicit TSpeedButton(TComponent* AOwner = nullptr);
};

// The file-open dialog: a filter of "Name|pattern;pattern|Name|pattern..." pairs, only existing files, resizable.
// Like the editing dialogs it asks the edit-dialog hook first (kind "open", the file name in and out).
class TOpenDialog : public TComponent {
  HT_DECLARE_CLASS(TOpenDialog, TComponent)
 public:
  using TComponent::TComponent;
  String Filter;
  String FileName;
  String Title;
  // True with FileName the chosen file's full name; False with FileName unchanged.
  Boolean Execute(TWinControl* Owner = nullptr);
};

// The first form up from a control (nil when it stands on none).
TCustomForm* ParentForm(TWinControl* Control);

// One control as drivers and tests list it: its name, bounds in its form's client pixels, whether it is visible and
// enabled, checked (check boxes and radio buttons), and its text (caption, field text or value).
struct TFormControlInfo {
  String Name;
  TRect Bounds;
  Boolean Visible = false, Enabled = false, Checked = false;
  String Text;
};
// The named controls among Form's components, in the order they were created.
std::vector<TFormControlInfo> DescribeFormControls(TCustomForm& Form);

}  // namespace ht
