// Fonts and their caches. A font is never made directly: a THtFontCollection (one per canvas class and process, or a
// private one per document laid out on another thread) makes it through the canvas class's FontClass and keeps it
// under a key of family, size, style and font features. Every font caches the widths of the texts measured in it.
//
// Threads: a collection and its fonts are used by one thread at a time (the shared collection by the main thread,
// a private one by its document's thread); they take no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/base64.h"
#include "base/dictionary.h"
#include "base/font_styles.h"
#include "platform/rtl/object.h"
#include "platform/rtl/string_list.h"

namespace ht {

class THtCanvasMeta;
using THtCanvasClass = const THtCanvasMeta*;
class THtFont;
class THtFontCollection;
class TStream;

using TStringDynArray = std::vector<String>;

// The largest height, in pixels, a font is made at: a style's font size, zoom and scale multiply into any number,
// and the font libraries refuse faces much larger than this (THtFontCollection::GetFont holds heights to it).
inline constexpr Single HtMaxFontHeight = 10000;

// One entry of a font's width cache: the text and its width.
class THtFontWidthRec : public TObject {
  HT_DECLARE_CLASS(THtFontWidthRec, TObject)

 public:
  THtFontWidthRec(StringView As, Single AWidth) : s(As), width(AWidth) {}

  String s;
  Single width;
};

class THtFontMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtFont> Create(THtFontCollection* AOwner, const String& AFamily, Single AHeight,
                                          THtFontStyles AStyle) const;
};

template <class T>
class THtFontMetaImpl : public TClassMetaImpl<T, THtFontMeta> {
 public:
  using TClassMetaImpl<T, THtFontMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtFontMeta>::Create;
  std::unique_ptr<THtFont> Create(THtFontCollection* AOwner, const String& AFamily, Single AHeight,
                                  THtFontStyles AStyle) const override {
    if constexpr (!std::is_abstract_v<T> &&
                  std::is_constructible_v<T, THtFontCollection*, const String&, Single, THtFontStyles>)
      return Construct<T>(AOwner, AFamily, AHeight, AStyle);
    else
      this->RaiseAbstract();
  }
};

using THtFontClass = const THtFontMeta*;

class THtFont : public TObject {
  HT_DECLARE_CLASS_META(THtFont, TObject, THtFontMeta, THtFontMetaImpl)

 public:
  // Made by THtFontCollection::GetFont only. RealName is AFamily passed through the owner's canvas class
  // DecodeFontFamily (AFamily itself without an owner); Size is AHeight * 72 / 96 points; Scale 1.
  THtFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
  ~THtFont() override;

  virtual void SetScale(Single Value) { FScale = Value; }
  virtual void SetStyle(THtFontStyles Value) { FStyle = Value; }
  // The cached width of ALength characters of s from AFirstChar (1-based), found without copying them.
  virtual Boolean GetWidth(StringView s, Integer AFirstChar, Integer ALength, Single& W) const;
  // Stores a width under a text; an entry for the same text is replaced.
  virtual void AddWidth(StringView s, Single W);
  virtual void AddWidth(StringView s, Integer AFirstChar, Integer ALength, Single W);

  const String& FontKey() const { return FFontKey; }
  Single Size() const { return FSize; }
  Single Height() const { return FHeight; }
  const String& Family() const { return FFamily; }
  Single Scale() const { return FScale; }
  THtFontStyles Style() const { return FStyle; }
  THtObjectDictionary& Widths() const { return *FWidths; }
  THtFontCollection* Owner() const { return FOwner; }

  // Written by the collection and the back-end fonts.
  String FFontKey;
  Single FSize = 0;
  Single FHeight = 0;
  String FFamily;
  Single FScale = 1;
  THtFontStyles FStyle;
  std::unique_ptr<THtObjectDictionary> FWidths;
  THtFontCollection* FOwner = nullptr;
  String RealName;
  TStringDynArray FontFeatureSettings;
  Single FixedCharWidth = 0, MinCharWidth = 0, SpaceWidth = 0;
  Boolean Custom = false, Fixed = false;
  Single Ascent = 0, Descent = 0, LineHeight = 0;
  Single UnderlinePosition = 0, UnderlineThikness = 0, StrikeoutPosition = 0;

  // Who keeps the font: its collection while the font is in it, and every THtFontRef on it. The last to let go
  // frees it, so a font a document still uses outlives its eviction from the collection, and the collection itself.
  // A font made outside a collection belongs to its maker: holds never free it.
  Integer FHolds = 0;
  Boolean FCollected = false;
  // The collection's count of lookups when this font was last asked for: its least recently used idle fonts go.
  UInt64 FLastUse = 0;

  void Hold() noexcept { ++FHolds; }
  void Release() noexcept {
    if (--FHolds == 0 && FCollected) delete this;
  }
};

// A pointer to a font that keeps the font alive while held: what keeps a font between layouts and paints (a text
// element, a formula, a recorded text) holds it through this, so that the collection may drop the fonts nobody
// holds. Reads like the plain pointer.
class THtFontRef {
 public:
  THtFontRef() noexcept = default;
  THtFontRef(THtFont* AFont) noexcept : FFont(AFont) {  // NOLINT: converts like the pointer it stands for
    if (FFont) FFont->Hold();
  }
  THtFontRef(const THtFontRef& Other) noexcept : THtFontRef(Other.FFont) {}
  ~THtFontRef() {
    if (FFont) FFont->Release();
  }
  THtFontRef& operator=(THtFont* AFont) noexcept {
    if (AFont != FFont) {
      if (AFont) AFont->Hold();
      THtFont* const Old = FFont;
      FFont = AFont;
      if (Old) Old->Release();
    }
    return *this;
  }
  THtFontRef& operator=(const THtFontRef& Other) noexcept { return *this = Other.FFont; }

  operator THtFont*() const noexcept { return FFont; }  // NOLINT
  THtFont* operator->() const noexcept { return FFont; }
  THtFont* get() const noexcept { return FFont; }

 private:
  THtFont* FFont = nullptr;
};

// A font added from memory or a file (a web font).
class THtCustomFont : public TObject {
  HT_DECLARE_CLASS(THtCustomFont, TObject)

 public:
  THtCustomFont() = default;

  String FontNameLower;  // the key
  String FontName;
  // The bytes, shared by the entries of a collection that registered identical bytes; null when not kept.
  std::shared_ptr<const THtBytes> FontData;
};

class THtFontCollectionMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtFontCollection> Create(THtCanvasClass ACanvasClass, Boolean AShared) const;
};

template <class T>
class THtFontCollectionMetaImpl : public TClassMetaImpl<T, THtFontCollectionMeta> {
 public:
  using TClassMetaImpl<T, THtFontCollectionMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtFontCollectionMeta>::Create;
  std::unique_ptr<THtFontCollection> Create(THtCanvasClass ACanvasClass, Boolean AShared) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, THtCanvasClass, Boolean>)
      return Construct<T>(ACanvasClass, AShared);
    else
      this->RaiseAbstract();
  }
};

using THtFontCollectionClass = const THtFontCollectionMeta*;

// The font cache of a canvas class: a string-keyed table of fonts it holds. The key is the family lower-cased
// (AnsiLowerCase), "|", the size with at most two decimals, "|", one character holding the style byte without
// underline and strike-out (U+0000 for none: keys are compared by length, never as C strings), then "|" and each
// font feature. One cached font serves plain, underlined and struck-out text of one face: GetFont sets the full
// style on it every time, so callers set the style right before drawing.
// Every distinct size makes a font, and a message may ask for thousands: the collection lets go of its least recently
// used fonts that nobody else holds once they are more than HtMaxIdleFonts (a font still held stays, and the sweep
// waits until the collection has doubled, so that fonts a document holds do not make it run at every new font).
inline constexpr Integer HtMaxIdleFonts = 256;

class THtFontCollection : public THtObjectDictionary {
  HT_DECLARE_CLASS_META(THtFontCollection, THtObjectDictionary, THtFontCollectionMeta, THtFontCollectionMetaImpl)

 public:
  THtFontCollection(THtCanvasClass ACanvasClass, Boolean AShared);
  ~THtFontCollection() override;

  // Never fails for a family that is not installed (the back-end font picks a fallback face). A hit allocates
  // nothing. Size is held to -HtMaxFontHeight .. HtMaxFontHeight first (one that is not a number counts as 0).
  virtual THtFont* GetFont(StringView Family, Single Size, THtFontStyles Style,
                           const TStringDynArray& FontFeatures = {});
  // Opens an existing file for reading (others may read and write it) and hands it to AddFontStream; a missing
  // file is ignored.
  virtual void AddFontFile(const String& FontName, const String& FileName);
  // Nothing in the base; a back-end registers the font and records a THtCustomFont.
  virtual void AddFontStream(const String& FontName, TStream& Stream);
  // Nothing in the base; a back-end adds the custom fonts of Source that carry bytes and that it lacks.
  virtual void AssignCustomFonts(THtFontCollection& Source);
  // Empty.
  virtual THtBytes FontBytes();

  // Adds the Family of every cached font to List unless List already holds it.
  void GetFontFamilies(TStringList& List) const;
  // The fonts nobody but the collection holds: HtMaxIdleFonts of them at most after a sweep.
  Integer IdleFontCount() const;
  // Which fonts the collection holds changes only when it lets go of some: while this answers the same, GetFont
  // answers the same question with the same font. Never the same for two collections of one process, so that a
  // caller may keep an answer under this value alone.
  UInt64 Generation() const { return FGeneration; }
  // A font GetFont answered under the current Generation, asked for again without the lookup: the collection counts
  // it as used now and sets Style on it, as GetFont would.
  void Reuse(THtFont* Font, THtFontStyles Style) {
    Font->FLastUse = ++FUseClock;
    Font->SetStyle(Style);
  }
  // The key GetFont looks a font up under.
  static String FontKeyOf(StringView Family, Single Size, THtFontStyles Style,
                          const TStringDynArray& FontFeatures = {});

  THtCanvasClass CanvasClass() const { return FCanvasClass; }
  Boolean Shared() const { return FShared; }
  THtObjectDictionary& CustomFonts() { return *FCustomFonts; }

  Boolean KeepFontData = false;

 protected:
  static void BuildKey(String& Key, StringView Family, Single Size, THtFontStyles Style,
                       const TStringDynArray& FontFeatures);

  THtCanvasClass FCanvasClass;
  Boolean FShared;
  std::unique_ptr<THtObjectDictionary> FCustomFonts;

 private:
  // Lets go of the least recently used idle fonts beyond HtMaxIdleFonts.
  void SweepIdleFonts();

  // Forgets every recent question: their fonts may be about to leave the collection.
  void ForgetRecentFonts() noexcept;

  String FKey;  // reused by GetFont, so that a lookup allocates nothing once it has grown
  // The last few fonts asked for and how: chat text alternates between a handful of fonts (a bold name, the message,
  // a small time), and the same question again is answered without building and hashing the key (another spelling of
  // the same key just misses this). An entry holds no reference: it is forgotten before its font can leave.
  struct TRecentFont {
    THtFont* Font = nullptr;
    String Family;
    uint32_t SizeBits = 0;  // the size's bits: compared as bits, so that -0 and NaN cannot match wrongly
    THtFontStyles Style;
    UInt64 Used = 0;
  };
  static constexpr size_t RecentFontCount = 4;
  TRecentFont FRecent[RecentFontCount];
  UInt64 FUseClock = 0;
  UInt64 FGeneration;
  Integer FSweepAt = 2 * HtMaxIdleFonts;
};

}  // namespace ht
