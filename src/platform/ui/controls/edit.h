// The one-line edit of form elements (see form_control_parts.h for what every form control shares).
#pragma once

#include <memory>

#include "platform/ui/controls/form_control_parts.h"

namespace ht {

// ---- TEdit: one line of text ----

class TEdit : public TWinControl {
  HT_DECLARE_CLASS(TEdit, TWinControl)
 public:
  explicit TEdit(TComponent* AOwner = nullptr);
  ~TEdit() override;

  String Text() const;
  void SetText(const String& Value);
  // Characters (code points) the user may type; 0: no limit. Text set by code is cut to the limit too.
  Integer MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(Integer Value);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Shown in place of every character (a password field); 0 shows the text.
  Char PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(Char Value);
  // Grey text shown while the edit is empty.
  const String& TextHint() const noexcept { return FTextHint; }
  void SetTextHint(const String& Value);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // bsSingle (a frame) or bsNone; other values count as bsSingle.
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  // With AutoSize the height follows the font (the height a new edit has for it); SetBounds and SetHeight still
  // set any height until the font changes again.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value);

  // The selection in UTF-16 positions from 0 (the caret when SelLength is 0).
  Integer SelStart() const;
  Integer SelLength() const;
  void SetSelStart(Integer Value);
  void SetSelLength(Integer Value);
  String SelText() const;
  void SelectAll();
  void Clear() { SetText(String()); }

  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnChange;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  void ApplyStyle();
  void ApplyAutoSize();
  void TextChanged();
  void* FEntry = nullptr;  // GtkEntry*
  void* FCss = nullptr;    // GtkCssProvider*
  String FLastText;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  Char FPasswordChar = 0;
  String FTextHint;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FAutoSize = true;
  bool FSettingText = false;
  std::unique_ptr<TFocusFollower> FFocus;
};

}  // namespace ht
