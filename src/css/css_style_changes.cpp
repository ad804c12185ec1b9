// Change detection between two style passes, the saved values transitions start from, and the transform with its
// animated components.
#include <algorithm>
#include <array>
#include <cstdint>

#include "base/fast_string_list.h"
#include "css/css_computed_style.h"
#include "css/css_style_lookup.h"
#include "css/css_styled_node.h"
#include "css/css_transform.h"
#include "css/css_transition.h"

namespace ht {

using namespace style_lookup;

namespace {

// A value computed when it is used (calc(), var() ...): its number or colour cell says nothing, its tokens do.
bool IsFunctionValue(const TCSSValue& V) { return !V.Tokens.empty() && V.Tokens[0].CType == ctFunction; }

TCSSProperty IdOf(const TCSSPropRec* P) { return P ? P->ID : cspUnknown; }

// The first token of a number property when it holds a number (1, 50%, 2s); nullptr for a keyword (z-index:
// auto), whose cell holds an ordinal rather than a number, or for no token.
const TCSSToken* NumberToken(const TCSSValue& V) {
  if (V.Tokens.empty()) return nullptr;
  const TCSSToken& t = V.Tokens[0];
  return t.CType == ctNumber || t.CType == ctPercentage || t.CType == ctDimension ? &t : nullptr;
}

// What a number property's saved entry keeps: the number and its unit (1s is not 1ms), or the tokens' hash of a
// keyword (Auto set).
void SaveNumber(TCSSPropValueRec& R, const TCSSValue& V) {
  const TCSSToken* t = NumberToken(V);
  R.SetSingle(t ? t->AsFloat() : 0);
  R.Unit = t ? t->MUnit : muNone;
  R.Auto = !t && !V.Tokens.empty();
  if (R.Auto) R.Hash = V.TokensHash();
}

bool ValueChanged(const TCSSValue& V, const TCSSPropValueRec& L) {
  const TCSSPropertyType type = L.Prop->PropType;
  if (type != cptComplex && (L.FunctionValue || IsFunctionValue(V)))
    return L.FunctionValue != IsFunctionValue(V) || V.TokensHash() != L.Hash;
  switch (type) {
    case cptLength:
      // 10px and 10em are different lengths, and auto is no number.
      return !SameValue(V.Measure.FValue, L.RawValue) || V.Measure.FMUnit != L.Unit || V.Measure.GetAuto() != L.Auto;
    case cptNumber: {
      const TCSSToken* t = NumberToken(V);
      const bool keyword = !t && !V.Tokens.empty();
      if (keyword != L.Auto) return true;
      if (keyword) return V.TokensHash() != L.Hash;
      return !SameValue(t ? t->AsFloat() : 0.0f, L.AsSingle()) || (t ? t->MUnit : muNone) != L.Unit;
    }
    case cptColor:
    case cptEnum:
      return V.FirstColor() != L.Value;
    case cptComplex:
      return &V != L.Decl || V.TokensHash() != L.Value;
    case cptString:
      return V.TokensHash() != L.Hash;
  }
  return false;
}

// Sets the saved value of one entry from a number given by the element layer.
void SetSavedValue(TCSSPropValueRec& L, double AValue) {
  L.FunctionValue = false;
  L.Hash = 0;
  switch (L.Prop->PropType) {
    case cptLength:
      L.SetSingle(static_cast<Single>(AValue));
      L.RawValue = static_cast<Single>(AValue);
      L.Unit = muPX;
      L.Auto = false;
      break;
    case cptNumber:
      // Numbers are read back as singles; the unit stays the declared one.
      L.SetSingle(static_cast<Single>(AValue));
      L.Auto = false;
      break;
    default:
      // Colours are unsigned and ordinals small: both survive the trip through a 64-bit integer.
      L.Value = static_cast<Cardinal>(static_cast<UInt64>(Round(AValue)));
      break;
  }
}

const TCSSPropValueRec* SavedEntry(const std::vector<TCSSPropValueRec>& List, TCSSProperty PropID) {
  for (const TCSSPropValueRec& r : List)
    if (IdOf(r.Prop) == PropID) return &r;
  return nullptr;
}

}  // namespace

void TBaseElementStyle::SaveLastProps() {
  FLastProps.assign(FProps.size(), TCSSPropValueRec());
  for (size_t i = 0; i < FProps.size(); ++i) {
    TCSSPropValueRec& rec = FLastProps[i];
    PCSSValue v = FProps[i];
    rec.Decl = v;
    rec.Prop = v->PropRec;
    if (!rec.Prop || rec.Prop->ID == cspUnknown) continue;
    rec.FunctionValue = IsFunctionValue(*v);
    if (rec.FunctionValue || rec.Prop->PropType == cptString) rec.Hash = v->TokensHash();
    switch (rec.Prop->PropType) {
      case cptLength: {
        TMeasure work;
        work.Init(this);
        work.Parent = GetPropParent(*rec.Prop);
        if (!v->Tokens.empty()) {
          TCSSTokenSequence seq;
          seq.Init(&v->Tokens);
          work.Decode(seq);
        } else {
          work.FValue = 0;
        }
        rec.SetSingle(work.ToPixels());
        rec.RawValue = work.FValue;
        rec.Unit = v->Measure.FMUnit;
        rec.Auto = v->Measure.GetAuto();
        break;
      }
      case cptNumber:
        SaveNumber(rec, *v);
        break;
      case cptColor:
      case cptEnum:
        if (!v->Tokens.empty()) rec.Value = v->FirstColor();
        break;
      case cptComplex:
        rec.Value = v->TokensHash();
        break;
      default:
        break;
    }
  }
}

Boolean TBaseElementStyle::StyleChanged(Boolean& NeedRecalc, Boolean& NeedRepaint) {
  Boolean result = false;
  // A change of a property that moves boxes decides everything: the walk ends there.
  auto changed = [&](const TCSSPropRec* P) {
    NeedRepaint = true;
    result = true;
    if (!P || !P->Relayout) return false;
    NeedRecalc = true;
    return true;
  };
  // The first saved entry of each property, found in one walk rather than one search per declaration.
  std::array<Integer, CSSPropertyCount> saved;
  saved.fill(-1);
  for (size_t i = FLastProps.size(); i-- > 0;) {
    const TCSSProperty id = IdOf(FLastProps[i].Prop);
    if (id != cspUnknown) saved[static_cast<size_t>(id)] = static_cast<Integer>(i);
  }
  TCSSproperties seen;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == cspUnknown || seen[static_cast<size_t>(id)]) continue;
    seen.set(static_cast<size_t>(id));
    const Integer l = saved[static_cast<size_t>(id)];
    const bool isNew = l < 0 || FLastProps[static_cast<size_t>(l)].Prop != v->PropRec;
    if ((isNew || ValueChanged(*v, FLastProps[static_cast<size_t>(l)])) && changed(v->PropRec)) return true;
  }
  // Declared before and not now.
  for (const TCSSPropValueRec& l : FLastProps) {
    const TCSSProperty id = IdOf(l.Prop);
    if (id == cspUnknown || seen[static_cast<size_t>(id)]) continue;
    seen.set(static_cast<size_t>(id));
    if (changed(l.Prop)) return true;
  }
  return result;
}

void TBaseElementStyle::SetLastPropValue(const String& PropName, double AValue) {
  TCSSPropRec* prop = FindCSSProperty(PropName);
  if (!prop || prop->ID == cspUnknown) return;
  for (TCSSPropValueRec& r : FLastProps)
    if (r.Prop == prop) {
      SetSavedValue(r, AValue);
      return;
    }
  for (PCSSValue v : FProps)
    if (v->PropRec == prop) {
      TCSSPropValueRec& r = FLastProps.emplace_back();
      r.Decl = v;
      r.Prop = prop;
      if (prop->PropType == cptNumber) SaveNumber(r, *v);  // the declared unit
      SetSavedValue(r, AValue);
      return;
    }
}

Cardinal TBaseElementStyle::GetLastColorProp(TCSSProperty PropID, Boolean AInherit) const {
  for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (const TCSSPropValueRec* r = SavedEntry(s->FLastProps, PropID)) return r->Value;
    if (!AInherit) return 0;
  }
  if (PropID != cspColor) return 0;
  return FElement ? FElement->GetDefaultTextColor() : 0xFF000000u;
}

Boolean TBaseElementStyle::GetLastNumberProp(TCSSProperty PropID, Single& Res, Boolean AInherit) const {
  for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (const TCSSPropValueRec* r = SavedEntry(s->FLastProps, PropID)) {
      Res = r->AsSingle();
      return true;
    }
    if (!AInherit) return false;
  }
  return false;
}

Integer TBaseElementStyle::TransitionDelay() const {
  PCSSValue v = DeclaresIn(PropertySet, cspTransitionDelay) ? OwnProp(cspTransitionDelay) : nullptr;
  return v && !v->Tokens.empty() ? Milliseconds(v->Tokens[0]) : 0;
}

void TBaseElementStyle::GetTransform(TTransform& T, Boolean UseTransitions) {
  T.Style = this;
  T.Clear();
  T.OriginX.Flags = {mfNotAuto, mfCenter};
  T.OriginY.Flags = {mfNotAuto, mfCenter};
  const bool transitions = UseTransitions && Transitions;
  if (!DeclaresIn(PropertySet, cspTransform) && !transitions) return;
  if (PCSSValue v = FindProp(cspTransform, false)) {
    TCSSTokenSequence seq;
    seq.Init(&v->Tokens);
    T.Parse(seq);
  }
  if (PCSSValue o = DeclaresIn(PropertySet, cspTransformOrigin) ? OwnProp(cspTransformOrigin) : nullptr) {
    TCSSTokenSequence seq;
    seq.Init(&o->Tokens);
    T.ParseOrigin(seq);
  }
  if (!transitions) return;
  for (Integer i = 0; i < Transitions->Count(); ++i) {
    const auto* t = static_cast<const TCSSTransition*>(Transitions->Objects(i));
    if (!t || !t->Running) continue;
    const String& name = Transitions->Strings(i);
    const Single value = t->CurrentValue;
    TMeasure* m = nullptr;
    if (name == u"transform.x") {
      T.TranslateX(true)->SetPixels(value);
    } else if (name == u"transform.y") {
      T.TranslateY(true)->SetPixels(value);
    } else if (name == u"transform.r") {
      m = T.Rotate(true);
    } else if (name == u"transform.sx") {
      m = T.ScaleX(true);
    } else if (name == u"transform.sy") {
      m = T.ScaleY(true);
    } else if (name == u"transform.rx") {
      m = T.RotateX(true);
    }
    if (m) m->SetValue(value);  // the item keeps its unit
  }
}

}  // namespace ht
