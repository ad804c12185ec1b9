// The rule indexes of a style sheet and the cascade lookup for one element.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_custom_props.h"
#include "css/css_style_sheet.h"
#include "markup/attributes.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"

namespace ht {

TCSSNodeStateProc CSSNodeStateProc = &NodePseudoState;

namespace {

bool AllIn(Cardinal Needed, Cardinal Have) { return (Needed & ~Have) == 0; }

// Pseudo-class bits other than the three pseudo-elements.
constexpr Cardinal StateMask = ~CSSPseudoElementMask;
// nth-child and nth-of-type: the compound tests check their conditions themselves.
constexpr Cardinal NthMask = (1u << pcNthChild) | (1u << pcNthOfType);

const String AnyKey = u"*";
const Integer AnyHash = RSHash(u"*");

StringView ListKey(const TObject* AObj) { return static_cast<const TCSSRuleList*>(AObj)->Key; }

void AddUnique(TStringList& L, const String& S) {
  if (L.IndexOf(S) < 0) L.Add(S);
}

// The state routines of chain walks, one per pseudo-element being styled: a match pass keeps the answers of each
// apart.
template <Cardinal APseudo>
TCSSPseudo ChainStateWith(THtNode* Node, TCSSPseudo Wanted) {
  return CSSNodeStateProc(Node, Wanted) + TCSSPseudo::FromRaw(APseudo);
}

TCSSNodeStateProc ChainStateFor(Cardinal APseudo) {
  switch (APseudo) {
    case 0:
      return &ChainStateWith<0>;
    case 1u << pcBefore:
      return &ChainStateWith<1u << pcBefore>;
    case 1u << pcAfter:
      return &ChainStateWith<1u << pcAfter>;
    case 1u << pcMarker:
      return &ChainStateWith<1u << pcMarker>;
    default:
      return nullptr;
  }
}

// Any other set of bits, for the state routine of chain walks. A chain walk runs on one thread from start to end, so
// the value is kept per thread for its duration.
thread_local Cardinal tChainPseudo = 0;

TCSSPseudo ChainState(THtNode* Node, TCSSPseudo Wanted) {
  return CSSNodeStateProc(Node, Wanted) + TCSSPseudo::FromRaw(tChainPseudo);
}

// A rule that is one lone "*" and nothing else. Only such rules merge-file: "*.a" or "*:hover" select other elements
// than "*" does, and a group such as "*, .b" or "*, ::before" would hand declarations merged into it to its other
// selectors, at their weight.
bool IsBareUniversalRule(const TCSSSelector* S) {
  return S->AnyTag && !S->LeftSelector && S->Id.empty() && S->Classes.empty() && S->AttrText.empty() &&
         S->Pseudo.Raw() == 0 && S->NotList.empty() && S->AnyOfLists.empty() && S->Section &&
         S->Section->Selectors->Count() == 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// TCSSWeightList

namespace {

bool WeighsLess(const TCSSWeightItem& a, const TCSSWeightItem& b) {
  return a.Weight < b.Weight || (a.Weight == b.Weight && a.Order < b.Order);
}

}  // namespace

void TCSSWeightList::AddValue(Cardinal Weight, Cardinal Order, PCSSValue Value) {
  const TCSSWeightItem item{Weight, Order, Value};
  // Past every entry so far: the list stays settled.
  if (FSorted == FItems.size() && (FItems.empty() || WeighsLess(FItems.back(), item))) ++FSorted;
  FItems.push_back(item);
}

void TCSSWeightList::Settle() const {
  // The lookup adds rule list after rule list, each mostly in order already: the ascending runs are merged pairwise
  // (n log runs). Merging is stable, so entries of equal weight and order stay in the order they came, as inserting
  // each after its equals did.
  // Most lists arrive in order (a single run): they allocate nothing for the merging.
  size_t descent = 1;
  while (descent < FItems.size() && !WeighsLess(FItems[descent], FItems[descent - 1])) ++descent;
  std::vector<size_t> runs;
  if (descent < FItems.size()) {
    runs.push_back(0);
    for (size_t i = descent; i < FItems.size(); ++i)
      if (WeighsLess(FItems[i], FItems[i - 1])) runs.push_back(i);
    runs.push_back(FItems.size());
  }
  while (runs.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t r = 0; r + 1 < runs.size(); r += 2) {
      const size_t end = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
      if (r + 2 < runs.size())
        std::inplace_merge(FItems.begin() + static_cast<std::ptrdiff_t>(runs[r]),
                           FItems.begin() + static_cast<std::ptrdiff_t>(runs[r + 1]),
                           FItems.begin() + static_cast<std::ptrdiff_t>(end), WeighsLess);
      merged.push_back(end);
    }
    runs.swap(merged);
  }
  // A declaration comes twice with the same weight and order only from the same rule: the first one stays. Runs of
  // equal weight and order are one rule's declarations, short as a rule is; a long one is checked through a sorted
  // copy rather than pair by pair.
  std::vector<std::pair<uintptr_t, size_t>> seen;
  size_t out = 0;
  for (size_t run = 0; run < FItems.size();) {
    size_t end = run + 1;
    while (end < FItems.size() && !WeighsLess(FItems[run], FItems[end])) ++end;
    if (end - run <= 16) {
      for (size_t i = run; i < end; ++i) {
        bool repeat = false;
        for (size_t k = out; k-- > 0 && !WeighsLess(FItems[k], FItems[i]);)
          if (FItems[k].Value == FItems[i].Value) {
            repeat = true;
            break;
          }
        if (!repeat) FItems[out++] = FItems[i];
      }
    } else {
      seen.clear();
      for (size_t i = run; i < end; ++i) seen.emplace_back(reinterpret_cast<uintptr_t>(FItems[i].Value), i);
      std::sort(seen.begin(), seen.end());
      std::vector<bool> repeat(end - run, false);
      for (size_t k = 1; k < seen.size(); ++k)
        if (seen[k].first == seen[k - 1].first) repeat[seen[k].second - run] = true;
      for (size_t i = run; i < end; ++i)
        if (!repeat[i - run]) FItems[out++] = FItems[i];
    }
    run = end;
  }
  FItems.resize(out);
  FSorted = out;
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSRuleList

void TCSSRuleList::AddMerged(const TCSSRuleEntry& Entry) {
  const TCSSSelector* S = Entry.Selector;
  if (!Items.empty()) {
    const TCSSRuleEntry& first = Items.front();
    TCSSSection* R = first.Selector->Section;
    TCSSSection* SR = S->Section;
    if (first.Own && Entry.Own && R && SR && R != SR && first.Selector->Weight == S->Weight &&
        IsBareUniversalRule(first.Selector)) {
      MergeRuleValues(*R, *SR);
      return;
    }
  }
  Items.push_back(Entry);
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSStyleMap

// Indexes start small and grow: every element with a style attribute has a sheet of its own, whose one index
// holds one list.
TCSSStyleMap::TCSSStyleMap(Boolean AIsPseudo)
    : THtObjectDictionary(0, true, &ListKey, &RSHash), IsPseudo(AIsPseudo) {}

TCSSStyleMap::~TCSSStyleMap() = default;

void TCSSStyleMap::AddSelector(StringView Key, const TCSSRuleEntry& Entry, Boolean Front,
                               TCSSPseudoClass PseudoClass) {
  TCSSRuleList* list = nullptr;
  const TCSSSelector* S = Entry.Selector;
  if (IsPseudo) {
    for (TPseudoMapRec& r : PseudoLists)
      if (r.PseudoClass == PseudoClass) {
        list = r.Selectors.get();
        break;
      }
    if (!list) {
      PseudoLists.push_back({PseudoClass, std::make_unique<TCSSRuleList>()});
      list = PseudoLists.back().Selectors.get();
    }
    PseudoUnion += S->Pseudo;
  } else {
    const Integer hash = RSHash(Key);
    list = FindList(hash, Key);
    if (!list) {
      list = new TCSSRuleList(Key);
      AddHashed(hash, list->Key, list);
    }
  }
  const bool single = IsPseudo || (S->Section && S->Section->Selectors->Count() == 1);
  if (Front && !S->LeftSelector && single)
    list->AddMerged(Entry);
  else
    list->Items.push_back(Entry);
}

void TCSSStyleMap::Clear() {
  PseudoLists.clear();
  PseudoUnion = TCSSPseudo();
  THtObjectDictionary::Clear(0);
}

Integer TCSSStyleMap::ListCount() const { return IsPseudo ? static_cast<Integer>(PseudoLists.size()) : Count(); }

TCSSRuleList* TCSSStyleMap::ListAt(Integer Index) const {
  if (Index < 0) return nullptr;
  if (IsPseudo)
    return Index < static_cast<Integer>(PseudoLists.size()) ? PseudoLists[static_cast<size_t>(Index)].Selectors.get()
                                                            : nullptr;
  for (Integer slot = 0; slot <= Mask(); ++slot)
    if (SlotUsed(slot) && Index-- == 0) return static_cast<TCSSRuleList*>(Items(slot).Obj);
  return nullptr;
}

void TCSSStyleMap::RemoveSection(const TCSSSection* Section) {
  auto strip = [Section](TCSSRuleList* list) {
    std::erase_if(list->Items, [Section](const TCSSRuleEntry& e) { return e.Selector->Section == Section; });
  };
  for (TPseudoMapRec& r : PseudoLists) strip(r.Selectors.get());
  for (Integer slot = 0; slot <= Mask(); ++slot)
    if (SlotUsed(slot)) strip(static_cast<TCSSRuleList*>(Items(slot).Obj));
}

void TCSSStyleMap::CollectClasses(TStringList& L) const {
  for (Integer slot = 0; slot <= Mask(); ++slot) {
    if (!SlotUsed(slot)) continue;
    for (const TCSSRuleEntry& e : static_cast<const TCSSRuleList*>(Items(slot).Obj)->Items)
      for (const TCSSSelector* c = e.Selector; c; c = c->LeftSelector)
        for (const TCSSClassRec& r : c->Classes) AddUnique(L, r.s);
  }
}

void TCSSStyleMap::CollectIds(TStringList& L) const {
  for (Integer slot = 0; slot <= Mask(); ++slot) {
    if (!SlotUsed(slot)) continue;
    for (const TCSSRuleEntry& e : static_cast<const TCSSRuleList*>(Items(slot).Obj)->Items)
      for (const TCSSSelector* c = e.Selector; c; c = c->LeftSelector)
        if (!c->Id.empty()) AddUnique(L, c->Id);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSStyleMaps

TCSSStyleMaps::TCSSStyleMaps() : TagMap(std::make_unique<TCSSStyleMap>()) {}

TCSSStyleMaps::~TCSSStyleMaps() = default;

void TCSSStyleMaps::AddSelector(const TCSSRuleEntry& Entry) {
  const TCSSSelector* S = Entry.Selector;
  if (!S->Tag.empty()) {
    TagMap->AddSelector(S->Tag, Entry, IsBareUniversalRule(S), pcNone);
  } else if (!S->Id.empty()) {
    if (!IdMap) IdMap = std::make_unique<TCSSStyleMap>();
    IdMap->AddSelector(S->Id, Entry, false, pcNone);
  } else if (!S->Classes.empty()) {
    if (!ClassMap) ClassMap = std::make_unique<TCSSStyleMap>();
    ClassMap->AddSelector(S->Classes[0].s, Entry, false, pcNone);
  } else if (!S->AttrText.empty()) {
    if (!OtherMap) OtherMap = std::make_unique<TCSSStyleMap>();
    String key = S->AttrText;
    for (Char& c : key) c = AsciiLower(c);
    const bool known = OtherMap->FindList(key) != nullptr;
    OtherMap->AddSelector(key, Entry, false, pcNone);
    if (!known) GroupAttrList(OtherMap->FindList(key), *S);
  } else if ((S->Pseudo.Raw() & StateMask) != 0) {
    if (!PseudoMap) PseudoMap = std::make_unique<TCSSStyleMap>(true);
    PseudoMap->AddSelector(StringView(), Entry, false, S->PseudoClass);
  } else if (S->Pseudo.Raw() != 0 || !S->NotList.empty() || !S->AnyOfLists.empty()) {
    // A bare pseudo-element (":before", "::after"), negation or ":is()": it may apply to any element, as "*::before"
    // or "*:not(.a)" does.
    TagMap->AddSelector(AnyKey, Entry, false, pcNone);
  }
}

void TCSSStyleMaps::GroupAttrList(const TCSSRuleList* List, const TCSSSelector& S) {
  const TCSSCondition* first = S.Conditions.empty() ? nullptr : &S.Conditions.front();
  if (!first || first->Name.empty() || first->Op == 6) {
    AttrAlways.push_back(List);
    return;
  }
  String name = first->Name;
  for (Char& c : name) c = AsciiLower(c);
  const Integer hash = RSHash(name);
  TAttrGroup* group = nullptr;
  for (auto [at, end] = AttrGroupsByHash.equal_range(hash); at != end && !group; ++at)
    if (AttrGroups[at->second].Name == name) group = &AttrGroups[at->second];
  if (!group) {
    AttrGroupsByHash.emplace(hash, AttrGroups.size());
    group = &AttrGroups.emplace_back();
    group->Name = std::move(name);
    group->Hash = hash;
  }
  // "=" with a value matches exactly that value (an empty one matches any value). The list is shared by every
  // selector whose text differs only in case ([title=ABC] and [title=abc]), so it is filed under the lower-cased
  // value and found by the lower-cased attribute value; each selector then tests its own value exactly.
  if (first->Op == 0 && !first->Value.empty()) {
    String value = first->Value;
    for (Char& c : value) c = AsciiLower(c);
    group->ByValue[value].push_back(List);
  }
  else
    group->Lists.push_back(List);
}

void TCSSStyleMaps::Clear() {
  for (TCSSStyleMap* m : {IdMap.get(), TagMap.get(), ClassMap.get(), OtherMap.get(), PseudoMap.get()})
    if (m) m->Clear();
  AttrGroups.clear();
  AttrGroupsByHash.clear();
  AttrAlways.clear();
}

void TCSSStyleMaps::RemoveSection(const TCSSSection* Section) {
  for (TCSSStyleMap* m : {IdMap.get(), TagMap.get(), ClassMap.get(), OtherMap.get(), PseudoMap.get()})
    if (m) m->RemoveSection(Section);
}

void TCSSStyleMaps::CollectClasses(TStringList& L) const {
  for (TCSSStyleMap* m : {IdMap.get(), TagMap.get(), ClassMap.get(), OtherMap.get(), PseudoMap.get()})
    if (m) m->CollectClasses(L);
}

void TCSSStyleMaps::CollectIds(TStringList& L) const {
  for (TCSSStyleMap* m : {IdMap.get(), TagMap.get(), ClassMap.get(), OtherMap.get(), PseudoMap.get()})
    if (m) m->CollectIds(L);
}

TCSSRuleList* TCSSStyleMaps::AnyList() const { return TagMap ? TagMap->FindList(AnyHash, AnyKey) : nullptr; }

// ---------------------------------------------------------------------------------------------------------------
// The lookup

namespace {

// The state of the element being styled, asked of the node only when a candidate needs it.
class TElementState {
 public:
  TElementState(THtNode* E, Cardinal APseudo) : FNode(E), FPseudo(APseudo) {}
  Cardinal Get() {
    if (!FKnown) {
      FState = CSSNodeStateProc(FNode, TCSSPseudo::FromRaw(0xFFFFFFFFu)).Raw() | FPseudo;
      FKnown = true;
    }
    return FState;
  }
  Cardinal Pseudo() const { return FPseudo; }

 private:
  THtNode* FNode;
  Cardinal FPseudo;
  Cardinal FState = 0;
  bool FKnown = false;
};

bool NeedsState(const TCSSSelector* S) {
  if (S->Pseudo.Raw() & StateMask) return true;
  for (const TCSSSelector* n : S->NotList)
    if (n->Pseudo.Raw() & StateMask) return true;
  return false;
}

}  // namespace

Boolean TCSSStyleSheet::TestElement(THtNode* E, const TCSSSelector* S, TCSSPseudo Pseudo) {
  return TestElement(E, S, Pseudo, nullptr);
}

Boolean TCSSStyleSheet::TestElement(THtNode* E, const TCSSSelector* S, TCSSPseudo Pseudo, TCSSMatchPass* Pass) {
  if (!E || !S || !AllIn(Pseudo.Raw(), S->Pseudo.Raw())) return false;
  if (TCSSNodeStateProc stateOf = ChainStateFor(Pseudo.Raw())) return SelectorChainMatches(S, E, stateOf, Pass);
  const Cardinal saved = tChainPseudo;
  tChainPseudo = Pseudo.Raw();
  const Boolean r = SelectorChainMatches(S, E, &ChainState);
  tChainPseudo = saved;
  return r;
}

void TCSSStyleSheet::GetElementSelectors(THtNode* E, TCSSWeightList& WL, const TCSSStyleMaps* Map,
                                         TCSSPseudo APseudo, TCSSMedia, Integer, Integer, TCSSMatchPass* Pass) const {
  if (!E || !Map) return;
  TElementState state(E, APseudo.Raw());
  const TCSSNodeClasses classes = NodeClasses(E);
  const bool filterMedia = !FInactive.empty();
  const TCSSMediaSet* const always = DefaultMediaSet();

  auto visit = [&](const TCSSRuleList* list) {
    if (!list) return;
    for (const TCSSRuleEntry& e : list->Items) {
      const TCSSSelector* S = e.Selector;
      const TCSSSection* R = S->Section;
      if (filterMedia && R->MediaSet != always && !MediaSetActive(R->MediaSet)) continue;
      if (static_cast<size_t>(classes.Count) < S->Classes.size()) continue;
      const bool stated = NeedsState(S);
      if (!S->Matches(E, TCSSPseudo::FromRaw(stated ? state.Get() : state.Pseudo()))) continue;
      // A lone compound has been tested whole; a chain or a negation takes the full walk.
      if (S->LeftSelector || !S->NotList.empty() || !S->AnyOfLists.empty() ||
          !AllIn(APseudo.Raw(), S->Pseudo.Raw())) {
        if (!TestElement(E, S, APseudo, Pass)) continue;
      }
      for (const TCSSValue& v : R->CompiledValues)
        WL.AddValue((v.Important ? CSSImportantWeight : 0) | S->Weight, e.Order, const_cast<PCSSValue>(&v));
    }
  };

  if (THtAttributes* attrs = E->Attributes()) {
    if (Map->IdMap) {
      const String& id = attrs->GetAttribute(u"id");
      if (!id.empty()) visit(Map->IdMap->FindList(id));
    }
    if (Map->ClassMap)
      for (Integer i = 0; i < classes.Count; ++i)
        visit(Map->ClassMap->FindList(classes.Items[i].hash, classes.Items[i].s));
    if (Map->OtherMap) {
      for (const TCSSRuleList* l : Map->AttrAlways) visit(l);
      if (!Map->AttrGroups.empty())
        for (const THtAttribute& a : *attrs) {
          for (auto [at, end] = Map->AttrGroupsByHash.equal_range(a.Name.LowerHash()); at != end; ++at) {
            const TCSSStyleMaps::TAttrGroup& g = Map->AttrGroups[at->second];
            if (!SameText(g.Name, a.Name.View())) continue;
            for (const TCSSRuleList* l : g.Lists) visit(l);
            if (g.ByValue.empty()) continue;
            String value = a.Value.Str();
            for (Char& c : value) c = AsciiLower(c);
            if (const auto v = g.ByValue.find(value); v != g.ByValue.end())
              for (const TCSSRuleList* l : v->second) visit(l);
          }
        }
    }
  }
  if (!E->Tag().empty()) visit(Map->TagMap->FindList(E->TagHash(), E->Tag()));
  // A fragment's document is its body and its top element: "html" rules reach it too (see TagMatches).
  if (E->Tag() == u"body" && IsRootElement(E)) {
    static const String html = u"html";
    visit(Map->TagMap->FindList(RSHash(html), html));
  }
  visit(Map->AnyList());
  if (const TCSSStyleMap* pm = Map->PseudoMap.get()) {
    const Cardinal mask = state.Get() | APseudo.Raw() | NthMask;
    if (mask & pm->PseudoUnion.Raw())
      for (const TPseudoMapRec& r : pm->PseudoLists)
        if (mask & (1u << r.PseudoClass)) visit(r.Selectors.get());
  }
}

void TCSSStyleSheet::GetAllSelectors(TCSSWeightList& WL) const {
  const TCSSRuleList* list = Main ? Main->AnyList() : nullptr;
  if (!list || list->Items.empty()) return;
  const TCSSRuleEntry& e = list->Items.front();
  // Custom properties have no row of their own, yet belong to the element as much as any property does.
  for (const TCSSValue& v : e.Selector->Section->CompiledValues)
    if ((v.PropID() != cspUnknown && !v.Prefixed) || IsCustomPropertyName(v.NameToken.Name))
      WL.AddValue(e.Selector->Weight, e.Order, const_cast<PCSSValue>(&v));
}

void TCSSStyleSheet::GetElementPseudoClasses(THtNode* E, TCSSPseudo& APseudo) const {
  if (!E) return;
  const TCSSNodeClasses classes = NodeClasses(E);
  auto mayApply = [E](const TCSSRuleList* list) {
    if (!list) return false;
    for (const TCSSRuleEntry& e : list->Items)
      if (e.Selector->Matches(E, e.Selector->Pseudo)) return true;
    return false;
  };
  auto anyList = [&](const TCSSStyleMaps* Map) {
    if (!Map) return false;
    if (THtAttributes* attrs = E->Attributes()) {
      if (Map->IdMap) {
        const String& id = attrs->GetAttribute(u"id");
        if (!id.empty() && mayApply(Map->IdMap->FindList(id))) return true;
      }
      if (Map->ClassMap)
        for (Integer i = 0; i < classes.Count; ++i)
          if (mayApply(Map->ClassMap->FindList(classes.Items[i].hash, classes.Items[i].s))) return true;
      if (Map->OtherMap) {
        bool found = false;
        Map->OtherMap->ForEachList([&](const TCSSRuleList* l) { found = found || mayApply(l); });
        if (found) return true;
      }
    }
    if (!E->Tag().empty() && mayApply(Map->TagMap->FindList(E->TagHash(), E->Tag()))) return true;
    if (mayApply(Map->AnyList())) return true;
    if (Map->PseudoMap)
      for (const TPseudoMapRec& r : Map->PseudoMap->PseudoLists)
        if (mayApply(r.Selectors.get())) return true;
    return false;
  };
  if (anyList(Before.get())) APseudo.Include(pcBefore);
  if (anyList(After.get())) APseudo.Include(pcAfter);
  if (anyList(Marker.get())) APseudo.Include(pcMarker);
}

Boolean TCSSStyleSheet::MediaSetActive(const TCSSMediaSet* M) const {
  return FInactive.empty() || !std::binary_search(FInactive.begin(), FInactive.end(), M);
}

Boolean TCSSStyleSheet::TestMediaSets(TCSSMedia M, Integer AMediaWidth, Integer AMediaDeviceWidth) {
  std::vector<const TCSSMediaSet*> inactive;
  for (Integer i = 0; i < MediaSets.Count(); ++i) {
    const auto* set = static_cast<const TCSSMediaSet*>(MediaSets.Get(i));
    if (!set->Matches(M, AMediaWidth, AMediaDeviceWidth)) inactive.push_back(set);
  }
  std::sort(inactive.begin(), inactive.end());
  inactive.erase(std::unique(inactive.begin(), inactive.end()), inactive.end());
  if (inactive == FInactive) return false;
  FInactive = std::move(inactive);
  return true;
}

void TCSSStyleSheet::GetAnimationSteps(StringView KeyFramesName, TCSSAnimationSteps& Steps) const {
  const TCSSKeyFrameList* list = KeyFrames() ? KeyFrames()->Find(KeyFramesName) : nullptr;
  if (!list) return;
  Steps.clear();
  for (Integer i = 0; i < list->Count(); ++i) Steps.push_back(list->Get(i));
}

void TCSSStyleSheet::GetAnimationSelectors(StringView KeyFramesName, Integer FrameIndex, TCSSWeightList& WL) const {
  const TCSSKeyFrameList* list = KeyFrames() ? KeyFrames()->Find(KeyFramesName) : nullptr;
  if (!list || FrameIndex < 0 || FrameIndex >= list->Count()) return;
  auto* rule = static_cast<TCSSSection*>(list->GetObject(FrameIndex));
  if (!rule) return;
  for (TCSSValue& v : rule->Values) WL.AddValue(CSSInlineWeight, 0, &v);
}

}  // namespace ht
