#include "layout/element_style.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <vector>

#include "base/fast_string_list.h"
#include "base/graphics_routines.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "canvas/text_runs.h"
#include "css/css_animation.h"
#include "css/css_background.h"
#include "css/css_custom_props.h"
#include "css/css_keyframes.h"
#include "css/css_style_sheet.h"
#include "css/css_transform.h"
#include "css/css_transition.h"
#include "document/document.h"
#include "layout/element.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TElementStyle)

static_assert(sizeof(TElementStyle) <= SmallBlocks::MaxSize, "element styles come from the small-block pool");

namespace {

// What a declared family list resolves to depends only on its tokens and the canvas class, whose installed fonts are
// read once for the life of the process (a recording class asks its reference class, which may be switched: the
// reference classes are part of the key): every text element asks at each font change, most pages repeat a few
// lists, and working one out lower-cases and looks up each entry. A few answers per thread, the oldest replaced.
struct TFamilyMemo {
  THtCanvasClass Cls = nullptr, MetaRef = nullptr, Default = nullptr;
  String List;    // the tokens, each as its type, its name's length in two units and its name
  String Family;  // empty: no entry names a family (the element's default answers)
};
constexpr size_t FamilyMemoSize = 8;
thread_local TFamilyMemo tFamilyMemo[FamilyMemoSize];
thread_local size_t tFamilyMemoNext = 0;

void FamilyListKey(const TCSSTokens& Tokens, String& Key) {
  Key.clear();
  for (const TCSSToken& t : Tokens) {
    const size_t n = t.Name.size();
    Key += static_cast<char16_t>(t.CType);
    Key += static_cast<char16_t>(n & 0xFFFF);
    Key += static_cast<char16_t>((n >> 16) & 0xFFFF);
    Key += t.Name;
  }
}

bool IsVarCall(const TCSSToken* T) { return T && T->CType == ctFunction && SameText(T->Name, u"var"); }

// Tokens [Begin, End) of a list, with the list's closing parentheses.
struct TTokenSpan {
  const TCSSTokens* Tokens = nullptr;
  const std::vector<size_t>* Close = nullptr;
  size_t Begin = 0, End = 0;
  bool Empty() const { return Begin >= End; }
  TCSSTokens Copy() const {
    return TCSSTokens(Tokens->begin() + static_cast<std::ptrdiff_t>(Begin),
                      Tokens->begin() + static_cast<std::ptrdiff_t>(End));
  }
};

// The pieces of one var() call: the custom property's name (without "--") and where its fallback lies.
struct TVarCall {
  String Name;
  Boolean HasFallback = false;
  size_t FallbackBegin = 0, FallbackEnd = 0;
};

// Reads the call that starts at Span.Begin (a var function token). The name is the first token after the opening
// parenthesis; the fallback is everything after the first comma at the call's own level, up to its closing one
// (the span's end when it is not closed), without the spaces at either end.
TVarCall ReadVarCall(const TTokenSpan& Span) {
  const TCSSTokens& tokens = *Span.Tokens;
  const size_t end = Span.End;
  TVarCall call;
  size_t i = Span.Begin + 1;
  if (i < end && tokens[i].CType == ctOpenPar) ++i;
  while (i < end && tokens[i].CType == ctSpace) ++i;
  if (i < end) {
    const String& n = tokens[i].Name;
    call.Name = n.size() >= 2 && n[0] == u'-' && n[1] == u'-' ? n.substr(2) : n;
    ++i;
  }
  Integer depth = 0;
  for (; i < end; ++i) {
    const TCSSToken& t = tokens[i];
    if (t.CType == ctClosePar && depth == 0) return call;
    if (t.CType == ctComma && depth == 0) break;
    if (t.CType == ctOpenPar || t.CType == ctFunction) ++depth;
    if (t.CType == ctClosePar) --depth;
  }
  if (i >= end) return call;
  call.HasFallback = true;
  ++i;
  while (i < end && tokens[i].CType == ctSpace) ++i;
  call.FallbackBegin = i;
  // A parenthesis opened in the fallback is passed over whole; the first one closing at the call's level ends it.
  while (i < end && tokens[i].CType != ctClosePar) i = tokens[i].CType == ctOpenPar ? (*Span.Close)[i] + 1 : i + 1;
  i = std::min(i, end);
  while (i > call.FallbackBegin && tokens[i - 1].CType == ctSpace) --i;
  call.FallbackEnd = i;
  return call;
}

const TCSSTokens* FindVariable(const TCSSCustomProps* Props, const String& Name) {
  return Props ? Props->Find(Name) : nullptr;
}

// The saved last value of a property on this style only.
const TCSSPropValueRec* SavedValue(const TBaseElementStyle& S, const TCSSPropRec* P) {
  for (const TCSSPropValueRec& r : S.FLastProps)
    if (r.Prop == P) return &r;
  return nullptr;
}

// Whether the document's list still holds the animation T started last (the document's animation step may have
// finished and freed it; another value may since live at its address).
bool AnimatorAlive(THtDocument* Doc, TCSSTransition* T) {
  bool alive = false;
  if (TAbstractAnimation* a = T->Animator)
    Doc->ForEachAnimation([&](TAbstractAnimation* X) { alive = alive || (X == a && X->Transition == T); });
  return alive;
}

bool Near(Single A, Single B) {
  return std::fabs(A - B) <= std::max(1e-4f, 1e-4f * std::min(std::fabs(A), std::fabs(B)));
}

}  // namespace

TElement* TElementStyle::Element() const { return AsElement(FElement); }

THtDocument* TElementStyle::Document() const {
  TElement* e = Element();
  return e ? e->Document : nullptr;
}

TCriticalSection* TElementStyle::AnimationLock() const {
  THtDocument* doc = Document();
  return doc ? &doc->AnimationLock() : nullptr;
}

TElementStyle* ElementStyleOf(const TElement* E) { return E ? E->Style() : nullptr; }

// ---- Custom properties ------------------------------------------------------------------------------------------

namespace {

// Follows var() calls from Span until they give tokens that are no call. A name already followed (a cycle) or a
// chain of MaxDepth calls counts as missing; a missing property takes its call's fallback. False when nothing
// resolved: a missing property without fallback somewhere on the way. Close holds the closing parentheses of the
// values followed into (the span's own list comes with them).
bool FollowVariables(const TCSSCustomProps* Props, TTokenSpan& Span, std::deque<std::vector<size_t>>& Close,
                     std::vector<String>& Followed, Integer& Depth, Integer MaxDepth) {
  while (!Span.Empty() && IsVarCall(&(*Span.Tokens)[Span.Begin])) {
    const TVarCall call = ReadVarCall(Span);
    const bool usable = Depth < MaxDepth && std::find(Followed.begin(), Followed.end(), call.Name) == Followed.end();
    const TCSSTokens* v = usable ? FindVariable(Props, call.Name) : nullptr;
    if (Depth < MaxDepth) Followed.push_back(call.Name);
    ++Depth;
    if (v && !v->empty()) {
      // The closing parentheses are needed only to read a call the value starts with: a long value that is no
      // call is not walked at every read.
      const std::vector<size_t>* close = nullptr;
      if (IsVarCall(&(*v)[0])) close = &Close.emplace_back(ClosingParentheses(*v));
      Span = TTokenSpan{v, close, 0, v->size()};
    } else if (call.HasFallback && call.FallbackBegin < call.FallbackEnd) {
      Span.Begin = call.FallbackBegin;
      Span.End = call.FallbackEnd;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void TElementStyle::ResolveVariable(TCSSTokenSequence& Seq) {
  if (!Seq.FPTokens || !IsVarCall(Seq.T)) return;
  const TCSSCustomProps* props = CustomProps.get();
  // A message may write "--a: var(--b); --b: var(--a)" or a chain of any length: names already followed, and any
  // chain deeper than the limit, count as missing, so resolution always ends. When the chain fails, the reference
  // as a whole resolves like a missing property: the fallback of the call written here, else the tokens stay.
  const TCSSTokens& all = *Seq.FPTokens;
  // The spans point at these lists: a deque keeps them in place as it grows.
  std::deque<std::vector<size_t>> close;
  close.push_back(ClosingParentheses(all));
  const TTokenSpan written{&all, &close.front(), static_cast<size_t>(Seq.Index), all.size()};
  std::vector<String> followed;
  Integer depth = 0;
  TTokenSpan tokens = written;
  if (!FollowVariables(props, tokens, close, followed, depth, MaxVariableDepth)) {
    const TVarCall call = ReadVarCall(written);
    if (!call.HasFallback || call.FallbackBegin >= call.FallbackEnd) return;
    tokens = TTokenSpan{&all, &close.front(), call.FallbackBegin, call.FallbackEnd};
    if (!FollowVariables(props, tokens, close, followed, depth, MaxVariableDepth)) return;
  }
  if (tokens.Empty()) return;
  // A custom property's whole value is read where the node keeps it: copying it at every read made a long value
  // read by many elements cost its length each time.
  if (tokens.Tokens != &all && tokens.Begin == 0 && tokens.End == tokens.Tokens->size()) {
    Seq.Init(const_cast<PCSSTokens>(tokens.Tokens));
    return;
  }
  Seq.InitStore(tokens.Copy());
}

// ---- Fonts and brushes --------------------------------------------------------------------------------------------

String TElementStyle::FontFamily() {
  return TStyleReadScope::KeptEpoch() != 0 ? UsedFontFamily() : ComputeFontFamily();
}

const String& TElementStyle::UsedFontFamily() {
  if (FFamilyStamp.Holds()) return FFamily;
  // A style that names no family answers as its parent does in the same document (the default family is the
  // document's), which a pass going down the tree has usually asked already.
  TElement* e = Element();
  TElement* pe = e ? AsElement(e->Parent()) : nullptr;
  TElementStyle* parent = pe && pe != e ? pe->Style() : nullptr;
  if (parent && parent->FFamilyStamp.Holds() && !PropertySet[cspFontFamily] && pe->Document == e->Document) {
    FFamily = parent->FFamily;
    FFamilyStamp.Take();
    return FFamily;
  }
  FFamily = ComputeFontFamily();
  FFamilyStamp.Take();
  return FFamily;
}

String TElementStyle::ComputeFontFamily() {
  PCSSValue v = FindProp(cspFontFamily, true);
  // "inherit" (also from "font: inherit") names the parent's family: the walk goes on above the style saying it.
  for (const TBaseElementStyle* s = this; v && !v->Tokens.empty() && SameText(v->Tokens[0].Name, u"inherit");) {
    s = s->NearestDeclaring(cspFontFamily);
    s = s ? s->ParentStyle() : nullptr;
    v = s ? s->FindProp(cspFontFamily, true) : nullptr;
  }
  if (!v || v->Tokens.empty() || SameText(v->Tokens[0].Name, u"inherit")) {
    TElement* e = Element();
    return e ? e->GetDefaultFontName() : String(u"Arial");
  }
  THtDocument* doc = Document();
  THtCanvasClass cls = doc ? doc->CanvasClass() : nullptr;
  TFamilyMemo* memo = nullptr;
  if (cls) {
    thread_local String key;
    FamilyListKey(v->Tokens, key);
    for (TFamilyMemo& m : tFamilyMemo)
      if (m.Cls == cls && m.MetaRef == HtMetaRefCanvasClass && m.Default == HtDefaultCanvasClass && m.List == key) {
        if (!m.Family.empty()) return m.Family;
        TElement* e = Element();
        return e ? e->GetDefaultFontName() : String(u"Arial");
      }
    memo = &tFamilyMemo[tFamilyMemoNext];
    tFamilyMemoNext = (tFamilyMemoNext + 1) % FamilyMemoSize;
    memo->Cls = nullptr;  // filled below once the answer is known
    memo->List = key;
  }
  const auto remember = [&](const String& Family) {
    if (!memo) return;
    memo->Family = Family;
    memo->Cls = cls;
    memo->MetaRef = HtMetaRefCanvasClass;
    memo->Default = HtDefaultCanvasClass;
  };
  // The entries of the list one at a time, in one string: most lists name an installed family first.
  String entry, last;
  const auto tryEntry = [&]() {
    entry = TrimRight(entry);
    if (entry.empty()) return false;
    if (cls) cls->DecodeFontFamily(entry);
    if (!cls || cls->HasFont(entry)) return true;
    last = entry;
    entry.clear();
    return false;
  };
  for (const TCSSToken& t : v->Tokens) {
    if (t.CType == ctComma) {
      if (tryEntry()) {
        remember(entry);
        return entry;
      }
      entry.clear();
      continue;
    }
    if (t.CType == ctSpace) continue;
    if (!entry.empty()) entry += u' ';
    entry += t.Name;
  }
  if (tryEntry()) {
    remember(entry);
    return entry;
  }
  remember(last);
  if (!last.empty()) return last;
  TElement* e = Element();
  return e ? e->GetDefaultFontName() : String(u"Arial");
}

double TElementStyle::ZeroAdvance() {
  THtDocument* doc = Document();
  THtCanvasClass cls = doc ? doc->CanvasClass() : nullptr;
  if (!cls || !doc->FontCollection || IntFontSize <= 0) return TBaseElementStyle::ZeroAdvance();
  THtFont* font = doc->FontCollection->GetFont(doc->GetCustomFontName(UsedFontFamily()), IntFontSize, FontStyle());
  if (!font) return TBaseElementStyle::ZeroAdvance();
  THtTextStyle ts;
  ts.Reset();
  const Single w = cls->MeasureString(u"0", font, ts, 1, 1, -1);
  return std::isfinite(w) && w > 0 ? w : TBaseElementStyle::ZeroAdvance();
}

THtFont* TElementStyle::GetFont() {
  THtDocument* doc = Document();
  if (!doc || !doc->FontCollection) return nullptr;
  const Single size = FontSize().ToPixels() * Zoom * doc->FZoom;
  THtFont* font = PassFont(size, FontStyle());
  if (font)
    if (TElement* e = Element()) font->SetScale(e->ViewportScale());
  return font;
}

THtFont* TElementStyle::PassFont(Single Size, THtFontStyles Style) {
  THtDocument* doc = Document();
  THtFontCollection* fonts = doc ? doc->FontCollection : nullptr;
  if (!fonts) return nullptr;
  const uint32_t sizeBits = std::bit_cast<uint32_t>(Size);
  const THtFontStyles face = Style - THtFontStyles{hfsUnderline, hfsStrikeOut};
  const auto answers = [&](const TKeptFont& K) {
    return K.Font && K.SizeBits == sizeBits && K.Face == face && K.Generation == fonts->Generation() &&
           K.Stamp.Holds();
  };
  if (answers(FKeptFont)) {
    fonts->Reuse(FKeptFont.Font, Style);
    return FKeptFont.Font;
  }
  THtFont* font = nullptr;
  TElementStyle* parent = nullptr;
  if (!PropertySet[cspFontFamily]) {
    // The family is the parent's in the same document (as UsedFontFamily takes it), so is the font of one size.
    TElement* e = Element();
    TElement* pe = e ? AsElement(e->Parent()) : nullptr;
    parent = pe && pe != e && pe->Document == doc ? pe->Style() : nullptr;
    if (parent && answers(parent->FKeptFont)) font = parent->FKeptFont.Font;
  }
  if (font)
    fonts->Reuse(font, Style);
  else
    font = fonts->GetFont(doc->GetCustomFontName(UsedFontFamily()), Size, Style);
  if (!font) return nullptr;
  if (FKeptFont.Stamp.Take()) FKeptFont = TKeptFont{FKeptFont.Stamp, font, fonts->Generation(), sizeBits, face};
  // A parent that kept nothing this pass takes the answer too: its other children with styles of their own (a
  // paragraph's bold and link runs) ask for the same font and find it there.
  if (parent && !parent->FKeptFont.Stamp.Holds() && parent->FKeptFont.Stamp.Take())
    parent->FKeptFont = TKeptFont{parent->FKeptFont.Stamp, font, fonts->Generation(), sizeBits, face};
  return font;
}

THtBrush* TElementStyle::CreateBGColorBrush(Cardinal BGColor, Single COpacity) {
  THtDocument* doc = Document();
  if (!doc || !doc->Surface) return nullptr;
  Cardinal color = BGColor;
  if (COpacity != 1) {
    const double alpha = std::nearbyint(static_cast<double>(color >> 24) * COpacity);
    const Cardinal a = static_cast<Cardinal>(std::clamp(std::isfinite(alpha) ? alpha : 0.0, 0.0, 255.0));
    color = (color & 0x00FFFFFFu) | (a << 24);
  }
  return doc->Surface->GetBrush(color);
}

// ---- Transitions --------------------------------------------------------------------------------------------------

void TElementStyle::SaveLastValues() {
  if (!FLastProps.empty()) return;
  SaveLastProps();
  LastTransform = TLastTransform();
  if (!PropertySet[static_cast<size_t>(cspTransform)] && !Transitions) return;
  TTransform t;
  GetTransform(t, false);
  LastTransform.Saved = true;
  if (TMeasure* m = t.TranslateX(false)) LastTransform.X = m->ToPixels();
  if (TMeasure* m = t.TranslateY(false)) LastTransform.Y = m->ToPixels();
  if (TMeasure* m = t.ScaleX(false)) LastTransform.SX = m->Value();
  if (TMeasure* m = t.ScaleY(false)) LastTransform.SY = m->Value();
  if (TMeasure* m = t.Rotate(false)) LastTransform.R = m->Value();
  if (TMeasure* m = t.RotateX(false)) LastTransform.RX = m->Value();
}

TCSSAnimation* TElementStyle::LiveAnimation() const {
  return Animation && Animation->Running && Animation->Iterations != 0 ? Animation.get() : nullptr;
}

TCSSTransition* TElementStyle::TransitionFor(const String& Name, TCSSTransition* T, TCSSPropRec* P) {
  if (T->PropRec && T->PropRec->Name == Name) return T;
  const Integer i = Transitions->IndexOf(Name);
  if (i >= 0)
    if (auto* found = static_cast<TCSSTransition*>(Transitions->Objects(i))) return found;
  auto* made = new TCSSTransition;
  made->Assign(*T);
  made->PropRec = P;
  Transitions->AddObject(Name, made);
  return made;
}

void TElementStyle::NumberTransition(const String& Name, Single A, Single B, TCSSTransition* T, TCSSPropRec* P,
                                     Integer& Started) {
  THtDocument* doc = Document();
  if (!doc) return;
  TCSSTransition* obj = TransitionFor(Name, T, P);
  if (obj->Running && AnimatorAlive(doc, obj)) {
    A = obj->CurrentValue;
    doc->RemoveAnimation(obj->Animator);
    obj->Animator = nullptr;
  }
  auto* anim = new TAnimatedFloat;
  anim->Transition = obj;
  anim->Element = Element();
  anim->Timing = obj->Timing;
  anim->NeedRecalc = P && P->Relayout;
  anim->ChangeStyle = false;
  Integer time = obj->Duration;
  {
    // The animation thread ticks the keyframe clock under the animation lock.
    TCriticalSectionGuard guard(doc->AnimationLock());
    if (TCSSAnimation* a = LiveAnimation()) {
      time = a->StepTime;
      anim->Animation = a;
    }
  }
  obj->Delay = TransitionDelay();
  obj->Animator = anim;
  anim->Start(A, B, time, std::max(obj->Delay, 0), &obj->CurrentValue);
  obj->Running = true;
  doc->AddAnimation(anim);
  ++Started;
}

void TElementStyle::MeasureTransition(const String& Name, Single Old, Single New, TCSSTransition* T,
                                      Integer& Started) {
  if (Near(Old, New)) return;
  NumberTransition(Name, Old, New, T, CSSPropertyByID(cspTransform), Started);
}

void TElementStyle::TransformTransitions(TCSSTransition* T, Integer& Started) {
  TTransform now;
  GetTransform(now, false);
  const auto px = [](TMeasure* m, Single d) { return m ? m->ToPixels() : d; };
  const auto val = [](TMeasure* m, Single d) { return m ? m->Value() : d; };
  const TLastTransform& old = LastTransform;
  MeasureTransition(u"transform.x", old.X, px(now.TranslateX(false), 0), T, Started);
  MeasureTransition(u"transform.y", old.Y, px(now.TranslateY(false), 0), T, Started);
  MeasureTransition(u"transform.sx", old.SX, val(now.ScaleX(false), 1), T, Started);
  MeasureTransition(u"transform.sy", old.SY, val(now.ScaleY(false), 1), T, Started);
  MeasureTransition(u"transform.r", old.R, val(now.Rotate(false), 0), T, Started);
  MeasureTransition(u"transform.rx", old.RX, val(now.RotateX(false), 0), T, Started);
}

void TElementStyle::ColorTransition(TCSSPropRec* P, TCSSTransition* T, Integer& Started) {
  THtDocument* doc = Document();
  if (!doc) return;
  Cardinal now = 0;
  if (!GetColorProp(P->ID, now, false, false)) now = 0;
  const Cardinal last = GetLastColorProp(P->ID, false);
  if (now == last) return;
  Cardinal from = last == 0 || now == 0 ? 0x00FFFFFFu : last;
  TCSSTransition* obj = T->PropRec == P ? T : TransitionFor(P->Name, T, P);
  if (obj->Running && AnimatorAlive(doc, obj)) {
    auto* running = Is<TAnimatedColor>(obj->Animator) ? static_cast<TAnimatedColor*>(obj->Animator) : nullptr;
    if (running && running->EndValue == now) return;
    from = obj->CurrentColor;
    doc->RemoveAnimation(obj->Animator);
    obj->Animator = nullptr;
  }
  auto* anim = new TAnimatedColor;
  anim->Transition = obj;
  anim->Element = Element();
  anim->Timing = T->Timing;
  anim->NeedRecalc = false;
  anim->ChangeStyle = false;
  Integer time = obj->Duration;
  TCriticalSectionGuard guard(doc->AnimationLock());
  if (TCSSAnimation* a = LiveAnimation()) {
    const Single percent = a->Step >= 0 && a->Step < static_cast<Integer>(a->Percents.size())
                               ? static_cast<Single>(a->Percents[static_cast<size_t>(a->Step)])
                               : 0;
    time = static_cast<Integer>(std::nearbyint(static_cast<double>(a->StepTime) * percent / 100));
    anim->Animation = a;
  }
  obj->Delay = TransitionDelay();
  obj->Animator = anim;
  anim->Start(from, now, time, std::max(obj->Delay, 0), &obj->CurrentColor);
  obj->Running = true;
  doc->AddAnimation(anim);
  ++Started;
}

void TElementStyle::PropertyTransition(TCSSPropRec* P, TCSSTransition* T, Integer& Started) {
  if (!P || P->ID == cspUnknown) return;
  if (P->ID == cspTransform) {
    TransformTransitions(T, Started);
    return;
  }
  if (P->ID == cspTransitionDelay) return;
  switch (P->PropType) {
    case cptLength: {
      TMeasure m;
      GetMeasureProp(P->ID, m, GetPropParent(*P), P->Inherited, false);
      const Single now = m.ToPixels();
      Single last = 0;
      if (const TCSSPropValueRec* r = SavedValue(*this, P)) last = r->AsSingle();
      if (now != last) NumberTransition(P->Name, last, now, T, P, Started);
      return;
    }
    case cptColor:
      ColorTransition(P, T, Started);
      return;
    case cptNumber: {
      Single now = P->DefaultValue;
      if (!GetNumberProp(P->ID, now, false, false)) now = P->DefaultValue;
      Single last = P->DefaultValue;
      if (!GetLastNumberProp(P->ID, last, false)) last = P->DefaultValue;
      if (now != last) NumberTransition(P->Name, last, now, T, P, Started);
      return;
    }
    default:
      break;
  }
  if (P->ID == cspBackgroundImage) {
    const TCSSPropValueRec* r = SavedValue(*this, P);
    if (!r) return;
    PCSSValue v = OwnProp(cspBackgroundImage);
    if (v && v->TokensHash() == r->Hash) return;
    TElementBackground& bg = Background();
    bg.PrevImage = bg.Image;
    NumberTransition(P->Name, 0, 1, T, P, Started);
  }
}

Integer TElementStyle::ApplyTransitions() {
  THtDocument* doc = Document();
  if (!doc || doc->Paged || !doc->EnableAnimations) return 0;
  if (FLastProps.empty() || !Transitions || Transitions->Count() == 0) return 0;
  Integer started = 0;
  TCSSTransition* all = nullptr;
  for (Integer i = 0; i < Transitions->Count(); ++i)
    if (Transitions->Strings(i) == u"all") {
      auto* t = static_cast<TCSSTransition*>(Transitions->Objects(i));
      if (t && !t->PropRec) {
        all = t;
        break;
      }
    }
  if (all) {
    // The declared properties, then those that were declared before the pass and are not any more (they go back
    // to their inherited or default value). Each property once: shorthands expand into longhands the list holds.
    TCSSproperties done;
    std::vector<PCSSValue> declared(FProps.begin(), FProps.end());
    for (PCSSValue v : declared) {
      const TCSSProperty id = v ? v->PropID() : cspUnknown;
      if (id == cspUnknown || id < 0 || id >= CSSPropertyCount || done[static_cast<size_t>(id)]) continue;
      done.set(static_cast<size_t>(id));
      PropertyTransition(v->PropRec, all, started);
    }
    std::vector<TCSSPropRec*> gone;
    for (const TCSSPropValueRec& r : FLastProps)
      if (r.Prop && r.Prop->ID >= 0 && r.Prop->ID < CSSPropertyCount && !PropertySet[static_cast<size_t>(r.Prop->ID)] &&
          !done[static_cast<size_t>(r.Prop->ID)]) {
        done.set(static_cast<size_t>(r.Prop->ID));
        gone.push_back(r.Prop);
      }
    for (TCSSPropRec* p : gone) PropertyTransition(p, all, started);
    return started;
  }
  // The declared transitions: the list grows while it is walked (per-component objects), so a copy is walked.
  std::vector<TCSSTransition*> declared;
  for (Integer i = 0; i < Transitions->Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(Transitions->Objects(i));
    const String& name = Transitions->Strings(i);
    if (t && t->PropRec && name.find(u'.') == String::npos && t->PropRec->Name == name) declared.push_back(t);
  }
  for (TCSSTransition* t : declared) {
    if (t->PropRec->Members.empty()) {
      PropertyTransition(t->PropRec, t, started);
    } else {
      for (TCSSPropRec* member : t->PropRec->Members) PropertyTransition(member, t, started);
    }
  }
  return started;
}

}  // namespace ht
