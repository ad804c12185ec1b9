// CSS lengths and numbers (TMeasure) with calc(), and the token cursor that every value reader uses.
#pragma once

#include <memory>

#include "css/css_tokenizer.h"
#include "platform/rtl/set.h"

namespace ht {

class TBaseElementStyle;

// Bit numbers of TMeasureFlags.
enum TMeasureFlag : Byte { mfNotAuto, mfInherit, mfInitial, mfLeft, mfRight, mfCenter, mfTop, mfBottom, mfChanged, mfZero };

// Stored in 16 bits: bit i is the flag of ordinal i.
using TMeasureFlags = TSet<TMeasureFlag, Word>;

// The cursor over a declaration's tokens.
struct TCSSTokenSequence {
  Integer Index = 0;
  PCSSTokens FPTokens = nullptr;
  std::shared_ptr<TCSSTokens> FOwnTokens;  // set when the sequence holds its own copy
  Integer Count = 0;
  PCSSToken T = nullptr;
  Boolean Eof = true;

  void Init(PCSSTokens PTokens);
  void InitStore(const TCSSTokens& ATokens);
  Boolean Next(Integer Steps = 1);
  Integer Position() const;
  // Reads the colour at the cursor; see the rules in the implementation.
  Boolean ReadColor(Cardinal& Color);
};

struct TMeasure {
  Single FValue = 0;
  TMeasureUnit FMUnit = muNone;
  TMeasureFlags Flags;
  // The computed style that owns the measure (not owned): its zoom, its font size for em, its element for rem,
  // vw and vh. Without one a measure converts at zoom 1, 13 px per em and rem, and 0 for viewport units.
  TBaseElementStyle* Style = nullptr;
  Single* Parent = nullptr;            // reference value of percentages and unitless multipliers
  PCSSTokens Calc = nullptr;           // tokens of a calc() declaration, kept alive by its rule

  void Init(TBaseElementStyle* AStyle);
  Boolean GetAuto() const { return !Flags.Contains(mfNotAuto); }
  void SetAuto(Boolean Value);
  void SetValue(Single AValue);
  void SetPixels(Single AValue);
  void SetIntPixels(Integer AValue);
  Boolean Relative() const { return FMUnit == muPercent || GetAuto(); }
  void Assign(const TMeasure& AValue);
  void Parse(const String& s);
  void Decode(TCSSTokenSequence& TS);
  void DecodeCalc();
  String AsString() const;
  Single ToPixels();
  Integer ToIntPixels();

  Single Value() const { return FValue; }
  TMeasureUnit MUnit() const { return FMUnit; }

 private:
  Single Zoom() const;
};

static_assert(sizeof(TMeasure) == 32, "measures are copied by value in many places; keep them small");

// The unit's CSS text ("px", "%", ... ; empty for muNone).
const char16_t* MeasureUnitText(TMeasureUnit Unit);
// A number as "0.###" writes it: at most three decimals, "." as the point, no trailing zeros.
String FormatMeasureNumber(Single Value);

}  // namespace ht
