// The font of a control: family name, height in pixels with the pixels per inch it was measured at, colour and
// style. Sizes in points follow from the height: Size = -Height * 72 / PixelsPerInch (a negative height is the
// character height, a positive one the cell height; both give the size with the sign turned).
#pragma once

#include "platform/rtl/component.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"
#include "platform/ui/ui_types.h"

namespace ht {

HT_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle, uint8_t>;

class TFont : public TObject {
  HT_DECLARE_CLASS(TFont, TObject)
 public:
  TFont() = default;

  const String& Name() const noexcept { return FName; }
  void SetName(const String& Value);
  Integer Height() const noexcept { return FHeight; }
  void SetHeight(Integer Value);
  // Points, from the height and the pixels per inch (halves away from zero).
  Integer Size() const;
  void SetSize(Integer Value);
  // The resolution Height was measured at; changing it keeps the height in pixels.
  Integer PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles Value);
  void Assign(const TFont& Source);

  // Raised after every change.
  TNotifyEvent OnChange;

 private:
  void Changed();

  String FName = u"Tahoma";
  Integer FHeight = -11;  // 8 points at 96 pixels per inch
  Integer FPixelsPerInch = 96;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
};

}  // namespace ht
