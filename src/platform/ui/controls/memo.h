// The multi-line memo of form elements (see form_control_parts.h for what every form control shares).
#pragma once

#include <memory>

#include "platform/ui/controls/form_control_parts.h"

namespace ht {

// ---- TMemo: several lines of text ----
//
// Text joins the lines with "\n"; text set with "\r\n" or "\r" line breaks is kept with "\n".

class TMemo : public TWinControl {
  HT_DECLARE_CLASS(TMemo, TWinControl)
 public:
  explicit TMemo(TComponent* AOwner = nullptr);
  ~TMemo() override;

  String Text() const;
  void SetText(const String& Value);
  Integer LineCount() const;
  // A line without its line break; empty out of range.
  String Lines(Integer Index) const;
  // Characters (code points) the user may type in all; 0: no limit.
  Integer MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(Integer Value);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Which scroll bars show when the text does not fit (ssNone: none; the text scrolls with the caret).
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  // Tab types a tab character (otherwise it moves the focus on).
  bool WantTabs() const noexcept { return FWantTabs; }
  void SetWantTabs(bool Value);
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
  void TextChanged();
  void* FScrolled = nullptr;  // GtkScrolledWindow*
  void* FView = nullptr;      // GtkTextView*
  void* FCss = nullptr;
  String FLastText;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FWantTabs = false;
  bool FLimiting = false;
  bool FSettingText = false;
  std::unique_ptr<TFocusFollower> FFocus;
};

}  // namespace ht
