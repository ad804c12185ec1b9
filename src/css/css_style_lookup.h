// Small lookup helpers shared by the computed style's files (not part of the engine's interface).
#pragma once

#include <algorithm>

#include "css/css_computed_style.h"
#include "css/css_values.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht::style_lookup {

inline bool DeclaresIn(const TCSSproperties& Set, TCSSProperty Id) {
  return Id >= 0 && Id < CSSPropertyCount && Set[static_cast<size_t>(Id)];
}

inline bool IsVarFunction(const TCSSToken* T) { return T && T->CType == ctFunction && SameText(T->Name, u"var"); }

inline bool IsLineStyleName(StringView Text, TLineStyle& Style) {
  Integer v = 0;
  if (Text.empty() || !EnumValueByName(u"ls", Text, EnumTypeInfo<TLineStyle>(), v)) return false;
  Style = static_cast<TLineStyle>(v);
  return true;
}

// A time token in milliseconds: seconds for the unit s, else the number as it is; rounded (halves to even) and held
// to 32 bits.
inline Integer Milliseconds(const TCSSToken& T) {
  double v = T.AsFloat();
  if (T.MUnit == muS) v *= 1000;
  return static_cast<Integer>(std::clamp<Int64>(Round(v), -0x7FFFFFFF - 1, 0x7FFFFFFF));
}

inline bool IsSlash(const TCSSToken& T) { return T.CType == ctSlash || T.Name == u"/"; }

// Copies a declaration's parsed length into M; M keeps its owning style and reference.
inline void TakeMeasure(TMeasure& M, const TCSSValue& V) {
  M.FValue = V.Measure.FValue;
  M.FMUnit = V.Measure.FMUnit;
  M.Flags = V.Measure.Flags;
  M.Calc = V.Measure.Calc;
}

inline TMeasure AutoMeasure(TBaseElementStyle* Style) {
  TMeasure m;
  m.Init(Style);
  m.FMUnit = muPX;
  m.Flags = {mfInitial};
  return m;
}

// A declaration's keyword as a member of E; the inherit and unknown-keyword markers (and anything else that is no
// ordinal of E) give Default.
template <class E>
E KeywordOf(PCSSValue V, E Default) {
  if (!V || V->Tokens.empty()) return Default;
  const Cardinal c = V->FirstColor();
  return c < static_cast<Cardinal>(EnumCount<E>()) ? static_cast<E>(c) : Default;
}

}  // namespace ht::style_lookup
