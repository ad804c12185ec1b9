/*
 * Setters store a value and raise OnChange only when it differs from the current one; Assign
 * copies every field and notifies once, even if nothing differed.
 */
#include "platform/ui/graphics.h"

#include "platform/rtl/numbers.h"

namespace ht {

HT_DEFINE_CLASS(TFont)

void TFont::SetName(const String& Value) {
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetHeight(Integer Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

Integer TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// 8 points at 96 pixels per inch is 10.67, stored as -11; Size turns that into 8.25 and answers 8.
void TFont::SetSize(Integer Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetPixelsPerInch(Integer Value) {
  if (Value <= 0 || Value == FPixelsPerInch) return;
  FPixelsPerInch = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::Assign(const TFont& Source) {
  if (&Source == this) return;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FPixelsPerInch = Source.FPixelsPerInch;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  Changed();
}

// Runs after the fields are stored, so a handler reads the new values.
void TFont::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace ht
