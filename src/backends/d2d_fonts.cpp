/*
 * Turns font requests into text formats with measured metrics, and keeps font files in memory so
 * that they can be used by name. Bytes come in through AddFontStream, wait in the store's table
 * and move into a graphics-layer collection at the next lookup, so adding several fonts costs one
 * build. UpdateFormat takes weight and stretch out of the requested name, looks in the owner's
 * store and then in the shared one, and checks that a layout can be made. ReadMetrics then scales
 * the face's design units to pixels.
 */
#include "backends/d2d_fonts.h"

#include <algorithm>
#include <cmath>

#include "backends/d2d_canvas.h"
#include "backends/gp_fonts.h"
#include "canvas/text_runs.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(TDXCustomFont)
HT_DEFINE_CLASS(TDXCustomFontCollection)
HT_DEFINE_CLASS(TDXCustomFonts)
HT_DEFINE_CLASS(THtDXFontCollection)
HT_DEFINE_CLASS(THtFontDX)

// ---- Typography -----------------------------------------------------------------------------------------------------

Cardinal MakeFontFeature(StringView Name) {
  // Only the low byte of each character is kept: "kern" (6B 65 72 6E) gives 0x6E72656B. A shorter
  // name leaves the upper bytes zero.
  Cardinal tag = 0;
  for (size_t i = 0; i < 4 && i < Name.size(); ++i) tag |= Cardinal(Name[i] & 0xFF) << (8 * i);
  return tag;
}

const std::vector<gfx::TGfxFontFeature>& DefaultTypography() {
  static const std::vector<gfx::TGfxFontFeature> features = {
      {MakeFontFeature(u"lnum"), 0}, {MakeFontFeature(u"pnum"), 0}, {MakeFontFeature(u"onum"), 0},
      {MakeFontFeature(u"tnum"), 0}, {MakeFontFeature(u"kern"), 1}, {MakeFontFeature(u"liga"), 1},
      {MakeFontFeature(u"clig"), 1}, {MakeFontFeature(u"calt"), 1}, {MakeFontFeature(u"ccmp"), 1}};
  return features;
}

std::vector<gfx::TGfxFontFeature> TypographyFor(const THtFont& Font) {
  std::vector<gfx::TGfxFontFeature> own;
  for (const String& entry : Font.FontFeatureSettings) {
    const size_t eq = entry.find(u'=');
    // Without '=' eq is npos and substr takes the whole entry, so "smcp" is a name with value 1,
    // while "liga=0" switches a default feature off.
    const StringView name = StringView(entry).substr(0, eq);
    if (name.size() != 4 || name == u"auto") continue;
    Integer value = 1;
    if (eq == String::npos || !TryStrToInt(StringView(entry).substr(eq + 1), value)) value = 1;
    own.push_back({MakeFontFeature(name), Cardinal(value)});
  }
  if (own.empty()) return DefaultTypography();
  // A default is added only when its tag is absent, so "liga=0" alone gives liga 0 followed by the
  // other eight defaults.
  for (const gfx::TGfxFontFeature& d : DefaultTypography())
    if (std::none_of(own.begin(), own.end(), [&](const gfx::TGfxFontFeature& f) { return f.Tag == d.Tag; }))
      own.push_back(d);
  return own;
}

// ---- Fonts kept in memory -------------------------------------------------------------------------------------------

void TDXCustomFonts::AddFontStream(const String& AFontName, TStream& AStream) {
  auto bytes = std::make_shared<const THtBytes>(StreamFontBytes(AStream));
  if (bytes->empty()) return;
  std::shared_ptr<const THtBytes> shared;
  // An entry with equal bytes lends its buffer to the new one. Sizes are compared first, so the
  // contents are read only when the lengths agree.
  for (const auto& font : Order) {
    if (font->FontData->size() != bytes->size() || *font->FontData != *bytes) continue;
    if (font->FontName == AFontName) return;
    shared = font->FontData;
    break;
  }
  if (!shared) {
    // The inner min keeps the unsigned subtraction from wrapping. With 100 MiB kept, a new file of
    // up to 28 MiB still fits; bytes shared with an entry are not counted again.
    if (bytes->size() > DXMaxKeptFontBytes - std::min(FKeptBytes, DXMaxKeptFontBytes)) return;
    FKeptBytes += bytes->size();
    shared = std::move(bytes);
  }
  auto entry = std::make_shared<TDXCustomFont>();
  entry->FontName = AFontName;
  entry->FFontNameLower = LowerCase(AFontName);
  entry->FontData = std::move(shared);
  auto it = FontList.find(entry->FFontNameLower);
  if (it != FontList.end()) {
    // The replaced entry leaves the store; a collection it was built into keeps it.
    std::replace(Order.begin(), Order.end(), it->second, entry);
    // The map changes after Order, because the replace above searches for the old pointer that
    // it->second still holds.
    it->second = entry;
  } else {
    // The limit is tested only for a new name, so a stored name can still be replaced when the
    // table is full.
    if (Order.size() >= DXMaxCustomFonts) return;
    FontList.emplace(entry->FFontNameLower, entry);
    Order.push_back(entry);
  }
  FUpdated = true;
}

Boolean TDXCustomFonts::HasFont(const String& FontName, const gfx::TGfxPrivateFonts*& Collection) {
  Collection = nullptr;
  if (FUpdated) {
    auto collection = std::make_unique<TDXCustomFontCollection>();
    for (const auto& font : Order) {
      // An entry built earlier keeps its collection. A replacement is a new entry with a null
      // Collection, so it lands in this one and lookups move over to it.
      if (font->Collection) continue;
      font->Collection = collection.get();
      collection->FontList.push_back(font);
      // The graphics layer checks the bytes; a font it refuses is never found.
      collection->FontCollection.AddFont(Utf16ToUtf8(font->FontName), font->FontData->data(),
                                         font->FontData->size());
    }
    // The pointers set above and the one handed out below stay valid when this vector grows, since
    // it holds unique_ptrs and not the collections themselves.
    CollectionList.push_back(std::move(collection));
    FUpdated = false;
  }
  const auto it = FontList.find(LowerCase(FontName));
  if (it == FontList.end() || !it->second->Collection) return false;
  const gfx::TGfxPrivateFonts& fonts = it->second->Collection->FontCollection;
  // The table knows a name even when the graphics layer refused its file, so the collection itself
  // is asked as well.
  if (!fonts.Has(Utf16ToUtf8(FontName))) return false;
  Collection = &fonts;
  return true;
}

THtDXFontCollection::~THtDXFontCollection() = default;

void THtDXFontCollection::AddFontStream(const String& FontName, TStream& Stream) {
  if (!FFonts) FFonts = std::make_unique<TDXCustomFonts>();
  FFonts->AddFontStream(FontName, Stream);
  const auto it = FFonts->FontList.find(LowerCase(FontName));
  // A refused font leaves no entry under a new name, and then nothing is recorded.
  if (it == FFonts->FontList.end()) return;
  // Recorded as a custom font too, so that other collections (a print job's) can take it over.
  auto* kept = static_cast<THtCustomFont*>(CustomFonts().Find(it->first));
  if (!kept) {
    auto entry = Construct<THtCustomFont>();
    entry->FontNameLower = it->first;
    kept = entry.get();
    CustomFonts().Add(entry->FontNameLower, entry.get());
    // Ownership is given up only after Add has returned, so an exception from Add still frees the
    // entry.
    entry.release();
  }
  kept->FontName = it->second->FontName;
  kept->FontData = it->second->FontData;
}

void THtDXFontCollection::AssignCustomFonts(THtFontCollection& Source) { AddMissingCustomFonts(*this, Source); }

// ---- THtFontDX ------------------------------------------------------------------------------------------------------

THtFontDX::THtFontDX(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  UpdateFormat();
}

namespace {

struct TNameEnding {
  const char16_t* Ending;
  Integer Weight;   // 0: kept
  Integer Stretch;  // 0: kept
};

// Tested in this order; the first that matches is cut off.
constexpr TNameEnding kNameEndings[] = {
    {u" NARROW", 0, 1}, {u" BLACK", 900, 0},  {u" BOLD", 700, 0},       {u" EXTRABOLD", 800, 0},
    {u" MEDIUM", 500, 0}, {u" LIGHT", 300, 0}, {u" EXTRALIGHT", 200, 0}, {u" REGULAR", 400, 0},
};

const gfx::TGfxPrivateFonts* MemoryCollectionOf(THtFontCollection* Collection, const String& Name) {
  auto* dx = Is<THtDXFontCollection>(Collection) ? static_cast<THtDXFontCollection*>(Collection) : nullptr;
  const gfx::TGfxPrivateFonts* found = nullptr;
  if (dx && dx->CustomFontStore() && dx->CustomFontStore()->HasFont(Name, found)) return found;
  return nullptr;
}

}  // namespace

// RealName is left as asked, ending included, unless Arial takes over, so a later call with
// another height or style finds the same family and weight ending again.
void THtFontDX::UpdateFormat() {
  Weight = FStyle.Contains(hfsBold)         ? 700
           : FStyle.Contains(hfsUltraLight) ? 200
           : FStyle.Contains(hfsLight)      ? 300
                                            : 400;
  Stretch = 5;
  const String asked = RealName;
  String name = asked;
  const String upper = UpperCase(name);
  // An ending overrides the style's weight: "Foo Light" in bold becomes "Foo" at 300. Only one is
  // cut, so "Foo Bold Narrow" is looked up as "Foo Bold" with stretch 1. The leading space keeps "
  // BOLD" from matching "Foo ExtraBold".
  for (const TNameEnding& e : kNameEndings) {
    const StringView ending(e.Ending);
    // The strict comparison keeps a name that consists only of an ending from becoming empty.
    if (upper.size() > ending.size() && StringView(upper).substr(upper.size() - ending.size()) == ending) {
      name.resize(name.size() - ending.size());
      if (e.Weight) Weight = e.Weight;
      if (e.Stretch) Stretch = e.Stretch;
      break;
    }
  }
  bool replaced = false;
  const gfx::TGfxPrivateFonts* collection = MemoryCollectionOf(FOwner, name);
  if (!collection) {
    THtFontCollection* shared = THtCanvasDX::ClassRef()->SharedFontCollection();
    if (shared != FOwner) collection = MemoryCollectionOf(shared, name);
  }
  Custom = collection != nullptr;
  // Arial replaces Helvetica only when neither store has the name and the system has no match for
  // it.
  if (!collection && SameText(name, u"Helvetica") && !gfx::MatchFont("Helvetica", false, false).Found) {
    name = u"Arial";
    replaced = true;
  }
  Font = gfx::TGfxTextFormat();
  Font.Family = Utf16ToUtf8(name);
  Font.Collection = collection;
  Font.Weight = Weight;
  Font.Stretch = Stretch;
  Font.Italic = FStyle.Contains(hfsItalic);
  // A zero height still needs a usable size to build the format; its metrics are cleared at the
  // end.
  Font.Size = std::max<Single>(1, FHeight);
  if (!gfx::TGfxTextLayout::Create(u"i", 1, Font, 0, 0)) {
    // No font loads under that name at all: Arial at 10 pixels.
    Font.Family = "Arial";
    Font.Collection = nullptr;
    Font.Stretch = 5;
    Font.Size = 10;
    replaced = true;
    Custom = false;
  }
  RealName = replaced ? String(u"Arial") : asked;
  Measurer = gfx::TGfxLineMeasurer::Create(Font);
  IsTimes = LowerCase(FFamily).starts_with(u"times");
  // Needs the finished Font: after the fallback it reads the face of Arial, not of the family
  // asked for.
  ReadMetrics();
  if (FHeight == 0) {
    FSize = 0;
    FHeight = 0;
    SpaceWidth = 0;
    Ascent = 0;
    Descent = 0;
  }
}

void THtFontDX::ReadMetrics() {
  Fixed = false;
  // The huge box keeps the width limit from affecting the measured letter. Without a layout the
  // earlier metrics stay as they were.
  auto layout = gfx::TGfxTextLayout::Create(u"i", 1, Font, 2147483648.0f, 2147483648.0f);
  if (!layout) return;
  const gfx::TGfxFaceLineMetrics& m = layout->FaceMetrics();
  const double u = m.UnitsPerEm > 0 ? m.UnitsPerEm : 2048;
  // FSize 12 gives 16 pixels. The underline and strikethrough scale with this value, the ascent
  // and descent with FHeight.
  const double px = double(FSize) * 96 / 72;
  Underline = Single((-m.UnderlinePosition - m.UnderlineThickness / 2.0) / u * px);
  // Cut to whole pixels but at least one: 150 units of 2048 at 16 pixels are 1.17, so 1.
  UnderlineHeight = std::max<Integer>(1, Integer(Trunc(m.UnderlineThickness / u * px)));
  Strike = Single(m.StrikethroughPosition / u * px);
  Ascent = Single(m.Ascent / u * FHeight);
  Descent = Single(m.Descent / u * FHeight);
  LineSpacing = 0;
  LineHeight = Ascent + Descent + LineSpacing;
  MinCharWidth = layout->WidthIncludingTrailingWhitespace();
  SpaceWidth = DXMeasureString(u"     ", *this, DefaultTextStyle(), 1, -1) / 5;
  UnderlinePosition = Underline;
  UnderlineThikness = Single(UnderlineHeight);
  // The sign turns here: Strike counts upwards from the baseline, this field downwards.
  StrikeoutPosition = -Strike;
}

}  // namespace ht
