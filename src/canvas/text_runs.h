// Text on its way to the canvas: the drawing options of a piece of text (THtTextStyle), the runs a text is cut into
// before layout (THtTextRun, THtTextRuns) and the splitting itself (SplitStringToRuns, which every canvas class's
// SplitString uses).
//
// A run is a word, a number, a group of punctuation, a single CJK character, a group of blanks, tabs or no-break
// spaces, or one line break. Its flags say where a line may break around it; its bidi class is that of its text.
// Positions are 1-based and count UTF-16 code units.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object_list.h"
#include "base/small_blocks.h"
#include "css/css_properties.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"

namespace ht {

// The drawing options of one piece of text that are not part of the font. A default-made record is the one Reset
// gives: every field zero, false or empty, Opacity 1.
struct THtTextStyle {
  Single WordSpacing = 0;    // extra space at each blank, in pixels
  Single LetterSpacing = 0;  // extra space between characters, in pixels
  Single Opacity = 1;        // 0 to 1
  String FontFeatures;       // CSS font-feature settings text
  TCSSTextOverflow Overflow = toClip;
  Boolean Shadow = false;
  Boolean RTL = false;
  Cardinal Color = 0;  // ARGB
  Cardinal ShadowColor = 0;
  Cardinal DecorationColor = 0;  // underline and strike-out
  TCSSTextDecorationStyle DecorationStyle = tsSolid;
  Single ShadowX = 0, ShadowY = 0, ShadowBlur = 0;
  TCSSWritingMode WritingMode = wmHorizontalTB;

  void Reset() { *this = THtTextStyle(); }
  static THtTextStyle Default() { return THtTextStyle(); }
};

// The process-wide default record, for text measured without an element's style.
const THtTextStyle& DefaultTextStyle();

HT_ENUM(THtTextRunFlag, trfSpace, trfBlank, trfRTL, trfBreakBefore, trfBreakAfter, trfLineBreak,
        trfProhibitRightBreak, trfProhibitLeftBreak, trfHidden, trfProcessed, trfBlock, trfOutofFlow, trfInlineStart,
        trfInlineEnd, trfCollapsible, trfText, trfSpellIncorrect, trfHyphen, trfTab, trfBidiOverride)
// trfBidiOverride (layout): the block's characters stand in the order of its Bidi class whatever their own classes
// (unicode-bidi: bidi-override), so painting draws them without reordering them.
using THtTextRunFlags = TSet<THtTextRunFlag, uint32_t>;

class THtTextRun;

// Runs are made through their class reference with the plain constructor, so layout's line blocks (a subclass)
// come out of the same splitting.
class THtTextRunMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtTextRun> CreateRun() const;
};

template <class T>
class THtTextRunMetaImpl : public TClassMetaImpl<T, THtTextRunMeta> {
 public:
  using TClassMetaImpl<T, THtTextRunMeta>::TClassMetaImpl;
  using TClassMetaImpl<T, THtTextRunMeta>::Create;
  std::unique_ptr<THtTextRun> CreateRun() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return Construct<T>();
    else
      this->RaiseAbstract();
  }
};

using THtTextRunClass = const THtTextRunMeta*;

// Runs and line blocks come by the hundred thousand in a long conversation, one or two per text node: they take their
// memory from the small-block pool, which makes and frees them in a few instructions and without a heap header.
class THtTextRun : public TObject, public TPooled {
  HT_DECLARE_CLASS_META(THtTextRun, TObject, THtTextRunMeta, THtTextRunMetaImpl)

 public:
  THtTextRun() = default;

  Integer Start = 0;  // 1-based index of the first character in the split text
  Integer Count = 0;  // UTF-16 code units
  Integer Line = 0;   // set by line breaking
  Single LogicalWidth = 0;
  THtTextRunFlags Flags;
  // One byte: a line block keeps its vertical alignment in the three bytes after it.
  THtTextRunBidi Bidi : 8 = bdLTR;
};

// Most texts of a chat are one word: the list keeps one run in a slot of its own, and a longer array in the pool.
class THtTextRuns : public THtPooledObjectList {
  HT_DECLARE_CLASS(THtTextRuns, THtPooledObjectList)

 public:
  explicit THtTextRuns(bool AOwnsObjects = true) : THtPooledObjectList(AOwnsObjects) {}

  THtTextRun* GetRun(Integer Index) const { return static_cast<THtTextRun*>(Get(Index)); }

  Single FontScale = 0;
};

// Appends the runs of s to Runs in text order, each made from RunClass; Runs is not cleared first. Sets only
// trfSpace, trfBlank, trfBreakBefore, trfBreakAfter, trfLineBreak and trfTab. One pass, constant work per
// character. A surrogate pair never straddles two runs.
void SplitStringToRuns(StringView s, THtTextRuns& Runs, THtTextRunClass RunClass);

// True for the characters that split into one run each and that the test canvas measures full width:
// U+3000 to U+30FF, U+4E00 to U+9FFF and U+F900 to U+FAFF.
inline bool IsCJKRunChar(Char c) {
  const unsigned hi = static_cast<unsigned>(c) >> 8;
  return (hi >= 0x4E && hi <= 0x9F) || hi == 0xF9 || hi == 0xFA || hi == 0x30;
}

}  // namespace ht
