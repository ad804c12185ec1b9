#include "backends/gdi_fonts.h"

#include <algorithm>

#include "platform/gfx/gdi_dc.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtFontCollectionGDI)
HT_DEFINE_CLASS(THtFontGDI)

namespace {
constexpr Integer kEm = 1000;
}

THtFontGDI::THtFontGDI(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  MakeFont();
  ReadMetrics();
}

void THtFontGDI::MakeFont() {
  const bool bold = FStyle.Contains(hfsBold), italic = FStyle.Contains(hfsItalic);
  auto* owner = Is<THtGPFontCollection>(FOwner) ? static_cast<THtGPFontCollection*>(FOwner) : nullptr;
  TGPPrivateFonts* privateFonts = owner ? owner->FindPrivateFonts() : nullptr;
  if (privateFonts && privateFonts->GetFont(RealName)) {
    Custom = true;
    Font = gfx::TGfxFont::Create(Utf16ToUtf8(RealName), bold, italic, kEm, &privateFonts->Fonts);
    return;
  }
  Custom = false;
  // Whatever the configuration binds the name to: a family of the same metrics, or its fallback.
  const gfx::TGfxFontMatch match = gfx::MatchFont(Utf16ToUtf8(Trim(RealName)), bold, italic);
  Font = match.Family.empty() ? nullptr : gfx::TGfxFont::Create(match.Family, bold, italic, kEm);
}

void THtFontGDI::SetStyle(THtFontStyles Value) {
  // Underline and strike-out are drawn apart from the glyphs: the face, and what it measured, stay. The collection
  // sets the style on every request for the font, so matching the face again each time would cost a font lookup
  // and the kept widths per text element.
  const bool sameFace = Value.Contains(hfsBold) == FStyle.Contains(hfsBold) &&
                        Value.Contains(hfsItalic) == FStyle.Contains(hfsItalic);
  THtFont::SetStyle(Value);
  if (sameFace && Font) return;
  MakeFont();
  // Another face measures otherwise.
  Widths().Clear();
}

Int64 THtFontGDI::TextExtent(const String& Text) const {
  return Font ? gfx::GdiTextExtent(*Font->PrimaryFace(), kEm, Text) : 0;
}

void THtFontGDI::ReadMetrics() {
  const double k = FHeight / double(kEm), H = kEm;
  gfx::TGdiTextMetrics tm;
  if (Font && !Custom) RealName = Utf8ToUtf16(Font->PrimaryFace()->FamilyName());
  if (!Font || !gfx::GdiTextMetricsOf(*Font->PrimaryFace(), kEm, tm) || tm.tmHeight <= 0) {
    Ascent = Single(0.8 * H * k);
    Descent = Single(0.2 * H * k);
    LineHeight = Single(1.1 * H * k);
    MinCharWidth = SpaceWidth = Single(H * k);
    return;
  }
  Fixed = tm.FixedPitch;
  EmAscent = tm.tmAscent;
  const gfx::TGfxFontMetrics& fm = Font->PrimaryFace()->Metrics();
  if (fm.UnitsPerEm > 0 && fm.StrikeoutSize > 0) {
    EmStrikeout = Integer(Round(double(fm.StrikeoutPosition) * H / fm.UnitsPerEm));
    EmStrikeoutSize = std::max<Integer>(Integer(Round(double(fm.StrikeoutSize) * H / fm.UnitsPerEm)), 1);
  } else {
    EmStrikeout = Integer(Round(tm.tmAscent * 0.3));
    EmStrikeoutSize = std::max<Integer>(Integer(Round(H / 20)), 1);
  }
  Ascent = Single(tm.tmAscent * k);
  Descent = Single(tm.tmDescent * k);
  LineHeight = Single((tm.tmHeight + tm.tmExternalLeading) * k);
  MinCharWidth = Single(double(TextExtent(u"iiii")) * k / 4);
  // Twelve spaces after an "i", less the "i", both at the em: the spaces alone, scaled once.
  SpaceWidth = Single(k * double(TextExtent(u"i            ") - TextExtent(u"i")) / 12);
  if (Fixed) FixedCharWidth = SpaceWidth;
  if (tm.tmAscent + tm.tmDescent > 2 * H) {
    // Very tall boxes are compressed to the em.
    const double a = H * tm.tmAscent / tm.tmHeight;
    Ascent = Single(a * k);
    Descent = Single((H - a) * k);
    LineHeight = Ascent + Descent;
  }
}

}  // namespace ht
