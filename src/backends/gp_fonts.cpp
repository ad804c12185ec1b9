#include "backends/gp_fonts.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/text_shaping.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtFontGP)
HT_DEFINE_CLASS(TGPPrivateFonts)
HT_DEFINE_CLASS(THtGPFontCollection)

// ---- Character placement --------------------------------------------------------------------------------------------

namespace {

constexpr Cardinal GCP_REORDER = 0x0002;

// One shaping call with the given flags; the placement's arrays take the result.
Integer GetCharacterPlacement(THtMeasureDC DC, const Char* Text, Integer Count, THtCharPlacement& P, Cardinal Flags) {
  if (!DC) return 0;
  gfx::TGfxShapeOutput out{P.Glyphs, P.CharWidths, P.GlyphIndices, P.GlyphFaces, P.GlyphOffsets, P.Faces};
  const int32_t glyphs = gfx::ShapeText(*DC, Text, Count, (Flags & GCP_REORDER) != 0, out);
  if (glyphs < 0) return 0;
  P.GR.lpOrder = P.GlyphIndices.data();
  P.GR.lpDx = P.CharWidths.data();
  P.GR.lpGlyphs = P.Glyphs.data();
  P.GR.nGlyphs = Cardinal(glyphs);
  Integer width = 0;
  for (int32_t i = 0; i < glyphs; ++i) width += P.CharWidths[size_t(i)];
  // The width in the low word and the height in the high word, as the placement call reports a size.
  return Integer((Cardinal(std::lround(DC->PixelSize())) << 16) | (Cardinal(width) & 0xFFFF));
}

}  // namespace

Integer PlaceCharacters(THtMeasureDC DC, const Char* Text, Integer Count, THtCharPlacement& Placement,
                        Boolean RightToLeft) {
  if (Placement.Glyphs.size() < size_t(std::max(Count, 0))) {
    Placement.CharWidths.resize(size_t(Count));
    Placement.Glyphs.resize(size_t(Count));
    Placement.GlyphIndices.resize(size_t(Count));
  }
  Placement.GR.lStructSize = 64;
  Placement.GR.nGlyphs = Cardinal(Placement.Glyphs.size());
  const Cardinal flags = RightToLeft ? 42 : 40;
  Integer result = GetCharacterPlacement(DC, Text, Count, Placement, flags);
  if (result == 0) result = GetCharacterPlacement(DC, Text, Count, Placement, flags + 0x9000000);
  return result;
}

Single GPMeasureString(StringView s, THtFontGP& Font, Boolean RightToLeft, Integer AFirstChar, Integer ALength) {
  return MeasurePlacedRun(s, Font.GDIDC, Font.FHeight, RightToLeft, AFirstChar, ALength);
}

Single MeasurePlacedRun(StringView s, THtMeasureDC DC, Single Height, Boolean RightToLeft, Integer AFirstChar,
                        Integer ALength) {
  if (!DC) return 0;
  // A negative length runs to the end; worked out in 64 bits, since the first character may lie anywhere.
  const Int64 length = ALength < 0 ? Int64(s.size()) - AFirstChar + 1 : ALength;
  if (s.empty() || length <= 0) return 0;
  const Integer first = std::max(AFirstChar, 1);
  if (size_t(first) > s.size()) return 0;
  ALength = Integer(std::min<Int64>(length, Int64(s.size())));
  // One text buffer and one placement per thread, grown and reused: measuring is the hottest call of layout and
  // allocates nothing once they have grown.
  thread_local String text;
  thread_local THtCharPlacement placement;
  text.assign(s.substr(size_t(first - 1), size_t(ALength)));
  std::replace(text.begin(), text.end(), Char(0xA0), Char(' '));
  const bool placed = PlaceCharacters(DC, text.data(), Integer(text.size()), placement, RightToLeft) != 0;
  Int64 sum = 0;
  if (placed)
    for (Cardinal i = 0; i < placement.GR.nGlyphs; ++i) sum += placement.CharWidths[i];
  // The faces are not kept past the call (a thread's buffers outlive the graphics layer at exit).
  placement.Faces.clear();
  return placed ? Single(double(sum) * Height / 1000.0) : 0;
}

namespace {
// Runs up to this long are remembered: words and short phrases, which a conversation repeats in every balloon.
constexpr Integer kCachedRunLength = 64;
// A font remembers at most this many widths; a full cache starts afresh, so any text keeps memory bounded.
constexpr Integer kCachedWidths = 16384;
}  // namespace

Single MeasureKeptRun(StringView s, THtFont& Font, THtMeasureDC DC, Boolean RightToLeft, Integer AFirstChar,
                      Integer ALength) {
  // Widths do not depend on the surface's scale (hcfCacheTextWidth), so the font keeps what it measured left to
  // right, under the characters measured; a change of scale or face empties it.
  const Integer first = std::max(AFirstChar, 1);
  if (RightToLeft || s.empty() || size_t(first) > s.size())
    return MeasurePlacedRun(s, DC, Font.FHeight, RightToLeft, AFirstChar, ALength);
  const Integer rest = Integer(s.size()) - first + 1;
  const Integer length = ALength < 0 ? rest : std::min(ALength, rest);
  if (length <= 0 || length > kCachedRunLength) return MeasurePlacedRun(s, DC, Font.FHeight, false, first, length);
  Single width = 0;
  if (Font.GetWidth(s, first, length, width)) return width;
  width = MeasurePlacedRun(s, DC, Font.FHeight, false, first, length);
  if (Font.Widths().Count() >= kCachedWidths) Font.Widths().Clear();
  Font.AddWidth(s, first, length, width);
  return width;
}

// ---- Fonts ----------------------------------------------------------------------------------------------------------

THtFontGP::THtFontGP(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle), Brush(gfx::TGfxBrush::Solid(0xFF000000)) {
  UpdateFont();
}

void THtFontGP::SetScale(Single Value) {
  if (SameValue(Value, FScale)) return;
  THtFont::SetScale(Value);
  FWidths->Clear();
}

void THtFontGP::SetStyle(THtFontStyles Value) {
  const THtFontStyles decorations = THtFontStyles() + hfsUnderline + hfsStrikeOut;
  const bool onlyDecorations = (Value - decorations) == (FStyle - decorations);
  THtFont::SetStyle(Value);
  if (onlyDecorations) return;
  UpdateFont();
  // Another face measures differently.
  FWidths->Clear();
}

void THtFontGP::UpdateFont() {
  const bool bold = FStyle.Contains(hfsBold), italic = FStyle.Contains(hfsItalic);
  const double em = std::max<double>(FHeight, 1);
  auto* owner = Is<THtGPFontCollection>(FOwner) ? static_cast<THtGPFontCollection*>(FOwner) : nullptr;
  TGPPrivateFonts* privateFonts = owner ? owner->FindPrivateFonts() : nullptr;
  const gfx::TGfxPrivateFonts* store = nullptr;
  std::string family;  // the family the native fonts are made from
  gfx::TGfxFontRef font;
  if (privateFonts && privateFonts->GetFont(RealName)) {
    // A font added from a file or memory, found by the name it was added under.
    Custom = true;
    Fixed = false;
    store = &privateFonts->Fonts;
    family = Utf16ToUtf8(RealName);
    font = gfx::TGfxFont::Create(family, bold, italic, em, store);
    FSize = Single(em);
    MinCharWidth = FHeight / 3;
  } else {
    Custom = false;
    const String trimmed = Trim(RealName);
    gfx::TGfxFontMatch match = gfx::MatchFont(Utf16ToUtf8(trimmed), bold, italic);
    String realName;
    if (match.Found) {
      // The family itself keeps the spelling of the font; a family found through an alias keeps its own name.
      realName = SameText(Utf8ToUtf16(match.Family), trimmed) ? Utf8ToUtf16(match.Family) : trimmed;
    } else {
      // A family that cannot be found measures and draws as Arial and is called so from here on.
      match = gfx::MatchFont("Arial", bold, italic);
      realName = u"Arial";
    }
    if (!match.Family.empty()) font = gfx::TGfxFont::Create(match.Family, bold, italic, em);
    if (font) RealName = realName;
    family = match.Family;
    FSize = Single(std::abs(MulDiv(Integer(Round(FHeight)), 72, 96)));
  }
  if (!font) throw Exception("Invalid font parameter");
  Font = std::move(font);

  // Cell ascent and descent from the face's tables; the line spacing as the interface computes it.
  const gfx::TGfxFontMetrics& t = Font->PrimaryFace()->Metrics();
  const double upem = t.UnitsPerEm > 0 ? t.UnitsPerEm : 2048;
  const double a = t.HasOS2 ? t.WinAscent : t.HheaAscender;
  const double d = t.HasOS2 ? t.WinDescent : -double(t.HheaDescender);
  const double hheaSpan = double(t.HheaAscender) - t.HheaDescender;
  const double lineSpacing = a + d + std::max(0.0, t.HheaLineGap - ((a + d) - hheaSpan));
  LineHeight = Single(em * lineSpacing / upem);
  Ascent = Single(a);
  Descent = Single(d);
  if (a + d != 0) {
    Ascent = Single(LineHeight * a / (a + d));
    Descent = Single(LineHeight * d / (a + d));
  }
  if (!Custom) {
    // What the measuring surface's text metrics add for installed fonts, at the height rounded to pixels.
    const double px = double(Round(FHeight));
    Fixed = t.FixedPitch;
    if (Fixed) Ascent = Single(Ceil(Ascent));
    if (Ascent == 0) Ascent = Single(Round(a * px / upem));
    if (Descent == 0) Descent = Single(Round(d * px / upem));
    const gfx::TGfxFaceRef& face = Font->PrimaryFace();
    MinCharWidth = Single(Round(face->GlyphAdvance(face->GlyphIndex(U'i')) * px / upem));
  }
  GDIFont = gfx::TGfxFont::Create(family, bold, italic, 1000, store);
  if (!GDIFont) throw Exception("Invalid font parameter");
  GDIDC = GDIFont.get();
  UnderlinePosition = Single(Descent / 2.0 - double(Trunc(std::fabs(FHeight) / 18)) / 2.0);
  StrikeoutPosition = Single(Ascent * 0.7 - Ascent);
  SpaceWidth = GPMeasureString(u"Z Z", *this, false) - GPMeasureString(u"ZZ", *this, false);
  if (!Custom) FixedCharWidth = SpaceWidth;
}

// ---- Private fonts ----------------------------------------------------------------------------------------------------

TGPPrivateFonts::TGPPrivateFonts() = default;
TGPPrivateFonts::~TGPPrivateFonts() = default;

void TGPPrivateFonts::AddFont(const String& FontName, const String& FontUrl) {
  const String lower = LowerCase(FontName);
  if (FontNames.IndexOf(lower) >= 0) return;
  std::vector<uint8_t> bytes;
  if (gfx::ReadFontFile(Utf16ToUtf8(FontUrl), bytes)) Fonts.AddFont(Utf16ToUtf8(FontName), bytes.data(), bytes.size());
  FontNames.Add(lower);
}

THtBytes StreamFontBytes(TStream& Stream) {
  if (auto* bytes = Is<TBytesStream>(&Stream) ? static_cast<TBytesStream*>(&Stream) : nullptr) {
    const size_t size = std::min<size_t>(bytes->Bytes().size(), size_t(std::max<Int64>(bytes->Size(), 0)));
    if (size > size_t(GPMaxFontFileSize)) return {};
    return THtBytes(bytes->Bytes().begin(), bytes->Bytes().begin() + long(size));
  }
  const Int64 size = Stream.Size();
  if (size <= 0 || size > GPMaxFontFileSize) return {};
  THtBytes result(static_cast<size_t>(size));
  Stream.SetPosition(0);
  result.resize(size_t(std::max<Int64>(Stream.Read(result.data(), size), 0)));
  return result;
}

Boolean TGPPrivateFonts::AddFontBytes(const String& FontName, const THtBytes& Bytes) {
  const String lower = LowerCase(FontName);
  if (FontNames.IndexOf(lower) >= 0) return Fonts.Has(Utf16ToUtf8(FontName));
  const Boolean added = !Bytes.empty() && Fonts.AddFont(Utf16ToUtf8(FontName), Bytes.data(), Bytes.size());
  FontNames.Add(lower);
  return added;
}

Boolean TGPPrivateFonts::AddFontData(const String& FontName, TStream& FontData) {
  if (FontNames.IndexOf(LowerCase(FontName)) >= 0) return Fonts.Has(Utf16ToUtf8(FontName));
  return AddFontBytes(FontName, StreamFontBytes(FontData));
}

Boolean TGPPrivateFonts::GetFont(const String& FontName) const {
  return FontNames.IndexOf(LowerCase(FontName)) >= 0 && Fonts.Has(Utf16ToUtf8(FontName));
}

// ---- Font collection ----------------------------------------------------------------------------------------------

THtGPFontCollection::~THtGPFontCollection() = default;

TGPPrivateFonts& THtGPFontCollection::PrivateFonts() {
  if (!FPrivateFonts) FPrivateFonts = Construct<TGPPrivateFonts>();
  return *FPrivateFonts;
}

void THtGPFontCollection::AddFontFile(const String& FontName, const String& FileName) {
  PrivateFonts().AddFont(FontName, FileName);
}

void THtGPFontCollection::AddFontStream(const String& FontName, TStream& Stream) {
  const String lower = LowerCase(FontName);
  TGPPrivateFonts& fonts = PrivateFonts();
  if (fonts.FontNames.IndexOf(lower) >= 0 || CustomFonts().Find(lower)) return;  // the first font of a name stays
  auto bytes = std::make_shared<THtBytes>(StreamFontBytes(Stream));
  // The font machinery checks the bytes: what it refuses (no font, too large, past its own bounds) is not kept.
  if (!fonts.AddFontBytes(FontName, *bytes)) return;
  if (CustomFonts().Count() >= GPMaxCustomFonts) return;
  std::shared_ptr<const THtBytes> kept;
  for (Integer i = 0; i < CustomFonts().Capacity() && !kept; ++i) {
    auto* font = static_cast<THtCustomFont*>(CustomFonts().Items(i).Obj);
    if (font && font->FontData && *font->FontData == *bytes) kept = font->FontData;
  }
  if (!kept) {
    if (bytes->size() > GPMaxKeptFontBytes - std::min(FKeptFontBytes, GPMaxKeptFontBytes)) return;
    FKeptFontBytes += bytes->size();
    kept = std::move(bytes);
  }
  auto entry = Construct<THtCustomFont>();
  entry->FontNameLower = lower;
  entry->FontName = FontName;
  entry->FontData = std::move(kept);
  CustomFonts().Add(entry->FontNameLower, entry.get());
  entry.release();
}

void AddMissingCustomFonts(THtFontCollection& Dest, THtFontCollection& Source) {
  THtObjectDictionary& source = Source.CustomFonts();
  for (Integer i = 0; i < source.Capacity(); ++i) {
    auto* font = static_cast<THtCustomFont*>(source.Items(i).Obj);
    if (!font || !font->FontData || font->FontData->empty() || Dest.CustomFonts().Find(font->FontNameLower)) continue;
    TBytesStream stream(*font->FontData);
    Dest.AddFontStream(font->FontName, stream);
  }
}

void THtGPFontCollection::AssignCustomFonts(THtFontCollection& Source) { AddMissingCustomFonts(*this, Source); }

}  // namespace ht
