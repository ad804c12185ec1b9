// The style pass of an element and its subtree: structural pseudo-classes, the inline sheet, the cascade, keyframe
// animations, the corrections of the computed values, the ::before, ::after and ::marker boxes with their generated
// content, the flags layout and painting read, change detection and transitions.
//
// One pass shares what it can across elements: the selector match memory (TCSSMatchPass), the counter lookup
// (TCSSCounterPass) and, per parent, the first, last and of-type facts of its children, so that a parent with many
// children costs linear time. The outermost CalcStyle on a thread opens them; nested calls reuse them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/fast_string_list.h"
#include "base/text_routines.h"
#include "css/css_animation.h"
#include "css/css_builtin_sheets.h"
#include "css/css_container_memo.h"
#include "css/css_keyframes.h"
#include "css/css_style_sheet.h"
#include "css/drawn_marks.h"
#include "document/document.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/layout_startup.h"
#include "layout/line_blocks.h"
#include "layout/list_numbers.h"
#include "layout/overflow_data.h"
#include "layout/paint_prep.h"
#include "layout/text_element.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

constexpr Integer ZIndexLimit = 100000000;
constexpr size_t MaxSharedStyleLength = 1024;  // longer style texts get a sheet of their own
constexpr Integer MaxSharedStyles = 4096;      // sheets the process-wide cache takes at most
constexpr const char16_t* PageCountPlaceholder = u"$$|$#";

// What one style pass shares between the elements it visits.
struct TStylePassContext {
  TCSSMatchPass Match;
  TCSSCounterPass Counters;
  // Weight lists for elements without a document.
  TCSSWeightList Main, BeforeList, AfterList;
  struct TChildFacts {
    THtNode* FirstTagged = nullptr;
    THtNode* LastTagged = nullptr;
    Integer Children = 0;
    std::unordered_map<String, std::pair<THtNode*, Integer>> Types;  // tag -> first child of it, count
  };
  std::unordered_map<const THtNode*, TChildFacts> Parents;
  // The child the parent's CalcChildStyles is styling now and its index, so that its structural states can be read
  // from its near siblings instead of a table of all of them (one message appended to a long chat).
  const THtNode* Styling = nullptr;
  Integer StylingIndex = -1;

  const TChildFacts& FactsOf(THtNode* Parent) {
    auto [it, added] = Parents.try_emplace(Parent);
    if (added) {
      TChildFacts& f = it->second;
      if (THtNodeList* kids = Parent->ChildNodeList()) {
        f.Children = kids->Count();
        AddPagingWorkSteps(f.Children);
        for (THtNode* k : *kids) {
          if (k->Tag().empty()) continue;
          if (!f.FirstTagged) f.FirstTagged = k;
          f.LastTagged = k;
          auto [t, first] = f.Types.try_emplace(k->Tag(), k, 0);
          ++t->second.second;
        }
      }
    }
    return it->second;
  }
};

thread_local TStylePassContext* tPass = nullptr;

// Opens a pass context unless one is open on this thread.
class TPassScope {
 public:
  TPassScope() {
    if (!tPass) {
      FOwn = std::make_unique<TStylePassContext>();
      tPass = FOwn.get();
    }
  }
  ~TPassScope() {
    if (FOwn) tPass = nullptr;
  }
  TStylePassContext& Pass() { return *tPass; }
  Boolean Owns() const { return FOwn != nullptr; }

 private:
  std::unique_ptr<TStylePassContext> FOwn;
  TContainerMemoScope FContainers;  // parents are styled before their children
};

Boolean IsPositionedOut(TElementPosition P) { return P == epAbsolute || P == epFixed || P == epRunning; }

Boolean IsInlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// Out of flow: positioned absolute, fixed or running, or floated.
Boolean OutOfFlowStyle(const TBaseElementStyle* S) {
  return S && (IsPositionedOut(S->Position()) || S->Float() != fNone);
}

// A child of a flex container (a flex item when it stays in flow), whose z-index counts although it is static.
Boolean IsFlexContainerChild(TElement* E) {
  const TElement* p = E->Parent();
  const TBaseElementStyle* s = p ? p->BaseStyle() : nullptr;
  return s && (s->Display() == dsFlex || s->Display() == dsInlineFlex);
}

Integer SaturatedAdd(Integer A, Integer B) {
  return static_cast<Integer>(std::clamp<Int64>(Int64(A) + B, INT32_MIN, INT32_MAX));
}

// The quotation mark of a quote: double marks outside any other quote, single ones inside (English marks, as
// browsers use without a language of their own). Only the nearest few ancestors are asked.
String QuoteMark(const TElement* Owner, Boolean Open) {
  constexpr Integer kMaxAsked = 64;
  Boolean inner = false;
  Integer asked = 0;
  for (const TElement* e = Owner ? Owner->Parent() : nullptr; e && asked < kMaxAsked; e = e->Parent(), ++asked)
    if (e->Tag() == u"q") {
      inner = true;
      break;
    }
  if (inner) return Open ? u"\u2018" : u"\u2019";
  return Open ? u"\u201C" : u"\u201D";
}

String Decimal(Int64 V) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, V);
  (void)ec;
  return String(buf, end);
}

// The weight-list pseudo-element bit of a box.
TCSSPseudo PseudoBit(TCSSPseudoClass P) {
  TCSSPseudo s;
  s.Include(P);
  return s;
}

void SetBoxFlag(TStyledHTMLNode* N, TElementFlag F, Boolean On) {
  if (On)
    N->Flags.Include(F);
  else
    N->Flags.Exclude(F);
}

Boolean BorderFlag(TBaseElementStyle* S) {
  return S->BorderPresent() || S->PageBreakBefore() == pbAlways || S->PageBreakAfter() == pbAlways;
}

// The arguments of a function call at Tokens[At] (the function token): the tokens between its parentheses split at
// the commas of its own level, spaces dropped. Next receives the position after the closing parenthesis.
std::vector<std::vector<const TCSSToken*>> CallArguments(const TCSSTokens& Tokens, size_t At, size_t& Next) {
  std::vector<std::vector<const TCSSToken*>> args(1);
  size_t i = At + 1;
  if (i < Tokens.size() && Tokens[i].CType == ctOpenPar) ++i;
  Integer depth = 0;
  for (; i < Tokens.size(); ++i) {
    const TCSSToken& t = Tokens[i];
    if (t.CType == ctClosePar) {
      if (depth == 0) {
        ++i;
        break;
      }
      --depth;
    } else if (t.CType == ctOpenPar || t.CType == ctFunction) {
      ++depth;
    } else if (t.CType == ctComma && depth == 0) {
      args.emplace_back();
      continue;
    }
    if (t.CType != ctSpace) args.back().push_back(&t);
  }
  Next = i;
  return args;
}

String ArgText(const std::vector<std::vector<const TCSSToken*>>& Args, size_t Index) {
  if (Index >= Args.size() || Args[Index].empty()) return String();
  return Args[Index][0]->Name;
}

TListStyleType ListStyleNamed(const String& Name) {
  if (Name.empty()) return lstDecimal;
  Integer v = 0;
  if (!EnumValueByName(u"lst", Name, EnumTypeInfo<TListStyleType>(), v)) return lstDecimal;
  return static_cast<TListStyleType>(v);
}

}  // namespace

// ---- Style object --------------------------------------------------------------------------------------------------

TElementStyle* TElement::Style() const { return static_cast<TElementStyle*>(FStyle.get()); }

const TBaseElementStyleMeta* TElement::ElementStyleClass() { return TElementStyle::ClassRef(); }

void TElement::BindStyle() {
  // A text node's style is its parent's: binding it here would take the style away from the parent.
  if (!FStyle || (FStyle->Element() && FStyle->Element() != this)) return;
  FStyle->SetElement(this);
  FStyle->IntFontSize = FStyle->FontSize().ToPixels();
}

void TElement::ResetStyle() {
  if (!FStyle) return;
  inherited::ResetStyle();
  if (Document && Document->BodyElement && Document->BodyElement != this && Document->BodyElement->FStyle)
    FStyle->CalculatedTextStyle = Document->BodyElement->FStyle->CalculatedTextStyle;
}

void TElement::CollectPseudoClasses() {
  FPseudoRules = TCSSPseudo();
  if (TCSSStyleSheet* ua = DefaultStyleSheet()) ua->GetElementPseudoClasses(this, FPseudoRules);
  if (Document && Document->Styles) Document->Styles->GetElementPseudoClasses(this, FPseudoRules);
}

void TElement::SetPseudoClass(TCSSPseudoClass PClass, Boolean Add, Boolean Recursive) {
  if (OwnsStyle()) (void)FStyle->ApplyPseudoClass(PClass, Add);
  if (!Recursive) return;
  // The subtree without recursion: a deep tree must not exhaust the stack.
  THtNode* n = Count() > 0 ? GetNode(0) : nullptr;
  while (n) {
    if (TElement* e = AsElement(n); e && e->OwnsStyle()) (void)e->FStyle->ApplyPseudoClass(PClass, Add);
    if (n->Count() > 0) {
      n = n->GetNode(0);
      continue;
    }
    while (n != this && !n->NextSibling()) n = n->Parent();
    if (n == this || !n) break;
    n = n->NextSibling();
  }
}

void TElement::SetTextFlag(THtTextFlag TextFlag, Boolean Value, Boolean RecursiveUp, Boolean RecursiveDown,
                           TStyledHTMLNode* StopElement) {
  if (this == StopElement) return;
  if (TTextElement* t = AsTextElement(this)) {
    if (Value)
      t->TextFlags.Include(TextFlag);
    else
      t->TextFlags.Exclude(TextFlag);
  }
  if (RecursiveUp)
    if (TElement* p = Parent()) p->SetTextFlag(TextFlag, Value, true, false, nullptr);
  if (!RecursiveDown) return;
  if (FNodes)
    for (Integer i = 0; i < FNodes->Count(); ++i)
      if (TElement* e = AsElement(FNodes->GetNode(i))) e->SetTextFlag(TextFlag, Value, false, true, nullptr);
  for (TStyledHTMLNode* box : {Before, After})
    if (TElement* b = AsElement(box)) b->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
}

void TElement::AddZIndex(Integer Z) {
  auto at = std::lower_bound(FZIndexes.begin(), FZIndexes.end(), Z);
  if (at != FZIndexes.end() && *at == Z) return;
  FZIndexes.insert(at, Z);
}

void TElement::RecalcStyle() {
  if (Document && Document->Styles) (void)CalcStyle(Document->Styles.get());
}

Boolean TElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  // Children styled outside a pass (an svg element styles its content at its first paint) share one pass context
  // too, so that the structural facts of many siblings are gathered once.
  TPassScope scope;
  Boolean result = false;
  // Passing through a styled element, the children that did not change and hold no change are left alone: the
  // pass would give them the styles they have. That holds while every change marks its way up (NoteStyleDirty)
  // and the document knows of nothing that restyles unchanged elements (counters, animations, transitions,
  // selectors that look at siblings further away).
  const Boolean below = FStyleDirtyBelow;
  FStyleDirtyBelow = false;
  // The children noted since the last pass: this pass takes them.
  TChildStyleNote note;
  Boolean noted = false;
  if (below && Document) {
    auto& notes = Document->Passes().StyleNotes;
    if (const auto it = notes.find(this); it != notes.end()) {
      note = std::move(it->second);
      notes.erase(it);
      noted = true;
    }
  }
  const Boolean skipClean = StyleCalculated() && Document && Document->Passes().StyleSkipAllowed;
  if (!FNodes || (skipClean && !below)) return result;
  Integer from = 0;
  if (skipClean) {
    // A message appended to a long chat: the children before the noted ones are not looked at.
    from = ChildrenToStyleFrom(noted ? &note : nullptr);
    from = std::min(from, RestyleNewFirstAndLast());
    const Byte reach = Document->Passes().SiblingReach;
    if (reach & TIncrementalPasses::srOnlyOfType) from = 0;
    if (reach) RestyleReachedSiblings(from);
    KeepSiblingSearchesBefore(from);
  } else if (Document) {
    // Styled again (or a pass that styles every child): what searches found over the children may hold no more.
    Document->Passes().SiblingSearches.Forget(this);
  }
  for (Integer i = from; i < FNodes->Count(); ++i) {
    TElement* e = AsElement(FNodes->GetNode(i));
    if (!e) continue;
    e->FStyledIndex = i;
    if (skipClean && e->StyleCalculated() && !e->FStyleDirtyBelow) continue;
    if (tPass) {
      tPass->Styling = e;
      tPass->StylingIndex = i;
    }
    result = e->CalcStyle(Styles) || result;
  }
  AddChildWalkSteps(FNodes->Count() - from);
  return result;
}

void TElement::KeepSiblingSearchesBefore(Integer From) {
  TCSSSiblingSearches& searches = Document->Passes().SiblingSearches;
  if (searches.Count() == 0) return;
  // The children before From keep their places and states; from the first child after them that came, moved or
  // is styled again on, the searches over them ask anew.
  const Integer n = FNodes->Count();
  for (Integer i = From; i < n; ++i) {
    const TElement* e = AsElement(FNodes->GetNode(i));
    if (e && (e->FStyledIndex != i || !e->StyleCalculated())) {
      searches.Truncate(this, i);
      return;
    }
  }
}

Integer TElement::ChildrenToStyleFrom(const TChildStyleNote* Note) {
  // The last children are asked, a few more than were noted: a noted child further up (one put in before others,
  // or noted without its parent's knowing where) makes the pass look at every child.
  constexpr Integer Budget = 32;
  if (!Note || Note->All || ChildReorderCount() != Document->Passes().StyleReorders) return 0;
  const Integer n = FNodes->Count();
  size_t left = Note->Children.size();
  Integer i = n;
  for (; left > 0; --left) {
    for (;;) {
      if (i == 0 || n - i >= Budget + static_cast<Integer>(Note->Children.size())) return 0;
      --i;
      const THtNode* c = FNodes->GetNode(i);
      if (std::find(Note->Children.begin(), Note->Children.end(), c) != Note->Children.end()) break;
    }
  }
  AddChildWalkSteps(n - i);
  // A child that came or went before the first noted one moved the child just before it.
  if (i > 0) {
    const TElement* before = AsElement(FNodes->GetNode(i - 1));
    if (!before || before->FStyledIndex != i - 1) return 0;
  }
  return i;
}

// The first and last child's styles may differ from their siblings' (first-child, last-child, only-child): a
// child that became, or stopped being, one of them is styled again. Every styled child took its states at its
// last pass, and children that come or move are styled anew, so only the last pass's first and last children can
// hold states they lost: the children are asked from each end inwards until one held no such state and holds none
// now (an append to a long list asks a few children, not all).
Integer TElement::RestyleNewFirstAndLast() {
  const Integer n = FNodes->Count();
  Integer lowest = n;
  THtNode* first = nullptr;
  THtNode* last = nullptr;
  for (Integer i = 0; i < n && !first; ++i)
    if (!FNodes->GetNode(i)->Tag().empty()) first = FNodes->GetNode(i);
  for (Integer i = n - 1; i >= 0 && !last; --i)
    if (!FNodes->GetNode(i)->Tag().empty()) last = FNodes->GetNode(i);
  const std::vector<String>& tags = Document->Passes().StructuralTags;
  const Boolean anyTag = std::find(tags.begin(), tags.end(), u"*") != tags.end();
  // False once the child is a styled one in the middle that was in the middle at its last pass too.
  const auto settle = [&](Integer I) {
    TElement* e = AsElement(FNodes->GetNode(I));
    if (!e || e->Tag().empty() || !e->StyleCalculated()) return true;
    const Byte bits = n == 1 ? 3 : static_cast<Byte>((e == first ? 1 : 0) | (e == last ? 2 : 0));
    if (bits == e->FStructBits) return bits != 0;
    if (anyTag || std::find(tags.begin(), tags.end(), e->Tag()) != tags.end()) {
      e->Flags.Exclude(efStyleCalculated);
      lowest = std::min(lowest, I);
      return true;
    }
    // No rule asks about it: the pass would only take the new states in.
    if (TElementStyle* st = e->OwnsStyle() ? e->Style() : nullptr) {
      // As the pass would: the states are taken in, never taken away.
      if (bits & 1) st->CurrentPC.Include(pcFirstChild);
      if (bits & 2) st->CurrentPC.Include(pcLastChild);
      if (bits == 3) st->CurrentPC.Include(pcOnlyChild);
    }
    e->FStructBits = bits;
    return true;
  };
  Integer front = 0;
  while (front < n && settle(front)) ++front;
  for (Integer i = n - 1; i > front && settle(i); --i) {
  }
  return lowest;
}

void TElement::RestyleReachedSiblings(Integer From) {
  const TIncrementalPasses& passes = Document->Passes();
  const Byte reach = passes.SiblingReach;
  const Integer n = FNodes->Count();
  const auto restyle = [](TElement* E) { E->Flags.Exclude(efStyleCalculated); };
  // 1. Only-of-type holds while no sibling shares the tag: the children whose state the counts now contradict (a
  // sibling of their tag came or went anywhere in the list).
  if (reach & TIncrementalPasses::srOnlyOfType) {
    const std::vector<String>& tags = passes.OnlyOfTypeTags;
    const Boolean anyTag = std::find(tags.begin(), tags.end(), u"*") != tags.end();
    const auto asked = [&](const String& Tag) {
      return !Tag.empty() && (anyTag || std::find(tags.begin(), tags.end(), Tag) != tags.end());
    };
    std::unordered_map<String, Integer> counts;
    AddChildWalkSteps(n);
    for (Integer i = 0; i < n; ++i)
      if (const String& tag = FNodes->GetNode(i)->Tag(); asked(tag)) ++counts[tag];
    for (Integer i = 0; i < n; ++i) {
      TElement* e = AsElement(FNodes->GetNode(i));
      if (!e || !e->StyleCalculated() || !e->OwnsStyle() || !asked(e->Tag())) continue;
      if ((counts[e->Tag()] == 1) != e->Style()->CurrentPC.Contains(pcOnlyOfType)) restyle(e);
    }
  }
  // 2. Positions and sibling combinators look at earlier siblings only. A child that came or moved (one before it
  // came or went) answers anew; so, under positions, does every later child, and under a general combinator every
  // child after one that came, moved or is styled again; an adjacent combinator reaches the next child.
  const Boolean positions = (reach & TIncrementalPasses::srAfterMoved) != 0;
  const Boolean general = (reach & TIncrementalPasses::srAfterChanged) != 0;
  const Boolean adjacent = (reach & TIncrementalPasses::srNextChanged) != 0;
  Boolean after = false, next = false;
  AddChildWalkSteps(n - From);
  for (Integer i = From; i < n; ++i) {
    TElement* e = AsElement(FNodes->GetNode(i));
    if (!e || e->Tag().empty()) continue;
    const Boolean moved = e->FStyledIndex != i;
    const Boolean changed = moved || !e->StyleCalculated();
    if (after || next || (moved && (positions || general || adjacent))) restyle(e);
    next = adjacent && changed;
    after = after || (positions && moved) || (general && changed);
  }
}

// ---- Inline style sheet ----------------------------------------------------------------------------------------------

void TElement::BuildSelfStyleSheet() {
  FreeSelfStyleSheet();
  const String& style = SelfStyle();
  const String& own = VirtualSelfStyle();
  if (!style.empty() || !own.empty()) {
    const auto parse = [&]() {
      auto* sheet = new TCSSStyleSheet();
      // The virtual style first: the style attribute, written by the author, wins over presentational attributes.
      if (!own.empty()) sheet->ParseValues(own, static_cast<Integer>(CSSInlineWeight));
      if (!style.empty()) sheet->ParseValues(style, static_cast<Integer>(CSSInlineWeight));
      return sheet;
    };
    // The cache lives as long as the process and messages write style texts of their own: only short texts are
    // shared, and only while the cache is not full, so what messages write cannot grow it without bound.
    TCSSStyleSheet* sheet = nullptr;
    TSelfStyles* cache = InlineSelfStyles();
    const Boolean share = cache && Document && Document->SharedStyles && own.empty();
    if (share && cache->FindSS(style, sheet)) {
      sheet->RefCounter.fetch_add(1);
      SelfStyleSheet = sheet;
    } else if (share && style.size() <= MaxSharedStyleLength && cache->SheetCount() < MaxSharedStyles) {
      sheet = cache->AddSS(style, parse());
      sheet->RefCounter.fetch_add(1);
      SelfStyleSheet = sheet;
    } else {
      SelfStyleSheet = parse();
    }
  }
  Flags.Include(efSelfStyleProcessed);
}

// ---- The pass -----------------------------------------------------------------------------------------------------

namespace {

// The structural facts of the child at index I of Kids, found among its near siblings: False when that takes more
// than a few steps (the caller then makes the table of all children).
Boolean NearStructuralFacts(THtNodeList& Kids, Integer I, Boolean& First, Boolean& Last, Boolean& FirstOfType,
                            Boolean& Alone) {
  constexpr Integer Budget = 32;
  const Integer n = Kids.Count();
  THtNode* self = Kids.GetNode(I);
  const String& tag = self->Tag();
  if (tag.empty()) return false;
  // First and last tagged child.
  First = Last = true;
  for (Integer k = I - 1, steps = 0; k >= 0; --k) {
    if (++steps > Budget) return false;
    if (!Kids.GetNode(k)->Tag().empty()) {
      First = false;
      break;
    }
  }
  for (Integer k = I + 1, steps = 0; k < n; ++k) {
    if (++steps > Budget) return false;
    if (!Kids.GetNode(k)->Tag().empty()) {
      Last = false;
      break;
    }
  }
  // The first of its tag, and whether another child shares it.
  FirstOfType = true;
  Alone = true;
  for (Integer k = I - 1, steps = 0; k >= 0; --k) {
    if (++steps > Budget) return false;
    if (Kids.GetNode(k)->Tag() == tag) {
      FirstOfType = Alone = false;
      return true;
    }
  }
  for (Integer k = I + 1, steps = 0; k < n; ++k) {
    if (++steps > Budget) return false;
    if (Kids.GetNode(k)->Tag() == tag) {
      Alone = false;
      return true;
    }
  }
  return true;
}

}  // namespace

void TElement::SetStructuralPseudoClasses(TElementStyle* S) {
  TElement* parent = Parent();
  FStructBits = 0;
  if (!parent || !parent->FNodes) return;
  TCSSPseudo& pc = S->CurrentPC;
  THtNodeList& kids = *parent->FNodes;
  Boolean nearFirst = false, nearLast = false, nearFirstOfType = false, nearAlone = false;
  // Where the element stands among its siblings, when that is known without a search: the parent's pass is styling
  // it, or it is the last or the first child (an element styled alone at the end, as the page rule's is before
  // every page, or a message just appended).
  const Integer count = kids.Count();
  Integer at = -1;
  if (tPass->Styling == this && tPass->StylingIndex >= 0 && tPass->StylingIndex < count &&
      kids.GetNode(tPass->StylingIndex) == this)
    at = tPass->StylingIndex;
  else if (count > 0 && kids.GetNode(count - 1) == this)
    at = count - 1;
  else if (count > 0 && kids.GetNode(0) == this)
    at = 0;
  if (at >= 0 && !tPass->Parents.count(parent) && count > 1 &&
      NearStructuralFacts(kids, at, nearFirst, nearLast, nearFirstOfType, nearAlone)) {
    // As the table of all children gives them (below).
    FStructBits = static_cast<Byte>((nearFirst ? 1 : 0) | (nearLast ? 2 : 0));
    if (nearFirst) pc.Include(pcFirstChild);
    if (nearLast) pc.Include(pcLastChild);
    if (nearFirst && nearLast) pc.Include(pcOnlyChild);
    if (nearAlone)
      pc.Include(pcOnlyOfType);
    else
      pc.Exclude(pcOnlyOfType);
    if (nearFirstOfType) pc.Include(pcFirstOfType);
    return;
  }
  TStylePassContext::TChildFacts const& f = tPass->FactsOf(parent);
  FStructBits = f.Children == 1 ? 3 : static_cast<Byte>((f.FirstTagged == this ? 1 : 0) | (f.LastTagged == this ? 2 : 0));
  if (f.Children == 1) {
    pc.Include(pcFirstChild);
    pc.Include(pcLastChild);
    pc.Include(pcOnlyChild);
    pc.Include(pcFirstOfType);
    pc.Include(pcOnlyOfType);
    return;
  }
  const Boolean first = f.FirstTagged == this;
  const Boolean last = f.LastTagged == this;
  if (first) pc.Include(pcFirstChild);
  if (last) pc.Include(pcLastChild);
  if (first && last) pc.Include(pcOnlyChild);
  // Only-of-type is the one structural bit the pass takes away: it holds exactly while no sibling shares the tag.
  auto t = f.Types.find(Tag());
  const Boolean firstOfType = t == f.Types.end() || t->second.first == this;
  const Boolean alone = t == f.Types.end() || t->second.second <= 1;
  if (alone)
    pc.Include(pcOnlyOfType);
  else
    pc.Exclude(pcOnlyOfType);
  if (firstOfType) pc.Include(pcFirstOfType);
}

void TElement::RunKeyframes(TElementStyle* S, TCSSStyleSheet* Styles, TCSSWeightList& List) {
  // The animation thread ticks keyframe clocks under the animation lock: the pass reads and refills them under it.
  TCriticalSection* lock = Document ? &Document->AnimationLock() : nullptr;
  if (lock) lock->Enter();
  struct TLeave {
    TCriticalSection* L;
    ~TLeave() {
      if (L) L->Leave();
    }
  } leave{lock};
  if (S->Animation && !S->Animation->Running) S->Animation.reset();
  TCSSAnimation* a = S->Animation.get();
  if (!a || a->Iterations == 0 || !Styles) return;
  if (a->Percents.empty()) {
    Styles->GetAnimationSteps(a->Name, a->Percents);
    // Only an animation with steps to go through is ticked; an unknown name stays empty and is asked again.
    if (a->Percents.size() >= 2 && Document) {
      auto* ticker = new TAnimatedElement;
      ticker->Element = this;
      ticker->ChangeStyle = true;
      ticker->NeedRecalc = true;
      Document->AddAnimation(ticker);
    }
  }
  List.Clear();
  if (a->Duration > 0 && !a->Percents.empty()) Styles->GetAnimationSelectors(a->Name, a->CalcStepTime(), List);
  if (List.Count() > 0) S->ApplyWeightList(List, true);
}

Boolean TElement::CalcSharedStyle() {
  // A text node: its style is its parent's, computed there (or, for a text node that has one of its own, the
  // parent's inherited values and nothing of the cascade).
  TElement* parent = Parent();
  if (Flags.Contains(efStyleCalculated) && parent && parent->StyleCalculated()) return false;
  if (OwnsStyle() && parent && parent->FStyle) {
    ResetStyle();
    FStyle->Inherit(*parent->FStyle);
    FStyle->IntFontSize = parent->FStyle->IntFontSize;
    FStyle->Zoom = parent->FStyle->Zoom;
  }
  Flags.Include(efText);
  SetBoxFlag(this, efVisible, !parent || parent->Visible());
  Flags.Include(efStyleCalculated);
  return false;
}

Boolean TElement::CalcStyle(TCSSStyleSheet* Styles) {
  TElementStyle* style = Style();
  if (!style) {
    Flags.Include(efStyleCalculated);
    return false;
  }
  if (!OwnsStyle() || TagType == htString) return CalcSharedStyle();
  TPassScope scope;
  TStylePassContext& pass = scope.Pass();
  THtDocument* doc = Document;
  // The document's pass takes up the sibling searches of the last one and leaves its own for the next.
  if (scope.Owns() && doc && doc == this) pass.Match.KeepSiblingSearches(&doc->Passes().SiblingSearches);
  // 1. A style that never computed counts as changed.
  Boolean result = style->PropertySet.none();
  // 2. Elements that show nothing.
  if (TagType == htScript || TagType == htStyle || TagType == htComment || TagType == htDirective) {
    style->SetDisplay(dsNone);
    Flags.Include(efStyleCalculated);
    return result;
  }
  // 3. Keep the pseudo-classes to tell a change.
  const TCSSPseudo oldPC = style->CurrentPC;
  // 4. Counter values depend on everything before them.
  // The root's counters (the document's footnote counter, reset each pass) come before nothing: they leave it out.
  if (Flags.Contains(efHasCounters) && Parent()) SetFlag(efStyleCalculated, false, false, true);
  // 5. A calculated element only passes the call on.
  if (Flags.Contains(efStyleCalculated)) {
    if (TElement* p = Parent(); p && !p->StyleCalculated()) Flags.Exclude(efStyleCalculated);
    if (Flags.Contains(efStyleCalculated)) return CalcChildStyles(Styles) || result;
  }
  // Styled again: its layout cannot be kept from the last pass, nor its lines.
  NoteSubtreeChanged();
  // Styled outside the document's pass (a hover's restyle), the element may answer its later siblings' searches
  // otherwise now, and no pass over its parent's children will tell.
  if (doc && doc != this && scope.Owns())
    if (TElement* p = Parent()) doc->Passes().SiblingSearches.Forget(p);
  if (SelfFlow) SelfFlow->Resume.reset();
  if (doc) ++doc->Passes().StylesVersion;
  TElement* parent = Parent();
  // 6-7. A link with "href" is :link; a second "body" is no body.
  if (Tag() == u"a" && HasAttribute(u"href")) style->CurrentPC.Include(pcLink);
  if (Tag() == u"body" && doc && doc->BodyElement != this && parent && parent->Tag() != u"foreignobject")
    SetTag(u"xbody");
  // 8-9. Structural pseudo-classes (first, last, only child).
  Flags.Exclude(efHasOutOfFlowElements);
  SetStructuralPseudoClasses(style);
  // 10. Bind the style and keep the values it had.
  BindStyle();
  const TDisplayStyle oldDisplay = style->Display();
  const TCSSVisibility oldVisibility = style->Visibility;
  if (!(doc && doc->Paged) && style->FLastProps.empty()) style->SaveLastValues();
  // 11. Start from the inherited values (the root from the document's font size).
  ResetStyle();
  if (parent && parent->FStyle)
    style->Inherit(*parent->FStyle);
  else if (!parent)
    style->IntFontSize = doc ? doc->DefaultFontSize : 16;  // what font-size percentages and em refer to at the root
  // 12. The element's own style attribute and pseudo-classes, once.
  if (!Flags.Contains(efSelfStyleProcessed)) {
    BuildSelfStyleSheet();
    CollectPseudoClasses();
  }
  // 13. An element with no content and no children is :empty.
  if (Content().empty() && Count() == 0) style->CurrentPC.Include(pcEmpty);
  // 14-15. The rules that match: the element's, its ::before's and ::after's.
  TCSSWeightList& main = doc && doc->ElementWeights ? *doc->ElementWeights : pass.Main;
  TCSSWeightList& beforeList = doc && doc->BeforeWeights ? *doc->BeforeWeights : pass.BeforeList;
  TCSSWeightList& afterList = doc && doc->AfterWeights ? *doc->AfterWeights : pass.AfterList;
  main.Clear();
  TCSSStyleSheet* ua = DefaultStyleSheet();
  const TCSSMedia media = doc ? doc->Media : cmScreen;
  const Integer width = doc ? doc->ClientWidth : 0;
  const Integer deviceWidth = doc ? doc->DeviceWidth : 0;
  const auto lookup = [&](TCSSStyleSheet* Sheet, const std::unique_ptr<TCSSStyleMaps>& Map, TCSSWeightList& L,
                          TCSSPseudo P) {
    if (Sheet && Map) Sheet->GetElementSelectors(this, L, Map.get(), P, media, width, deviceWidth, &pass.Match);
  };
  if (ua) lookup(ua, ua->Main, main, TCSSPseudo());
  if (Styles) lookup(Styles, Styles->Main, main, TCSSPseudo());
  if (SelfStyleSheet) SelfStyleSheet->GetAllSelectors(main);
  // A message's container is positioned, clips and stacks its own layers whatever the message's rules say.
  if (doc && doc->IsMessageContainer(this)) doc->MessageContainerRules()->GetAllSelectors(main);
  const auto boxRules = [&](TCSSPseudoClass P, std::unique_ptr<TCSSStyleMaps> TCSSStyleSheet::*Index,
                            TCSSWeightList& L) -> TCSSWeightList* {
    if (!FPseudoRules.Contains(P)) return nullptr;
    if (!((ua && ua->*Index) || (Styles && Styles->*Index))) return nullptr;
    L.Clear();
    if (ua) lookup(ua, ua->*Index, L, PseudoBit(P));
    if (Styles) lookup(Styles, Styles->*Index, L, PseudoBit(P));
    return &L;
  };
  // A picture put into a ::before or ::after box is generated content itself: it gets no boxes of its own, or
  // "*::before { content: url(...) }" would nest boxes without end.
  const Boolean generated = parent && parent->Parent() &&
                            (parent->Parent()->Before == parent || parent->Parent()->After == parent);
  // 16-17. Apply the matched rules; the font size at zoom 1.
  style->ApplyWeightList(main, false);
  style->IntFontSize = style->Zoom == 0 ? 1 : style->FontSize().ToPixels() / style->Zoom;
  // 18. Run the animations' keyframes.
  RunKeyframes(style, Styles, main);
  // ::marker rules give a list item its marker text. They reach the item's own style, so they come before the
  // element's adjustments, which hold for them as for its other rules.
  if (style->Display() == dsListItem && Styles && Styles->Marker) {
    main.Clear();
    lookup(Styles, Styles->Marker, main, PseudoBit(pcMarker));
    if (main.Count() > 0) {
      style->ApplyWeightList(main, true);
      SetContent(BuildContent(this));
    }
  }
  // Keyframes and marker rules apply after the cascade: what they would change of a message's container is undone.
  if (doc && doc->IsMessageContainer(this)) {
    main.Clear();
    doc->MessageContainerRules()->GetAllSelectors(main);
    style->ApplyWeightList(main, true);
  }
  // 19. The box edges, and the element's own adjustments.
  CalcBoxDeltas();
  AdjustComputedStyle();
  // 20-21. The ::before and ::after boxes. Their rules are matched after the adjustments, which may give the
  // element a class (a footnote's): its marker shows in this pass, not only in the next one.
  TCSSWeightList* beforeRules = generated ? nullptr : boxRules(pcBefore, &TCSSStyleSheet::Before, beforeList);
  TCSSWeightList* afterRules = generated ? nullptr : boxRules(pcAfter, &TCSSStyleSheet::After, afterList);
  BuildPseudoBox(Before, beforeRules, Styles);
  BuildPseudoBox(After, afterRules, Styles);
  if (After && style->Position() == epRunning && style->Float() == fFootNote) {
    After->Container = NearestBlockParent();
    After->SetAttr(u"title", InnerText());
  }
  // 23-24. The root is the initial containing block: a block box whatever its tag matched.
  if (!parent && style->Display() == dsInline) style->SetDisplay(dsBlock);
  if (doc && doc->Paged) style->ZIndex = 0;
  if (OutOfFlowStyle(style)) {
    const TDisplayStyle d = style->Display();
    if (d != dsInlineBlock && d != dsNone && d != dsTable && d != dsTableCell) style->SetDisplay(dsBlock);
  }
  // 25-26. Tell what changed since the last pass: layout or paint.
  if (Container != this) {
    if (style->Display() != dsNone && !style->FLastProps.empty()) {
      if (!result) {
        Boolean needRecalc = false, needRepaint = false;
        result = style->StyleChanged(needRecalc, needRepaint);
        if (doc && needRecalc) doc->NeedRecalc = true;
        if (doc && needRepaint) doc->NeedRepaint = true;
      }
    } else {
      result = result || style->Display() != oldDisplay || style->Visibility != oldVisibility;
    }
  }
  if (doc && style->Display() != oldDisplay) {
    doc->NeedRecalc = true;
    doc->NeedRepaint = true;
    doc->FDisplayChanged = true;
    // Shown again: the walk before a paint reaches it (scroll bars it kept while hidden, ...).
    if (oldDisplay == dsNone) NotePaintPrepChanged(this);
  } else if (doc && style->Visibility != oldVisibility) {
    doc->NeedRepaint = true;
  }
  // 27. A changed style with transitions starts them.
  if ((result || style->CurrentPC != oldPC) &&
      (style->PropertySet[static_cast<size_t>(cspTransition)] || style->Transitions)) {
    if (doc && doc->FTransitionElements && doc->FTransitionElements->IndexOf(this) < 0)
      doc->FTransitionElements->Add(this);
    style->ApplyTransitions();
  }
  // 28. The values kept for telling changes are done with.
  style->FLastProps.clear();
  style->LastTransform = TElementStyle::TLastTransform();
  // 29-30. Floats mark their block container; visibility.
  const TFloat fl = style->Float();
  if ((fl == fLeft || fl == fRight) && parent)
    if (TStyledHTMLNode* bc = BlockContainer()) bc->Flags.Include(efHasFloatElements);
  SetBoxFlag(this, efVisible,
             style->Display() != dsNone && style->Visibility != cvHidden && (!parent || parent->Visible()) &&
                 ((doc && doc->Paged) || style->Position() != epRunning));
  // 31. A changed style updates the element's flags; then the children.
  if (result) UpdateStyleFlags();
  result = CalcChildStyles(Styles) || result;
  // 32-33. Paged output gathers running elements; the element is styled.
  if (doc && doc->Paged && style->Position() == epRunning) doc->AddRunningElement(this);
  Flags.Include(efStyleCalculated);
  // Counters depend on every element before: the next pass styles the whole tree again. (A running animation
  // marks its element at each step and at its end; a transition writes its own cells.)
  if (doc && Flags.Contains(efHasCounters) && parent) doc->Passes().StylesVolatile = true;
  // 34-35. Out-of-flow boxes mark their parents.
  if ((Before && OutOfFlowStyle(Before->BaseStyle())) || (After && OutOfFlowStyle(After->BaseStyle())))
    SetFlag(efHasOutOfFlowElements, true, true, false);
  if (parent && Visible() && (OutOfFlowStyle(style) || style->Position() == epRelative))
    parent->SetFlag(efHasOutOfFlowElements, true, true, false);
  return result;
}

// ---- Pseudo-element boxes -------------------------------------------------------------------------------------------

void TElement::BuildPseudoBox(TStyledHTMLNode*& Slot, TCSSWeightList* Rules, TCSSStyleSheet* Styles) {
  THtDocument* doc = Document;
  TElement* box = AsElement(Slot);
  const Boolean existed = box != nullptr;
  if (!Rules || Rules->Count() == 0) {
    if (!box) return;
    if (TElement* c = AsElement(box->Container); c && c != box && c->SelfFlow) c->SelfFlow->Reset();
    Slot = nullptr;
    delete box;
    if (doc) {
      doc->NeedRecalc = true;
      doc->NeedRepaint = true;
    }
    return;
  }
  if (box) {
    box->SetContent(String());
  } else {
    std::unique_ptr<TElement> made = Construct<TElement>();
    box = made.get();
    box->Document = doc;
    // Joining the element marks the document changed; this pass is the one that brings it up to date.
    const Boolean changed = doc && doc->Changed;
    box->SetParentElement(this);
    if (doc) doc->Changed = changed;
    box->FindContainer();
    box->BindStyle();
    Slot = made.release();
  }
  TElementStyle* s = box->Style();
  box->Index = Index;
  s->SaveLastValues();
  box->ResetStyle();
  s->Inherit(*FStyle);
  s->ApplyWeightList(*Rules, false);
  String content;
  if (s->OwnProp(cspContent) && doc && doc->FInLayout) content = box->BuildContent(this);
  box->SetContent(content);
  if (content != u"none") {
    box->FindContainer();
    box->BindStyle();
    if (s->Display() != dsNone && (s->Float() != fNone || s->Position() != epStatic) &&
        s->Display() != dsInlineBlock)
      s->SetDisplay(dsBlock);
    SetBoxFlag(box, efHasBackground, s->BackgroundPresent());
    SetBoxFlag(box, efHasBorder, BorderFlag(s));
    TElement* up = Parent();
    SetBoxFlag(box, efVisible, s->Display() != dsNone && s->Visibility != cvHidden && (!up || up->Visible()));
    BuildBoxContent(box, content, Styles);
    box->RunKeyframes(s, Styles, doc && doc->ElementWeights ? *doc->ElementWeights : tPass->Main);
    s->ApplyTransitions();
  }
  if (doc && !existed) {
    doc->NeedRecalc = true;
    doc->NeedRepaint = true;
  }
  Boolean needRecalc = false, needRepaint = false;
  s->StyleChanged(needRecalc, needRepaint);
  if (doc && needRecalc) doc->NeedRecalc = true;
  if (doc && needRepaint) doc->NeedRepaint = true;
  box->CalcBoxDeltas();
  s->FLastProps.clear();
  s->LastTransform = TElementStyle::TLastTransform();
  box->AdjustComputedStyle();
  if (OutOfFlowStyle(s))
    if (THtLineBlock* first = box->FirstRun()) first->Flags.Include(trfOutofFlow);
}

void TElement::BuildBoxContent(TElement* Box, const String& Content, TCSSStyleSheet* Styles) {
  TElement* first = Box->Count() > 0 ? AsElement(Box->GetNode(0)) : nullptr;
  if (Content.empty()) {
    // Built empty by the document's pass (an attribute that emptied, a rule that now adds nothing), the box shows
    // nothing: the text or picture of an earlier pass goes. Outside that pass no text is built, and what the box
    // holds stays until the pass builds it again.
    if (first && Document && Document->FInLayout) {
      Box->DeleteChild(first);
      Document->NeedRecalc = true;
      Document->NeedRepaint = true;
      return;
    }
    Box->CalcChildStyles(Styles);
    return;
  }
  const auto replaceFirst = [&](THtNodeClass Cls) -> TElement* {
    if (first) Box->DeleteChild(first);
    std::unique_ptr<THtNode> node = NewNode(Cls);
    TElement* e = AsElement(node.get());
    if (!e) return nullptr;
    e->Document = Document;
    const Boolean changed = Document && Document->Changed;
    Box->GetNodes()->Insert(0, e);
    (void)node.release();
    e->SetParentElement(Box);
    if (Document) Document->Changed = changed;
    return e;
  };
  if (StrStartsWith(Content, u"data:image")) {
    TElement* image = first && first->IsImageElement() ? first : replaceFirst(ElementClasses().GetElementClass(u"img"));
    if (!image) return;
    image->SetTag(u"img");
    image->TagType = htIdent;
    image->FindContainer();
    image->SetAttr(u"src", Content);
    image->CalcStyle(Styles);
    return;
  }
  TElement* text = first && first->IsTextNode() ? first : replaceFirst(ElementClasses().GetElementClass(String()));
  if (!text) return;
  text->TagType = htString;
  text->FindContainer();
  text->ShareStyle(Box->FStyle.get());
  text->SetContent(Content);
  text->CalcStyle(Styles);
}

// ---- Generated content ------------------------------------------------------------------------------------------------

String TElement::BuildContent(TElement* Owner) {
  TBaseElementStyle* s = FStyle.get();
  PCSSValue v = s ? s->OwnProp(cspContent) : nullptr;
  String text;
  if (!v) return text;
  const TCSSTokens& tokens = v->Tokens;
  THtDocument* doc = Owner->Document;
  // A message's rule may repeat attr(), counters() or a string as often as it likes, for every element it matches,
  // and each box keeps its text and lays it out: once a few kilobytes are built, the text takes no further piece.
  // A first piece is kept whole, however long, so that a picture's address as the whole content still works.
  constexpr size_t kMaxGenerated = 4096;
  Boolean full = false;
  const auto add = [&](const String& Piece) {
    if (full || (!text.empty() && text.size() + Piece.size() > kMaxGenerated)) {
      full = true;
      return;
    }
    text += Piece;
  };
  for (size_t i = 0; i < tokens.size();) {
    const TCSSToken& t = tokens[i];
    switch (t.CType) {
      case ctIdent:
        if (SameText(t.Name, u"none")) {
          text.clear();
          full = false;
        } else if (SameText(t.Name, u"open-quote") || SameText(t.Name, u"close-quote")) {
          add(QuoteMark(Owner, SameText(t.Name, u"open-quote")));
        } else if (SameText(t.Name, u"no-open-quote") || SameText(t.Name, u"no-close-quote")) {
          // Only the depth would change; quotes here follow the nesting of q elements.
        } else {
          add(t.Name);
        }
        ++i;
        continue;
      case ctString:
        add(t.Name);
        ++i;
        continue;
      case ctFunction:
        break;
      default:
        ++i;
        continue;
    }
    size_t next = i + 1;
    const auto args = CallArguments(tokens, i, next);
    const String fn = full ? String() : LowerCase(t.Name);
    if (fn == u"attr") {
      const String name = ArgText(args, 0);
      if (!name.empty() && Owner->HasAttribute(name)) add(Owner->GetAttribute(name));
    } else if (fn == u"counter") {
      const String name = ArgText(args, 0);
      if (name == u"page") {
        add(Decimal(Int64(doc ? doc->Page : 0) + 1));
      } else if (name == u"pagecount") {
        add(PageCountPlaceholder);
      } else if (!name.empty()) {
        String styleName = ArgText(args, 1);
        styleName.erase(std::remove(styleName.begin(), styleName.end(), u'-'), styleName.end());
        const TListStyleType lst = ListStyleNamed(styleName);
        if (name == u"list-item") {
          add(FormatCounter(lst, ListItemNumber(Owner)));
        } else if (TCSSCounter* c = Owner->NearestCounter(name, nullptr)) {
          add(FormatCounter(lst, c->Value));
        }
      }
    } else if (fn == u"counters") {
      const String name = ArgText(args, 0);
      const String separator = ArgText(args, 1);
      std::vector<Integer> values;
      for (TStyledHTMLNode* n = Owner; n && !name.empty();) {
        THtNode* level = nullptr;
        TCSSCounter* c = n->NearestCounter(name, &level);
        if (!c) break;
        values.push_back(c->Value);
        THtNode* up = level ? level->Parent() : nullptr;
        n = up && up != level ? AsStyledNode(up) : nullptr;
      }
      // The separator comes from the message's CSS and repeats once per nesting level: stop between whole values
      // once a few kilobytes are joined, as generated markers do, so deep trees cannot multiply it into megabytes.
      constexpr size_t kMaxJoined = 4096;
      String joined;
      for (auto it = values.rbegin(); it != values.rend(); ++it) {
        String value = Decimal(*it);
        if (it != values.rbegin()) value.insert(0, separator);
        if (joined.size() + value.size() > kMaxJoined) break;
        joined += value;
      }
      add(joined);
    }
    i = std::max(next, i + 1);
  }
  return text;
}

// ---- Corrections and flags ------------------------------------------------------------------------------------------

void TElement::AdjustComputedStyle() {
  TElementStyle* style = Style();
  if (!style || !OwnsStyle()) return;
  THtDocument* doc = Document;
  const TCSSproperties& declared = style->PropertySet;
  const auto declares = [&](TCSSProperty P) { return declared[static_cast<size_t>(P)]; };
  // 0. Confined messages: no box is placed against the window, and a container is a box that can clip.
  const Boolean confined = doc && doc->ConfineMessages;
  if (confined) {
    if (style->Position() == epFixed || style->Position() == epRunning) style->SetPosition(epAbsolute);
    if (style->Display() == dsInline && doc->IsMessageContainer(this)) style->SetDisplay(dsInlineBlock);
  }
  // 1. Stacking context. A z-index counts only on a positioned box or a flex item: on any other box it opens no
  // context and no layer (a message could otherwise make one paint pass per static box).
  const TElementPosition pos = style->Position();
  const Boolean zApplies = pos != epStatic || IsFlexContainerChild(this);
  if (declares(cspOpacity) || declares(cspTransform) || (zApplies && declares(cspZIndex)) || pos == epAbsolute ||
      pos == epFixed || Container == this || IsReplacedElement() || (doc && doc->BodyElement == this)) {
    FZIndexes.assign(1, 0);
    Flags.Include(efStackingContext);
  } else {
    Flags.Exclude(efStackingContext);
  }
  // 2. Floats and absolutely positioned boxes are block boxes (a floated inline-block too, as CSS has it).
  const TFloat fl = style->Float();
  if ((fl != fNone || pos == epAbsolute || pos == epFixed) && IsInlineLevel(style->Display()))
    style->SetDisplay(dsBlock);
  // 3-4. A dragged static element becomes relative; a footnote gets its class.
  if (Flags.Contains(efDrag) && style->Position() == epStatic) style->SetPosition(epRelative);
  if (fl == fFootNote) {
    if (!HasClass(u"footnote")) {
      AddClass(u"footnote");
      // What the pass's selector matching remembered about this element no longer holds, nor which of its
      // pseudo-elements some sheet has rules for.
      if (tPass) tPass->Match.Clear();
      CollectPseudoClasses();
    }
    // A message's container stays where its message is: only what it holds is placed inside it.
    style->SetPosition(!confined ? epRunning : doc->IsMessageContainer(this) ? epRelative : epAbsolute);
  }
  // 5-8. The containing block, and displays the container does not allow.
  FindContainer();
  TBaseElementStyle* cs = Container && Container != this ? Container->BaseStyle() : nullptr;
  const TDisplayStyle containerDisplay = cs ? cs->Display() : dsBlock;
  if (style->Display() == dsTableRowGroup && containerDisplay != dsTable && containerDisplay != dsInlineTable)
    style->SetDisplay(dsBlock);
  if (style->Display() == dsTableCell && TableRole() != trCell) {
    style->SetDisplay(dsInlineBlock);
    Flags.Include(efTableCell);
  }
  if (style->Display() == dsInline && containerDisplay == dsFlex) style->SetDisplay(dsInlineBlock);
  // 9. Layers: three per declared z-index, so that painting can slip its own layers in between. The declared value
  // is held to +-100000000 and the container sum saturates, so no value overflows.
  Integer z = zApplies ? style->ZIndex : 0;
  if (z != 0) {
    z = std::clamp(z, -ZIndexLimit, ZIndexLimit) * 3;
  } else if (style->Position() != epStatic || style->Float() != fNone) {
    z = 1;
  }
  if (cs && !Container->Flags.Contains(efStackingContext)) z = SaturatedAdd(z, cs->ZIndex);
  if (doc && doc->DragElement == this) z = 1000;
  if (Container == this) z = 0;
  style->ZIndex = z;
  // 10. A z-index other than 0 opens a layer in the nearest stacking context.
  if (z != 0)
    for (TStyledHTMLNode* c = Container; c;) {
      if (c->Flags.Contains(efStackingContext)) {
        if (TElement* e = AsElement(c)) e->AddZIndex(z);
        break;
      }
      if (c->Container == c) break;
      c = c->Container;
    }
  // 11-12. Opacity times the parent's, and vertical writing.
  TElement* parent = Parent();
  const Single base = parent && parent->FStyle ? parent->FStyle->CalculatedOpacity : (doc ? doc->Opacity : 1);
  style->CalculatedOpacity = style->Opacity() * base;
  if (style->WritingMode() != wmHorizontalTB)
    Flags.Include(efVertical);
  else
    Flags.Exclude(efVertical);
}

void TElement::UpdateStyleFlags() {
  TElementStyle* style = Style();
  if (!style) return;
  if (style->Position() == epFixed && style->Display() != dsNone && Document) Document->HasFixedAttachment = true;
  SetBoxFlag(this, efHasBackground, style->BackgroundPresent());
  SetBoxFlag(this, efHasBorder, BorderFlag(style));
  if (FOverflow && !Visible()) FOverflow->Updatepos();
  CalcRelativeBoxDeltas();
}

}  // namespace ht
