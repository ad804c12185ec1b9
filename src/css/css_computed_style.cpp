#include "css/css_computed_style.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/fast_string_list.h"
#include "css/css_background.h"
#include "css/css_custom_props.h"
#include "css/css_keyframes.h"
#include "css/css_style_sheet.h"
#include "css/css_style_lookup.h"
#include "css/css_styled_node.h"
#include "css/css_transition.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"

namespace ht {

using namespace style_lookup;

HT_DEFINE_CLASS(TBaseElementStyle)

std::unique_ptr<TBaseElementStyle> TBaseElementStyleMeta::CreateStyle() const { RaiseAbstract(); }

namespace {

constexpr Integer MaxZIndex = 100000000;
constexpr Integer MaxTimingMs = 100000;
// The root font size of a style without element, for rem lengths.
constexpr Integer DefaultRootFontPixels = 13;

Integer ClampToInteger(Int64 v) {
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<Integer>(v));
}

Integer LimitedMilliseconds(const TCSSToken& T) { return std::clamp(Milliseconds(T), 0, MaxTimingMs); }

bool TimingByName(StringView Text, TCSSTiming& Timing) {
  Integer v = 0;
  if (Text.empty() || !EnumValueByName(u"tm", Text, EnumTypeInfo<TCSSTiming>(), v)) return false;
  Timing = static_cast<TCSSTiming>(v);
  return true;
}

bool IsTimingName(StringView Text) {
  TCSSTiming t;
  return TimingByName(Text, t);
}

// The declaration clock: it moves whenever a style starts declaring a property, and gDeclaredAt keeps, per
// property, the reading it took then. An answer of NearestDeclaring kept at clock C still holds for a property
// whose entry is at most C.
constinit std::atomic<UInt64> gDeclarationClock{1};
constinit std::atomic<UInt64> gDeclaredAt[CSSPropertyCount] = {};
// Styles whose transitions list exists: while there is none, no walk has to stop at a style for a transition.
constinit std::atomic<Integer> gTransitionLists{0};
// Inside ApplyWeightList the style's declarations are half made: lookups walk plainly and keep nothing.
thread_local Integer tApplying = 0;
// Styles looked at by the walks of VerticalAlign (InlineVAlignSource), for the tests of their growth.
thread_local Int64 tVAlignSteps = 0;

// The style epoch: it moves whenever a style changes what it answers, and when a read scope opens; answers kept
// inside a scope count while it has not moved. tReadScopes counts the scopes this thread holds.
constinit std::atomic<UInt64> gStyleEpoch{1};
thread_local Integer tReadScopes = 0;

// Walks of at most this many styles are made without the kept answers.
constexpr Integer ShortWalk = 4;
// A style keeps at most this many answers (one per property a walk from below asked for).
constexpr size_t MaxNearestEntries = 24;

UInt64 DeclaredAt(TCSSProperty Id) {
  return Id >= 0 && Id < CSSPropertyCount ? gDeclaredAt[Id].load(std::memory_order_relaxed) : 0;
}

// Without a transition to stop at, a walk for an inherited value goes from declaring style to declaring style.
bool WalkJumps(bool ATransitions) {
  return !(ATransitions && gTransitionLists.load(std::memory_order_relaxed) > 0);
}

// The next style a walk for PropID looks at, starting with S: S itself, or with Jump the nearest that declares it.
TBaseElementStyle* StepUp(TBaseElementStyle* S, TCSSProperty PropID, bool Jump) {
  return S && Jump ? const_cast<TBaseElementStyle*>(S->NearestDeclaring(PropID)) : S;
}

bool IsMargin(TCSSProperty Id) {
  return Id == cspMarginLeft || Id == cspMarginTop || Id == cspMarginRight || Id == cspMarginBottom ||
         Id == cspMargin;
}

}  // namespace

TBaseElementStyle* StyleOf(const THtNode* Node) {
  const TStyledHTMLNode* s = AsStyledNode(Node);
  return s ? s->BaseStyle() : nullptr;
}

TStyleReadScope::TStyleReadScope() {
  // Whatever changed between two passes without telling (a field written directly) cannot reach this one.
  if (tReadScopes++ == 0) NoteStylesChanged();
}

TStyleReadScope::~TStyleReadScope() { --tReadScopes; }

UInt64 TStyleReadScope::KeptEpoch() noexcept {
  return tReadScopes > 0 && tApplying == 0 ? gStyleEpoch.load(std::memory_order_relaxed) : 0;
}

void TStyleReadScope::NoteStylesChanged() noexcept { gStyleEpoch.fetch_add(1, std::memory_order_relaxed); }

Boolean TKeptStamp::Holds() const noexcept {
  const UInt64 epoch = TStyleReadScope::KeptEpoch();
  return epoch != 0 && Epoch == epoch && Tree == NodeTreeVersion();
}

Boolean TKeptStamp::Take() noexcept {
  Epoch = TStyleReadScope::KeptEpoch();
  Tree = NodeTreeVersion();
  return Epoch != 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Construction

TBaseElementStyle::TBaseElementStyle() = default;

TBaseElementStyle::~TBaseElementStyle() {
  // Answers kept on other styles may lead here.
  NoteNodeTreeChanged();
  if (Transitions) gTransitionLists.fetch_sub(1, std::memory_order_relaxed);
  Transitions.reset();  // owns its transition objects
  FBackground.reset();
  Animation.reset();
}

TElementBackground& TBaseElementStyle::Background() {
  if (!FBackground) {
    FBackground = std::make_unique<TElementBackground>();
    TElementBackground& b = *FBackground;
    for (TMeasure* m : {&b.SizeX, &b.SizeY, &b.PositionX, &b.PositionY, &b.Gradient.CenterX, &b.Gradient.CenterY})
      m->Style = this;
    if (FElement) {
      b.SizeX.Parent = &FElement->InnerWidth;
      b.PositionX.Parent = &FElement->InnerWidth;
      b.SizeY.Parent = &FElement->InnerHeight;
      b.PositionY.Parent = &FElement->InnerHeight;
    }
  }
  return *FBackground;
}

TCriticalSection* TBaseElementStyle::AnimationLock() const { return nullptr; }

TAnimationLockScope::TAnimationLockScope(const TBaseElementStyle& Style) : FLock(Style.AnimationLock()) {
  if (FLock) FLock->Enter();
}

TAnimationLockScope::~TAnimationLockScope() {
  if (FLock) FLock->Leave();
}

TCSSAnimation& TBaseElementStyle::GetAnimation() {
  if (!Animation) {
    Animation = std::make_unique<TCSSAnimation>();
    Animation->Iterations = 1;
  }
  Animation->Running = true;
  return *Animation;
}

// ---------------------------------------------------------------------------------------------------------------
// Lookup

TBaseElementStyle* TBaseElementStyle::ParentStyle() const {
  if (!FElement) return nullptr;
  THtNode* p = FElement->Parent();
  return p && p != FElement ? StyleOf(p) : nullptr;
}

Boolean TBaseElementStyle::HasParentStyle() const { return ParentStyle() != nullptr; }

PCSSValue TBaseElementStyle::OwnProp(TCSSProperty PropID) const {
  for (PCSSValue v : FProps)
    if (v->PropID() == PropID) return v;
  return nullptr;
}

PCSSValue TBaseElementStyle::FindProp(TCSSProperty PropID, Boolean AInherited) const {
  if (!AInherited) return DeclaresIn(PropertySet, PropID) ? OwnProp(PropID) : nullptr;
  const TBaseElementStyle* s = NearestDeclaring(PropID);
  return s ? s->OwnProp(PropID) : nullptr;
}

void TBaseElementStyle::SetElement(TStyledHTMLNode* Value) {
  if (FElement == Value) return;
  FElement = Value;
  NoteNodeTreeChanged();
}

void TBaseElementStyle::NoteDeclared(const TCSSproperties& Gained) {
  TStyleReadScope::NoteStylesChanged();
  if (Gained.none()) return;
  const UInt64 now = gDeclarationClock.fetch_add(1, std::memory_order_relaxed) + 1;
  // Only the gained bits: a style gains a handful of the properties, and every styled element comes here.
  for (size_t i = Gained._Find_first(); i < static_cast<size_t>(CSSPropertyCount); i = Gained._Find_next(i))
    gDeclaredAt[i].store(now, std::memory_order_relaxed);
}

const TBaseElementStyle* TBaseElementStyle::NearestDeclaring(TCSSProperty PropID, TCSSProperty Also) const {
  // A property no style has ever declared (writing-mode, text-transform on most pages) has no declaring ancestor:
  // the layout pass asks such properties for every line and text element, and the walk would climb to the root.
  // Inside ApplyWeightList a style may declare it before the clock hears of it, so that case walks.
  if (tApplying == 0 && DeclaredAt(PropID) == 0 && DeclaredAt(Also) == 0) return nullptr;
  const TBaseElementStyle* s = this;
  for (Integer i = 0; i < ShortWalk || tApplying > 0; ++i) {
    if (DeclaresIn(s->PropertySet, PropID) || DeclaresIn(s->PropertySet, Also)) return s;
    s = s->ParentStyle();
    if (!s) return nullptr;
  }
  return s->CachedNearest(PropID, Also);
}

const TBaseElementStyle* TBaseElementStyle::CachedNearest(TCSSProperty PropID, TCSSProperty Also,
                                                         Boolean InlineRun) const {
  const UInt64 tree = NodeTreeVersion();
  const UInt64 clock = gDeclarationClock.load(std::memory_order_relaxed);
  const UInt64 declared = std::max(DeclaredAt(PropID), DeclaredAt(Also));
  auto ends = [&](const TBaseElementStyle* S) {
    if (InlineRun) ++tVAlignSteps;
    return DeclaresIn(S->PropertySet, PropID) || DeclaresIn(S->PropertySet, Also) ||
           (InlineRun && S->fDisplay != dsInline);
  };
  auto sameKey = [&](const TNearestEntry& E) { return E.PropID == PropID && E.Also == Also && E.InlineRun == InlineRun; };
  // Up to the first style that ends the walk or keeps a valid answer; the styles passed keep the answer.
  std::vector<const TBaseElementStyle*> passed;
  const TBaseElementStyle* found = nullptr;
  for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (ends(s)) {
      found = s;
      break;
    }
    const TNearestEntry* kept = nullptr;
    for (const TNearestEntry& e : s->FNearest)
      if (sameKey(e)) {
        kept = &e;
        break;
      }
    // A kept answer counts when nothing moved since and its style still ends the walk (a style that stopped
    // declaring sends the lookup on past it, as a walk would).
    if (kept && kept->TreeVersion == tree && kept->Clock >= declared && (!kept->Target || ends(kept->Target))) {
      found = kept->Target;
      break;
    }
    passed.push_back(s);
  }
  for (const TBaseElementStyle* s : passed) {
    TNearestEntry* slot = nullptr;
    for (TNearestEntry& e : s->FNearest)
      if (sameKey(e)) {
        slot = &e;
        break;
      }
    if (!slot) {
      if (s->FNearest.size() >= MaxNearestEntries) s->FNearest.erase(s->FNearest.begin());
      slot = &s->FNearest.emplace_back();
    }
    *slot = {found, tree, clock, PropID, Also, InlineRun};
  }
  return found;
}

const TBaseElementStyle* TBaseElementStyle::InlineVAlignSource() const {
  const TBaseElementStyle* s = this;
  for (Integer i = 0; i < ShortWalk || tApplying > 0; ++i) {
    ++tVAlignSteps;
    if (s->fDisplay != dsInline || DeclaresIn(s->PropertySet, cspVerticalAlign)) return s;
    s = s->ParentStyle();
    if (!s) return nullptr;
  }
  return s->CachedNearest(cspVerticalAlign, cspDisplay, true);
}

void TBaseElementStyle::SetDisplay(TDisplayStyle Value) {
  if (fDisplay == Value) return;
  fDisplay = Value;
  TStyleReadScope::NoteStylesChanged();
  const UInt64 now = gDeclarationClock.fetch_add(1, std::memory_order_relaxed) + 1;
  gDeclaredAt[cspDisplay].store(now, std::memory_order_relaxed);
}

Int64 VerticalAlignWalkSteps() { return tVAlignSteps; }

Boolean TBaseElementStyle::GetColorProp(TCSSProperty PropID, Cardinal& Res, Boolean AInherit, Boolean ATransitions) {
  if (!AInherit && !DeclaresIn(PropertySet, PropID)) return false;
  Boolean inherit = AInherit;
  const bool jump = WalkJumps(ATransitions);
  for (TBaseElementStyle* s = inherit ? StepUp(this, PropID, jump) : this; s;
       s = StepUp(s->ParentStyle(), PropID, jump)) {
    if (ATransitions && s->Transitions && s->GetTransitionColor(PropID, Res)) return true;
    if (DeclaresIn(s->PropertySet, PropID)) {
      if (PCSSValue v = s->OwnProp(PropID)) {
        if (v->Inherit) {
          inherit = true;
          continue;
        }
        if (!v->Tokens.empty() && IsVarFunction(&v->Tokens[0])) {
          TCSSTokenSequence seq;
          seq.Init(&v->Tokens);
          ResolveVariable(seq);
          seq.ReadColor(Res);
        } else {
          Res = v->FirstColor();
        }
        return true;
      }
    }
    if (!inherit) return false;
  }
  if (PropID == cspColor) {
    Res = FElement ? FElement->GetDefaultTextColor() : 0xFF000000u;
    return true;
  }
  return false;
}

Boolean TBaseElementStyle::GetNumberProp(TCSSProperty PropID, Single& Res, Boolean AInherit, Boolean ATransitions) {
  if (!AInherit && !DeclaresIn(PropertySet, PropID)) return false;
  Boolean inherit = AInherit;
  const bool jump = WalkJumps(ATransitions);
  for (TBaseElementStyle* s = inherit ? StepUp(this, PropID, jump) : this; s;
       s = StepUp(s->ParentStyle(), PropID, jump)) {
    if (ATransitions && s->Transitions && s->GetTransitionValue(PropID, Res)) return true;
    if (DeclaresIn(s->PropertySet, PropID)) {
      if (PCSSValue v = s->OwnProp(PropID)) {
        if (v->Inherit) {
          inherit = true;
          continue;
        }
        Res = v->Tokens.empty() ? 0 : v->Tokens[0].AsFloat();
        return true;
      }
    }
    if (!inherit) return false;
  }
  return false;
}

void TBaseElementStyle::GetMeasureProp(TCSSProperty PropID, TMeasure& M, Single* ParentRef, Boolean AInherited,
                                       Boolean ATransitions) {
  M.FValue = 0;
  M.FMUnit = muPX;
  M.Flags = {mfInitial};
  M.Calc = nullptr;
  M.Style = this;
  if (!AInherited && !DeclaresIn(PropertySet, PropID)) return;
  M.Parent = ParentRef;
  if (ATransitions && Transitions && GetTransitionMeasure(PropID, M)) return;
  if (PCSSValue v = AInherited ? FindProp(PropID, true) : OwnProp(PropID)) TakeMeasure(M, *v);
}

Single* TBaseElementStyle::GetPropParent(const TCSSPropRec& Prop) const {
  TStyledHTMLNode* e = FElement;
  switch (Prop.RelativeTo) {
    case rtInnerWidth:
      return e ? &e->InnerWidth : nullptr;
    case rtInnerHeight:
      return e ? &e->InnerHeight : nullptr;
    case rtFontSize:
      return const_cast<Single*>(&IntFontSize);
    case rtContainerWidth:
      return e && e->Container ? &e->Container->InnerWidth : nullptr;
    case rtContainerHeight:
      return e && e->Container ? &e->Container->InnerHeight : nullptr;
    default:
      return nullptr;
  }
}

namespace {
const TCSSTransition* RunningTransition(const TFastStringList* List, TCSSProperty PropID) {
  if (!List) return nullptr;
  for (Integer i = 0; i < List->Count(); ++i) {
    const auto* t = static_cast<const TCSSTransition*>(List->Objects(i));
    if (t && t->PropRec && t->PropRec->ID == PropID) return t->Running ? t : nullptr;
  }
  return nullptr;
}
}  // namespace

Boolean TBaseElementStyle::GetTransitionColor(TCSSProperty PropID, Cardinal& Res) const {
  const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
  if (!t) return false;
  Res = t->CurrentColor;
  return true;
}

Boolean TBaseElementStyle::GetTransitionValue(TCSSProperty PropID, Single& Res) const {
  const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
  if (!t) return false;
  Res = t->CurrentValue;
  return true;
}

Boolean TBaseElementStyle::GetTransitionMeasure(TCSSProperty PropID, TMeasure& M) {
  const TCSSTransition* t = RunningTransition(Transitions.get(), PropID);
  if (!t) return false;
  // Converting M with this style's zoom gives the current value back.
  const Single v = t->CurrentValue;
  M.SetPixels(Zoom != 0 ? v / Zoom : v);
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Applying the cascade

void TBaseElementStyle::ApplyWeightList(const TCSSWeightList& List, Boolean Prepend) {
  const TCSSproperties before = PropertySet;
  struct TApplying {
    const TBaseElementStyle& Style;
    const TCSSproperties& Before;
    explicit TApplying(const TBaseElementStyle& S, const TCSSproperties& B) : Style(S), Before(B) {
      ++tApplying;
      TStyleReadScope::NoteStylesChanged();
    }
    ~TApplying() {
      --tApplying;
      NoteDeclared(Style.PropertySet & ~Before);
    }
  } applying(*this, before);
  // Custom properties first (they are the node's own, whatever its other declarations), then every declaration
  // holding var() is replaced by what its calls give here, in the place it had in the list.
  std::vector<PCSSValue> list;
  list.reserve(static_cast<size_t>(List.Count()));
  std::vector<const TCSSValue*> custom;
  for (Integer i = List.Count() - 1; i >= 0; --i) {
    PCSSValue v = List.Value(i);
    if (IsCustomPropertyName(v->NameToken.Name)) custom.push_back(v);
  }
  TCSSVarBudget budget;
  if (!Prepend) {
    TBaseElementStyle* parent = ParentStyle();
    CustomProps = ComputeCustomProps(parent ? parent->CustomProps : nullptr, custom, budget);
    // The top node gets an object even without custom properties: what replacing gives is kept in it for the
    // whole tree, which shares it, so "var(--missing, red)" on every element is replaced once too.
    if (!parent && !CustomProps) CustomProps = std::make_shared<const TCSSCustomProps>();
    FSubstitutedBefore = std::move(FSubstituted);
    FSubstituted.clear();
  }
  for (Integer i = 0; i < List.Count(); ++i) {
    PCSSValue v = List.Value(i);
    if (IsCustomPropertyName(v->NameToken.Name)) continue;
    if (!v->HasVar) {
      list.push_back(v);
      continue;
    }
    std::shared_ptr<const TCSSReplacement> r = ReplaceDeclaration(*v, CustomProps.get(), budget);
    list.insert(list.end(), r->Values.begin(), r->Values.end());
    FSubstituted.push_back(std::move(r));
  }
  const Integer n = static_cast<Integer>(list.size());
  if (Prepend) {
    FProps.insert(FProps.begin(), static_cast<size_t>(n), nullptr);
  } else {
    FProps.assign(static_cast<size_t>(n), nullptr);
    PropertySet.reset();
    if (n == 0) {
      UpdateGeneralProps();
      return;
    }
  }
  // Winners, highest priority first: the list ascends, so its last entry of a property is the one that counts.
  size_t j = 0;
  for (Integer i = n - 1; i >= 0; --i) {
    PCSSValue v = list[static_cast<size_t>(i)];
    const TCSSProperty id = v->PropID();
    if (!Prepend && DeclaresIn(PropertySet, id)) continue;
    FProps[j++] = v;
    PropertySet.set(static_cast<size_t>(id));
  }
  if (!Prepend) FProps.resize(j);
  // Every routine runs, lowest priority first, so the winner's effect is the one that stays; a winning auto
  // length counts as not declared, except for margins.
  for (Integer i = 0; i < n; ++i) {
    PCSSValue v = list[static_cast<size_t>(i)];
    const TCSSProperty id = v->PropID();
    if (v->PropRec && v->PropRec->PropType == cptLength && !IsMargin(id) && v->Measure.GetAuto())
      PropertySet.reset(static_cast<size_t>(id));
    else
      PropertySet.set(static_cast<size_t>(id));
    if (v->Apply) {
      TCSSTokenSequence seq;
      seq.Init(&v->Tokens);
      v->Apply(this, *v, seq);
    }
  }
  UpdateGeneralProps();
}

void TBaseElementStyle::UpdateGeneralProps() {
  GeneralProps = {};
  RelativeProps = {};
  auto addGroup = [this](const TCSSValue& v, TCSSGeneralProperty group) {
    if (v.Measure.FValue == 0 && !v.Measure.Calc) return;
    GeneralProps.Include(group);
    if (v.Measure.FMUnit == muPercent) RelativeProps.Include(group);
  };
  for (PCSSValue v : FProps) {
    switch (v->PropID()) {
      case cspMarginLeft:
      case cspMarginTop:
      case cspMarginRight:
      case cspMarginBottom:
        addGroup(*v, cgMargin);
        break;
      case cspPaddingLeft:
      case cspPaddingTop:
      case cspPaddingRight:
      case cspPaddingBottom:
        if (!v->Measure.GetAuto()) addGroup(*v, cgPadding);
        break;
      case cspBorderRadius:
      // The shorthand reaches the style as its corner longhands (rules are compiled): a radius is a radius.
      case cspBorderTopLeftradius:
      case cspBorderTopRightRadius:
      case cspBorderBottomLeftRadius:
      case cspBorderBottomRightRadius:
        GeneralProps.Include(cgBorder);
        break;
      case cspBorderStyle:
      case cspBorderTopStyle:
      case cspBorderRightStyle:
      case cspBorderBottomStyle:
      case cspBorderLeftStyle:
        if ((v->FirstColor() & 0xFF) != lsNone) GeneralProps.Include(cgBorder);
        break;
      case cspBackgroundColor:
        if (!v->Inherit) {
          GeneralProps.Include(cgBackground);
        } else if (TBaseElementStyle* p = ParentStyle()) {
          if (p->GeneralProps.Contains(cgBackground)) GeneralProps.Include(cgBackground);
        }
        break;
      case cspBackgroundImage:
        GeneralProps.Include(cgBackground);
        break;
      default:
        break;
    }
  }
  const bool borderShorthand = DeclaresIn(PropertySet, cspBorder) || DeclaresIn(PropertySet, cspBorderTop) ||
                               DeclaresIn(PropertySet, cspBorderRight) || DeclaresIn(PropertySet, cspBorderBottom) ||
                               DeclaresIn(PropertySet, cspBorderLeft);
  if (borderShorthand &&
      (BorderTopWidth().FValue != 0 || BorderRightWidth().FValue != 0 || BorderBottomWidth().FValue != 0 ||
       BorderLeftWidth().FValue != 0))
    GeneralProps.Include(cgBorder);
}

template <class E>
void TBaseElementStyle::SetOrdinal(E TBaseElementStyle::*Field, Cardinal Cell, Integer Count) {
  if (Cell == CSSInheritValue) {
    // An enumeration field never holds the inherit marker: it takes the parent's value.
    if (TBaseElementStyle* p = ParentStyle()) this->*Field = p->*Field;
    return;
  }
  if (Cell < static_cast<Cardinal>(Count)) this->*Field = static_cast<E>(Cell);
}

void TBaseElementStyle::ApplyTextDecorationLine(Cardinal Value) {
  if (Value == CSSInheritValue) {
    if (TBaseElementStyle* p = ParentStyle()) {
      if (p->CalculatedTextStyle.Contains(hfsUnderline))
        CalculatedTextStyle.Include(hfsUnderline);
      else
        CalculatedTextStyle.Exclude(hfsUnderline);
    }
  } else if (Value == tlNone) {
    CalculatedTextStyle.Exclude(hfsUnderline).Exclude(hfsStrikeOut);
  } else if ((Value & 0xFF) == tlUnderline) {
    CalculatedTextStyle.Include(hfsUnderline);
  } else if ((Value & 0xFF) == tlLineThrough) {
    CalculatedTextStyle.Include(hfsStrikeOut);
  }
}

void TBaseElementStyle::ApplyTextDecoration(Cardinal Value) {
  CalculatedTextStyle.Exclude(hfsUnderline).Exclude(hfsStrikeOut);
  if (Value == CSSInheritValue) {
    if (TBaseElementStyle* p = ParentStyle()) CalculatedTextStyle = p->CalculatedTextStyle;
    return;
  }
  // The keywords' line bits, as the declaration keeps them, are the underline and strike-out bits of the set.
  constexpr Cardinal lineBits = (1u << hfsUnderline) | (1u << hfsStrikeOut);
  CalculatedTextStyle += THtFontStyles::FromRaw(static_cast<Byte>(Value & lineBits));
}

void TBaseElementStyle::ApplyValue(TCSSValue& V, TCSSTokenSequence& Seq) {
  if (V.Name.size() < 2) return;
  if (IsVarFunction(Seq.T)) ResolveVariable(Seq);
  const TCSSToken* t = Seq.T;
  if (!t) return;
  const Cardinal value = t->Color;
  const Cardinal ordinal = value & 0xFF;
  switch (V.PropID()) {
    case cspPosition:
      SetOrdinal(&TBaseElementStyle::fPosition, value, EnumCount<TElementPosition>());
      break;
    case cspTransition:
      ParseTransitions(Seq);
      break;
    case cspTextDecorationLine:
      ApplyTextDecorationLine(value);
      break;
    case cspTextDecoration:
      ApplyTextDecoration(value);
      break;
    case cspFontStyle:
      if (SameText(t->Name, u"italic"))
        CalculatedTextStyle.Include(hfsItalic);
      else
        CalculatedTextStyle.Exclude(hfsItalic);
      break;
    case cspBackgroundColor:
      // The colour itself is read by the getter; a colour replaces a gradient.
      Background().Gradient.Stops.reset();
      break;
    case cspBackgroundImage:
      Background().ParseImage(Seq);
      if (V.Section) Background().BaseURL = V.Section->URL;
      break;
    case cspBackgroundPositionX:
      Background().PositionX.Decode(Seq);
      break;
    case cspbackgroundPositionY:
      Background().PositionY.Decode(Seq);
      break;
    case cspBackgroundPosition: {
      TElementBackground& b = Background();
      if (t->Name == u"top" || t->Name == u"bottom") {
        b.PositionY.Decode(Seq);
        if (Seq.Next(1)) b.PositionX.Decode(Seq);
      } else {
        b.PositionX.Decode(Seq);
        if (Seq.Next(1)) b.PositionY.Decode(Seq);
      }
      break;
    }
    case cspBackgroundAttachment: {
      Integer a = 0;
      if (EnumValueByName(u"ba", t->Name, EnumTypeInfo<TBackgroundAttachment>(), a))
        Background().Attachment = static_cast<TBackgroundAttachment>(a);
      break;
    }
    case cspBackgroundSize: {
      TElementBackground& b = Background();
      if (t->Name == u"cover")
        b.Size = bsCover;
      else if (t->Name == u"contain")
        b.Size = bsContain;
      else
        b.SizeX.Decode(Seq);
      Seq.Next(1);
      if (!Seq.Eof) b.SizeY.Decode(Seq);
      break;
    }
    case cspVisibility:
      SetOrdinal(&TBaseElementStyle::Visibility, value, EnumCount<TCSSVisibility>());
      break;
    case cspZIndex: {
      // Both ends are limited, so that any number converts to an integer.
      const double z = std::clamp(static_cast<double>(t->AsFloat()), -static_cast<double>(MaxZIndex),
                                  static_cast<double>(MaxZIndex));
      ZIndex = static_cast<Integer>(Round(z));
      break;
    }
    case cspDirection:
      SetOrdinal(&TBaseElementStyle::CalculatedDirection, value, EnumCount<TCSSDirection>());
      break;
    case cspWordWrap:
      if (value == wwBreakWord) CalculatedWordBreak = wbBreakWord;
      break;
    case cspWordBreak:
      SetOrdinal(&TBaseElementStyle::CalculatedWordBreak, value, EnumCount<TCSSWordBreak>());
      break;
    case cspZoom: {
      const Single z = t->CType == ctPercentage ? t->AsFloat() / 100 : t->AsFloat();
      if (std::isfinite(z)) Zoom = z;
      break;
    }
    case cspHyphens:
      if (value == chAuto) CalculatedWordBreak = wbHyphens;
      break;
    case cspAnimation:
      ParseAnimation(Seq);
      break;
    case cspAnimationName: {
      TAnimationLockScope lock(*this);
      GetAnimation().Name = t->Name;
      break;
    }
    case cspAnimationDuration: {
      TAnimationLockScope lock(*this);
      GetAnimation().Duration = Milliseconds(*t);
      break;
    }
    case cspAnimationTimingFunction: {
      TCSSTiming timing;
      TAnimationLockScope lock(*this);
      if (TimingByName(t->Name, timing)) GetAnimation().Timing = timing;
      break;
    }
    case cspClear:
      if (t->Name == u"left")
        Clear = 1;
      else if (t->Name == u"right")
        Clear = 2;
      else if (t->Name == u"both")
        Clear = 3;
      break;
    case cspCounterReset:
      if (FElement) {
        const Integer n = V.Tokens.size() >= 2 ? ClampToInteger(Round(V.Tokens[1].AsFloat())) : 0;
        FElement->SetCounter(t->Name, n);
      }
      break;
    case cspCounterIncrement:
      if (FElement) FElement->IncrementCounter(t->Name);
      break;
    case cspTransitionDuration:
      if (Transitions)
        for (Integer i = 0; i < Transitions->Count(); ++i)
          if (auto* tr = static_cast<TCSSTransition*>(Transitions->Objects(i))) tr->Duration = Milliseconds(*t);
      break;
    default:
      (void)ordinal;
      break;
  }
}

// The apply routines declarations carry.

void DispatchApplyValue(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq) {
  if (Style) Style->ApplyValue(V, Seq);
}

void ApplyBackground(TBaseElementStyle* Style, TCSSValue&, TCSSTokenSequence& Seq) {
  if (Style) Style->Background().ParseImage(Seq);
}

void ApplyDisplay(TBaseElementStyle* Style, TCSSValue&, TCSSTokenSequence& Seq) {
  if (!Style || !Seq.T) return;
  const Cardinal value = Seq.T->Color;
  if (value == CSSInheritValue) {
    TBaseElementStyle* p = Style->ParentStyle();
    Style->SetDisplay(p ? p->fDisplay : dsInline);
  } else if (value < static_cast<Cardinal>(EnumCount<TDisplayStyle>())) {
    Style->SetDisplay(static_cast<TDisplayStyle>(value));
  }
}

void ApplyFontWeight(TBaseElementStyle* Style, TCSSValue&, TCSSTokenSequence& Seq) {
  if (!Style || !Seq.T) return;
  THtFontStyles& s = Style->CalculatedTextStyle;
  const TCSSToken& t = *Seq.T;
  switch (t.CType) {
    case ctIdent:
      if (t.Color == CSSInheritValue) {
        // The parent's weight, not "any other keyword": a lower-ranked weight may have changed the inherited bits.
        const TBaseElementStyle* p = Style->ParentStyle();
        const THtFontStyles weightBits{hfsBold, hfsLight, hfsUltraLight};
        s = (s - weightBits) + (p ? p->CalculatedTextStyle * weightBits : THtFontStyles());
      } else if (t.Color == fwBold || t.Color == fwBolder) {
        s.Include(hfsBold);
      } else if (t.Color == fwLighter) {
        s.Exclude(hfsBold).Include(hfsLight);
      } else {
        s.Exclude(hfsBold);
      }
      break;
    case ctNumber: {
      Integer n = 0;
      if (!TryStrToInt(t.Name, n)) break;
      if (n > 600) {
        s.Include(hfsBold);
      } else if (n < 300) {
        s.Exclude(hfsBold).Include(hfsUltraLight);
      } else if (n < 400) {
        s.Exclude(hfsBold).Include(hfsLight);
      } else {
        s.Exclude(hfsBold);
      }
      break;
    }
    default:
      s.Exclude(hfsBold);
      break;
  }
}

void ApplyWhiteSpace(TBaseElementStyle* Style, TCSSValue&, TCSSTokenSequence& Seq) {
  if (!Style || !Seq.T) return;
  Style->SetOrdinal(&TBaseElementStyle::WhiteSpace, Seq.T->Color, EnumCount<TWhiteSpace>());
}

// ---------------------------------------------------------------------------------------------------------------
// The animation and transition shorthands

void TBaseElementStyle::ParseAnimation(TCSSTokenSequence& Seq) {
  String name;
  while (!Seq.Eof && Seq.T->CType != ctDimension) {
    if (Seq.T->CType == ctIdent && !IsTimingName(Seq.T->Name)) name = Seq.T->Name;
    Seq.Next(1);
  }
  if (Seq.Eof) return;
  const Integer duration = LimitedMilliseconds(*Seq.T);
  TCSSTiming timing = tmEase;
  Seq.Next(1);
  if (!Seq.Eof && TimingByName(Seq.T->Name, timing))
    Seq.Next(1);
  else
    timing = tmEase;
  const bool infinite = !Seq.Eof && Seq.T->Name == u"infinite";
  Integer delay = 0;
  if (!Seq.Eof && Seq.T->CType == ctDimension) delay = Milliseconds(*Seq.T);
  // A new name or duration is a new animation: it starts from the beginning. Otherwise the running one goes on.
  TAnimationLockScope lock(*this);
  if (!Animation || Animation->Name != name || Animation->Duration != duration) {
    if (!Animation) Animation = std::make_unique<TCSSAnimation>();
    TCSSAnimation& a = *Animation;
    a.Step = 0;
    a.NewStep = 0;
    a.Changed = false;
    a.Elapsed = 0;
    a.Percents.clear();
    a.StepTime = 0;
    a.Name = name;
    a.Duration = duration;
    a.Delay = delay;
    a.Timing = timing;
    a.Iterations = infinite ? -1 : 1;
  }
  Animation->Running = true;
}

void TBaseElementStyle::AddTransition(const String& Name, TCSSPropRec* PropRec, Integer Duration, Integer Delay,
                                      TCSSTiming Timing) {
  if (Transitions->IndexOf(Name) >= 0) return;
  auto* t = new TCSSTransition;
  t->Duration = Duration;
  t->Delay = Delay;
  t->Timing = Timing;
  t->PropRec = PropRec;
  Transitions->AddObject(Name, t);
}

void TBaseElementStyle::ParseTransitions(TCSSTokenSequence& Seq) {
  while (!Seq.Eof) {
    String name = u"all";
    TCSSTiming timing = tmEase;
    Integer delay = -1;
    while (!Seq.Eof && Seq.T->CType != ctDimension) {
      if (Seq.T->CType == ctIdent && !IsTimingName(Seq.T->Name)) name = LowerCase(Seq.T->Name);
      Seq.Next(1);
    }
    if (Seq.Eof) return;
    const Integer duration = LimitedMilliseconds(*Seq.T);
    Seq.Next(1);
    if (!Seq.Eof && TimingByName(Seq.T->Name, timing)) Seq.Next(1);
    if (!Seq.Eof && Seq.T->CType == ctDimension) {
      delay = Milliseconds(*Seq.T);
      Seq.Next(1);
    }
    if (!Transitions) {
      Transitions = std::make_unique<TFastStringList>();
      gTransitionLists.fetch_add(1, std::memory_order_relaxed);
      Transitions->OwnsObjects = true;
      Transitions->SetSorted(true);
    }
    if (name == u"background") {
      // The getters find a transition by the property asked: the colour and the image each get one.
      AddTransition(u"background-color", CSSPropertyByID(cspBackgroundColor), duration, delay, timing);
      AddTransition(u"background-image", CSSPropertyByID(cspBackgroundImage), duration, delay, timing);
    } else {
      AddTransition(name, FindCSSProperty(name), duration, delay, timing);
    }
    if (Seq.Eof || Seq.T->CType != ctComma) return;
    Seq.Next(1);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Inheritance, reset, comparison

void TBaseElementStyle::ResolveVariable(TCSSTokenSequence&) {}

void TBaseElementStyle::Inherit(const TBaseElementStyle& s) {
  TStyleReadScope::NoteStylesChanged();
  if (s.Zoom != 1.0f) Zoom = s.Zoom;
  if (FElement && FElement->Tag() == u"table" && FElement->CaseInsensitive()) {
    CalculatedDirection = s.CalculatedDirection;
    return;
  }
  WhiteSpace = s.WhiteSpace;
  CalculatedWordBreak = s.CalculatedWordBreak;
  CalculatedTextStyle = s.CalculatedTextStyle;
  CalculatedDirection = s.CalculatedDirection;
}

void TBaseElementStyle::Reset() {
  TStyleReadScope::NoteStylesChanged();
  if (FBackground) FBackground->Clear();
  SetDisplay(dsInline);
  fPosition = epStatic;
  ZIndex = 0;
  Clear = 0;
  CalculatedTextStyle = {};
  WhiteSpace = wsNormal;
  CalculatedWordBreak = wbNormal;
  CalculatedDirection = cdLTR;
  CalculatedOpacity = 0;
  Visibility = cvVisible;
  Zoom = 1;
  if (Animation) {
    TAnimationLockScope lock(*this);
    Animation->Running = false;
  }
}

Boolean TBaseElementStyle::SameStyle(TBaseElementStyle& Style, Boolean Force) {
  if (Force) return true;
  if (FProps.size() != FLastProps.size()) return false;
  if (!FBackground && !Style.FBackground) return true;
  const TGradient& a = Background().Gradient;
  const TGradient& b = Style.Background().Gradient;
  const bool aStops = a.Stops && !a.Stops->empty();
  const bool bStops = b.Stops && !b.Stops->empty();
  if (aStops && bStops) {
    if (a.Stops != b.Stops) return false;
  } else if (aStops != bStops) {
    return false;
  }
  return Background().ImageURL == Style.Background().ImageURL;
}

void TBaseElementStyle::DeleteProps(const TCSSproperties& Props) {
  std::erase_if(FProps, [&Props](PCSSValue v) { return DeclaresIn(Props, v->PropID()); });
  PropertySet &= ~Props;
  TStyleReadScope::NoteStylesChanged();
}

Boolean TBaseElementStyle::ApplyPseudoClass(TCSSPseudoClass PClass, Boolean Add) {
  if (CurrentPC.Contains(PClass) == Add) return false;
  if (Add)
    CurrentPC.Include(PClass);
  else
    CurrentPC.Exclude(PClass);
  if (FElement) {
    if (TStyledHTMLNode* p = AsStyledNode(FElement->Parent()); p && p != FElement) p->StyleChanged(false);
    FElement->StyleChanged(false);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// What lengths need

Integer TBaseElementStyle::RootFontSize() {
  TStyledHTMLNode* root = FElement ? FElement->HtmlRoot() : nullptr;
  TBaseElementStyle* s = root ? root->BaseStyle() : nullptr;
  if (!s) return DefaultRootFontPixels;
  // The root's font size is owned by its parent's style when it has one: each step of a conversion moves up.
  return s->FontSize().ToIntPixels();
}

Single TBaseElementStyle::ViewportWidth() const {
  const TRectF* r = FElement ? FElement->ViewportRect() : nullptr;
  return r ? r->Right - r->Left : 0;
}

Single TBaseElementStyle::ViewportHeight() const {
  const TRectF* r = FElement ? FElement->ViewportRect() : nullptr;
  return r ? r->Bottom - r->Top : 0;
}

Single TBaseElementStyle::ViewportScale() const { return FElement ? FElement->ViewportScale() : 1; }

}  // namespace ht
