// The number box of form elements (see form_control_parts.h for what every form control shares).
#pragma once

#include <memory>

#include "platform/ui/controls/form_control_parts.h"

namespace ht {

HT_ENUM(TNumberBoxMode, nbmInteger, nbmFloat, nbmCurrency)

// ---- TNumberBox: a number with up and down steps ----
//
// Text is what the box shows; Value is that text read as a number ("." for the decimal point, whatever the
// locale; "," is taken for it too when there is no "."), held inside the limits. Numbers are shown with "."
// too: whole numbers in nbmInteger, up to Decimal digits after the point (trailing zeros dropped) in nbmFloat,
// exactly Decimal digits in nbmCurrency. Limits: both are 0 at first, which sets none; MinValue is the lowest
// value once it is not 0 or lies below MaxValue, and MaxValue the highest once it lies above MinValue. Typed text
// that is not a number stands until the user leaves the box or presses Enter, when the last valid value comes
// back.

// Its height follows its font (a line of text and the box around it), as a picker's and a combo box's do; SetBounds
// and SetHeight still set any height until the font changes again.
class TNumberBox : public TWinControl {
  HT_DECLARE_CLASS(TNumberBox, TWinControl)
 public:
  explicit TNumberBox(TComponent* AOwner = nullptr);
  ~TNumberBox() override;

  String Text() const;
  // A number is held inside the limits and shown in the mode's form; other text (an empty one included) leaves
  // the box empty, and Value is then 0 held inside the limits.
  void SetText(const String& Value);
  Double Value() const;
  void SetValue(Double Value);
  Integer ValueInt() const;
  void SetValueInt(Integer Value) { SetValue(Value); }

  TNumberBoxMode Mode() const noexcept { return FMode; }
  void SetMode(TNumberBoxMode Value);
  // Digits after the decimal point in nbmFloat and nbmCurrency, 0 .. 15; default 2.
  Integer Decimal() const noexcept { return FDecimal; }
  void SetDecimal(Integer Value);
  Double MinValue() const noexcept { return FMinValue; }
  void SetMinValue(Double Value);
  Double MaxValue() const noexcept { return FMaxValue; }
  void SetMaxValue(Double Value);
  // True when MaxValue > MinValue, so that Value is held between them.
  bool HasLimits() const noexcept { return FMaxValue > FMinValue; }
  // The lowest and highest value the box takes (the limits that apply, else the range a double holds exactly).
  Double LowestValue() const noexcept;
  Double HighestValue() const noexcept;
  // The step of the arrow buttons and keys (default 1) and of Page Up / Page Down (default 10).
  Double SmallStep() const noexcept { return FSmallStep; }
  void SetSmallStep(Double Value);
  Double LargeStep() const noexcept { return FLargeStep; }
  void SetLargeStep(Double Value);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);

  // The text a value is shown as in the current mode (held inside the limits first).
  String FormatValue(Double Value) const;

  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnChange;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  Double Clamp(Double Value) const;
  void ApplyRange();
  void ApplyStyle();
  void TextChanged();
  void* FSpin = nullptr;  // GtkSpinButton*
  void* FCss = nullptr;
  String FLastText;
  Double FLastValue = 0;
  TNumberBoxMode FMode = nbmInteger;
  Integer FDecimal = 2;
  Double FMinValue = 0, FMaxValue = 0;
  Double FSmallStep = 1, FLargeStep = 10;
  bool FReadOnly = false;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FSettingText = false;
  Integer FChrome = 0;  // height beyond a line of text
  std::unique_ptr<TFocusFollower> FFocus;
};

}  // namespace ht
