/*
 * Makes fonts on request, caches them under a text key and keeps in each the widths of texts
 * measured with it. A request tries a short table of recent answers, then the keyed dictionary,
 * and only then has the canvas class's font class make a font. The collection has one hold on each
 * cached font, so a count of 1 marks a font nobody else uses, and a sweep before an insertion
 * frees the least recently used of those. Recent entries hold nothing and must be cleared before a
 * font leaves.
 */
#include "canvas/fonts.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtFontWidthRec)
HT_DEFINE_CLASS(THtFont)
HT_DEFINE_CLASS(THtCustomFont)
HT_DEFINE_CLASS(THtFontCollection)

std::unique_ptr<THtFont> THtFontMeta::Create(THtFontCollection*, const String&, Single, THtFontStyles) const {
  RaiseAbstract();
}

std::unique_ptr<THtFontCollection> THtFontCollectionMeta::Create(THtCanvasClass, Boolean) const { RaiseAbstract(); }

// ---- Fonts --------------------------------------------------------------------------------------------------------

THtFont::THtFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : FSize(AHeight * 72 / 96),
      FHeight(AHeight),
      FFamily(AFamily),
      FStyle(AStyle),
      // The width cache grows with what is measured: most fonts of a page measure a few dozen words, and a cache made
      // at full size cost 128 KiB per font (thousands of distinct sizes made gigabytes).
      FWidths(std::make_unique<THtObjectDictionary>(0, true, FieldOffset<&THtFontWidthRec::s>)),
      FOwner(AOwner),
      RealName(AFamily) {
  // Changes RealName alone; FFamily keeps the name as asked for, which is what GetFontFamilies
  // lists. FSize is in points: a height of 16 gives 12.
  if (AOwner && AOwner->CanvasClass()) AOwner->CanvasClass()->DecodeFontFamily(RealName);
}

THtFont::~THtFont() = default;

namespace {
// The characters of s from the 1-based AFirstChar, ALength of them, clamped to the text.
StringView SubText(StringView s, Integer AFirstChar, Integer ALength) {
  // For "abc", first 3 and length 5 give "c": substr cuts the length at the end of the text. It
  // would throw for a start past the end, hence the test before it.
  const size_t First = AFirstChar < 1 ? 0 : static_cast<size_t>(AFirstChar) - 1;
  if (First >= s.size() || ALength <= 0) return StringView();
  return s.substr(First, static_cast<size_t>(ALength));
}
}  // namespace

Boolean THtFont::GetWidth(StringView s, Integer AFirstChar, Integer ALength, Single& W) const {
  const StringView Part = SubText(s, AFirstChar, ALength);
  const Integer Len = static_cast<Integer>(Part.size());
  const Integer Slot = FWidths->IndexOfBuffer(FWidths->HashOf(Part.data(), Len), Part.data(), Len);
  // A miss leaves W as the caller set it.
  if (Slot < 0) return false;
  W = static_cast<THtFontWidthRec*>(FWidths->Items(Slot).Obj)->width;
  return true;
}

void THtFont::AddWidth(StringView s, Single W) {
  auto Rec = std::make_unique<THtFontWidthRec>(s, W);
  FWidths->Add(Rec->s, Rec.get());
  Rec.release();
}

void THtFont::AddWidth(StringView s, Integer AFirstChar, Integer ALength, Single W) {
  AddWidth(SubText(s, AFirstChar, ALength), W);
}

// ---- Font collections ---------------------------------------------------------------------------------------------

namespace {
// Generations are drawn from one count for every collection of the process (collections live on several threads).
UInt64 NextFontGeneration() noexcept {
  // Relaxed order is enough: only the number's uniqueness matters, and no other data is published
  // through it.
  static std::atomic<UInt64> Next{1};
  return Next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// The font table does not own its objects, since hold counts free the fonts; the table of custom
// fonts owns its entries.
THtFontCollection::THtFontCollection(THtCanvasClass ACanvasClass, Boolean AShared)
    : THtObjectDictionary(1024, false, FieldOffset<&THtFont::FFontKey>),
      FCanvasClass(ACanvasClass),
      FShared(AShared),
      FCustomFonts(std::make_unique<THtObjectDictionary>(16, true, FieldOffset<&THtCustomFont::FontNameLower>)),
      FGeneration(NextFontGeneration()) {}

THtFontCollection::~THtFontCollection() {
  // A font still held elsewhere lives on without its collection until its last holder lets go.
  Integer Pos = 0;
  ForgetRecentFonts();
  // Collected first and released after Clear, because the table finds its keys inside the fonts
  // and must not refer to one already freed.
  std::vector<THtFont*> Fonts;
  Fonts.reserve(static_cast<size_t>(Count()));
  while (TObject* Obj = GetNext(Pos)) Fonts.push_back(static_cast<THtFont*>(Obj));
  Clear();
  for (THtFont* Font : Fonts) {
    Font->FOwner = nullptr;
    Font->Release();
  }
}

Integer THtFontCollection::IdleFontCount() const {
  Integer Idle = 0, Pos = 0;
  while (TObject* Obj = GetNext(Pos)) Idle += static_cast<THtFont*>(Obj)->FHolds == 1;
  return Idle;
}

void THtFontCollection::ForgetRecentFonts() noexcept {
  for (TRecentFont& Entry : FRecent) Entry.Font = nullptr, Entry.Used = 0;
}

void THtFontCollection::SweepIdleFonts() {
  ForgetRecentFonts();
  // Changes even when the sweep drops nothing, so callers that keep answers under the old value
  // must ask again.
  FGeneration = NextFontGeneration();
  std::vector<THtFont*> Idle;
  Integer Pos = 0;
  while (TObject* Obj = GetNext(Pos))
    if (static_cast<THtFont*>(Obj)->FHolds == 1) Idle.push_back(static_cast<THtFont*>(Obj));
  if (Idle.size() > static_cast<size_t>(HtMaxIdleFonts)) {
    // With 300 idle fonts Drop stands 44 past the start, and nth_element moves the 44 least
    // recently used before it without sorting the rest.
    const auto Drop = Idle.end() - HtMaxIdleFonts;
    std::nth_element(Idle.begin(), Drop, Idle.end(),
                     [](const THtFont* A, const THtFont* B) { return A->FLastUse < B->FLastUse; });
    for (auto It = Idle.begin(); It != Drop; ++It) {
      THtFont* Font = *It;
      // Must come before Release, which gives up the last hold and frees the font together with
      // the key used here.
      ExtractHashed(HashOf(Font->FFontKey), Font->FFontKey);
      Font->Release();
    }
  }
  // 400 fonts left put the next sweep at 800; 100 left put it at 512, the lowest threshold.
  FSweepAt = std::max(2 * Count(), 2 * HtMaxIdleFonts);
}

void THtFontCollection::BuildKey(String& Key, StringView Family, Single Size, THtFontStyles Style,
                                 const TStringDynArray& FontFeatures) {
  Key.clear();
  AppendAnsiLowerCase(Key, Family);
  Key.push_back(u'|');
  // Sizes 12.341 and 12.344 share the key part "12.34", and the one asked for first sets the
  // height of the font both get.
  AppendFloatToStrDigits(Key, Size, 2);
  Key.push_back(u'|');
  // The mask clears the bits worth 4 and 8, so raw styles 1 and 5 share a key.
  Key.push_back(static_cast<Char>(Style.Raw() & 0xF3));
  for (const String& Feature : FontFeatures) {
    Key.push_back(u'|');
    Key += Feature;
  }
}

String THtFontCollection::FontKeyOf(StringView Family, Single Size, THtFontStyles Style,
                                    const TStringDynArray& FontFeatures) {
  String Key;
  BuildKey(Key, Family, Size, Style, FontFeatures);
  return Key;
}

THtFont* THtFontCollection::GetFont(StringView Family, Single Size, THtFontStyles Style,
                                    const TStringDynArray& FontFeatures) {
  // NaN is tested first because clamp's comparisons cannot bound it; a size of 20000 becomes
  // 10000.
  Size = std::isnan(Size) ? 0 : std::clamp(Size, -HtMaxFontHeight, HtMaxFontHeight);
  const THtFontStyles FaceStyle = Style - THtFontStyles{hfsUnderline, hfsStrikeOut};
  const uint32_t SizeBits = std::bit_cast<uint32_t>(Size);
  // Recent entries do not record font features, so a request with features neither reads nor fills
  // them.
  if (FontFeatures.empty())
    for (TRecentFont& Entry : FRecent)
      if (Entry.Font && Entry.SizeBits == SizeBits && Entry.Style == FaceStyle && Family == Entry.Family) {
        Entry.Used = ++FUseClock;
        Entry.Font->FLastUse = FUseClock;
        Entry.Font->SetStyle(Style);
        return Entry.Font;
      }
  BuildKey(FKey, Family, Size, Style, FontFeatures);
  const Integer Hash = HashOf(FKey);
  const Integer Slot = IndexOfKey(Hash, FKey);
  THtFont* Font;
  if (Slot >= 0) {
    Font = static_cast<THtFont*>(Items(Slot).Obj);
  } else {
    // Before the new font goes in, so that the font handed out now is never the one swept.
    if (Count() >= FSweepAt) SweepIdleFonts();
    // The font gets at most 31 characters of the name, while the key holds all of it: longer names
    // that differ only later still get separate fonts.
    std::unique_ptr<THtFont> Made =
        FCanvasClass->FontClass()->Create(this, String(Family.substr(0, 31)), Size, FaceStyle);
    // The key must be in place before AddHashed, and FCollected must be set for the last Release
    // to free the font.
    Made->FFontKey = FKey;
    Made->FCollected = true;
    Made->Hold();
    AddHashed(Hash, Made->FFontKey, Made.get());
    Font = Made.release();
  }
  Font->FLastUse = ++FUseClock;
  Font->SetStyle(Style);
  if (FontFeatures.empty()) {
    // The least recently asked entry makes way (an empty one counts as never asked).
    TRecentFont* Victim = &FRecent[0];
    for (TRecentFont& Entry : FRecent)
      if (Entry.Used < Victim->Used) Victim = &Entry;
    Victim->Font = Font;
    Victim->Family.assign(Family);
    Victim->SizeBits = SizeBits;
    Victim->Style = FaceStyle;
    Victim->Used = FUseClock;
  }
  // The caller gets no hold: a later miss may sweep the font, so whoever keeps it longer needs a
  // THtFontRef.
  return Font;
}

void THtFontCollection::AddFontFile(const String& FontName, const String& FileName) {
  struct stat St;
  if (::stat(Utf16ToUtf8(FileName).c_str(), &St) != 0) return;
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
  AddFontStream(FontName, Stream);
}

void THtFontCollection::AddFontStream(const String&, TStream&) {}

void THtFontCollection::AssignCustomFonts(THtFontCollection&) {}

THtBytes THtFontCollection::FontBytes() { return THtBytes(); }

void THtFontCollection::GetFontFamilies(TStringList& List) const {
  Integer Pos = 0;
  while (TObject* Obj = GetNext(Pos)) {
    const String& Family = static_cast<THtFont*>(Obj)->Family();
    // A family cached at several sizes or styles turns up once for each of its fonts.
    if (List.IndexOf(Family) < 0) List.Add(Family);
  }
}

}  // namespace ht
