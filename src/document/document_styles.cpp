// The document's style pass: the pass over the whole tree runs under the layout lock with the in-pass mark set
// (generated content is built only then).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "css/css_builtin_sheets.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "layout/element_style.h"
#include "layout/incremental_passes.h"

namespace ht {

namespace {

// What a selector's conditions on siblings reach when children change (TIncrementalPasses::SiblingReach), and
// whether it asks about content (:empty), which any edit may change without touching the child lists: that one
// keeps the whole tree styled at every pass.
Boolean AddSiblingReach(const TCSSSelector* S, Byte& Reach, std::vector<String>& OnlyOfTypeTags) {
  static const TCSSPseudo Positions{pcNthChild, pcNthOfType, pcFirstOfType};
  Boolean content = false;
  // Adjacent combinators in a row reach as far as they are many: two or more, like a general one, reach every
  // later sibling.
  Integer siblingSteps = 0;
  for (const TCSSSelector* c = S; c; c = c->LeftSelector)
    if (c->Combinator == 2 || c->Combinator == 3) ++siblingSteps;
  if (siblingSteps > 1) Reach |= TIncrementalPasses::srAfterChanged;
  for (; S; S = S->LeftSelector) {
    if (S->Combinator == 2) Reach |= TIncrementalPasses::srNextChanged;
    if (S->Combinator == 3) Reach |= TIncrementalPasses::srAfterChanged;
    if (!(S->Pseudo * Positions).Empty()) Reach |= TIncrementalPasses::srAfterMoved;
    if (S->Pseudo.Contains(pcOnlyOfType)) {
      Reach |= TIncrementalPasses::srOnlyOfType;
      const String tag = S->AnyTag || S->Tag.empty() ? String(u"*") : S->Tag;
      if (std::find(OnlyOfTypeTags.begin(), OnlyOfTypeTags.end(), tag) == OnlyOfTypeTags.end())
        OnlyOfTypeTags.push_back(tag);
    }
    if (S->Pseudo.Contains(pcEmpty)) content = true;
    for (const TCSSSelector* n : S->NotList) content = AddSiblingReach(n, Reach, OnlyOfTypeTags) || content;
    for (const TCSSSelector::TMatchesAny& l : S->AnyOfLists)
      for (const TCSSSelector* i : l.Items) content = AddSiblingReach(i, Reach, OnlyOfTypeTags) || content;
  }
  return content;
}

// The tags (or "*") of the compounds that ask for the first, last or only child.
void CollectStructuralTags(const TCSSSelector* S, std::vector<String>& Tags) {
  static const TCSSPseudo Near{pcFirstChild, pcLastChild, pcOnlyChild};
  for (; S; S = S->LeftSelector) {
    if (!(S->Pseudo * Near).Empty()) {
      const String tag = S->AnyTag || S->Tag.empty() ? String(u"*") : S->Tag;
      if (std::find(Tags.begin(), Tags.end(), tag) == Tags.end()) Tags.push_back(tag);
    }
    for (const TCSSSelector* n : S->NotList) CollectStructuralTags(n, Tags);
    for (const TCSSSelector::TMatchesAny& l : S->AnyOfLists)
      for (const TCSSSelector* i : l.Items) CollectStructuralTags(i, Tags);
  }
}

// Gathers what the sheet's selectors reach among siblings into Passes; True when one asks about content.
Boolean SheetAsksContent(const TCSSStyleSheet* Sheet, TIncrementalPasses& Passes) {
  if (!Sheet) return false;
  Boolean content = false;
  for (const std::unique_ptr<TCSSStyleMaps>* maps : {&Sheet->Main, &Sheet->Before, &Sheet->After, &Sheet->Marker}) {
    if (!*maps) continue;
    const TCSSStyleMaps& m = **maps;
    for (const std::unique_ptr<TCSSStyleMap>* map : {&m.IdMap, &m.TagMap, &m.ClassMap, &m.OtherMap, &m.PseudoMap})
      if (*map)
        (*map)->ForEachList([&](const TCSSRuleList* L) {
          if (L)
            for (const TCSSRuleEntry& e : L->Items) {
              content = AddSiblingReach(e.Selector, Passes.SiblingReach, Passes.OnlyOfTypeTags) || content;
              CollectStructuralTags(e.Selector, Passes.StructuralTags);
            }
        });
  }
  return content;
}

Int64 SheetStamp(const TCSSStyleSheet* Sheet) {
  return Sheet ? (Int64(Sheet->SelectorCounter) << 32) ^ Int64(Sheet->SectionCount()) : -1;
}

}  // namespace

std::vector<Int64> THtDocument::StyleInputs() const {
  const TCSSStyleSheet* ua = DefaultStyleSheet();
  Int64 zoom = 0;
  static_assert(sizeof(FZoom) <= sizeof(zoom));
  std::memcpy(&zoom, &FZoom, sizeof(FZoom));
  // The viewport's size reaches styles only through size queries (viewport units are resolved by layout).
  const Boolean sized = (Styles && Styles->HasMediaSizeQueries) || (ua && ua->HasMediaSizeQueries);
  return {reinterpret_cast<Int64>(Styles.get()), SheetStamp(Styles.get()), reinterpret_cast<Int64>(ua),
          SheetStamp(ua), static_cast<Int64>(Media), sized ? ClientWidth : -1, sized ? ClientHeight : -1,
          sized ? DeviceWidth : -1, Paged ? 1 : 0,
          static_cast<Int64>(std::llround(static_cast<double>(DefaultFontSize) * 1024)),
          reinterpret_cast<Int64>(BodyElement), zoom};
}

// ---- Confined messages ----------------------------------------------------------------------------------------------

namespace {

// Above every weight a rule of the document can have (an inline or important declaration weighs 0xFF000000).
constexpr Cardinal kMessageContainerWeight = 0xFFFFFFFEu;

}  // namespace

Boolean THtDocument::IsMessageContainer(TElement* E) const {
  if (!ConfineMessages || !E || MessageClasses.empty()) return false;
  for (const String& c : MessageClasses)
    if (!c.empty() && E->HasClass(c)) return true;
  return false;
}

TCSSStyleSheet* THtDocument::MessageContainerRules() {
  if (!FMessageContainerRules) {
    FMessageContainerRules = std::make_unique<TCSSStyleSheet>();
    FMessageContainerRules->ParseValues(u"position:relative;overflow:hidden;z-index:0",
                                        static_cast<Integer>(kMessageContainerWeight));
  }
  return FMessageContainerRules.get();
}

void THtDocument::RecalcStyles() {
  if (FIndexesStale) RecalcIndexes();
  TIncrementalPasses& passes = Passes();
  // Only what changed is styled while the sheets, media and viewport are those of the last whole pass; anything
  // else styles the whole tree.
  const Boolean onlyChanged =
      !passes.StylesVolatile && !passes.StyleInputs.empty() && StyleInputs() == passes.StyleInputs;
  passes.StyleSkipAllowed = onlyChanged;
  if (!onlyChanged) {
    SetStyleCalculated(false);
    passes.StylesVolatile = false;
    passes.SiblingSearches.Clear();  // kept by compound: the sheets may be others
  }
  if (Styles) (void)CalcStyle(Styles.get());
  if (!onlyChanged) {
    passes.StructuralTags.clear();
    passes.OnlyOfTypeTags.clear();
    passes.SiblingReach = 0;
    const Boolean content = SheetAsksContent(Styles.get(), passes);
    passes.StylesVolatile = SheetAsksContent(DefaultStyleSheet(), passes) || content || passes.StylesVolatile;
  }
  // Paged output gathers running elements and footnotes in the whole pass.
  if (Paged) passes.StylesVolatile = true;
  if (Styles)
    passes.StyleInputs = StyleInputs();
  else
    passes.StyleInputs.clear();
  passes.StyleSkipAllowed = !passes.StylesVolatile && !passes.StyleInputs.empty();
  FStyledWith = passes.StyleInputs;
}

// The print restyle styles the whole tree for the print media, paged. Its result is the screen's when the screen's
// styles are complete for the sheets, zoom and font size of now, and nothing chooses otherwise on pages: no rule
// picked by the media or the viewport's size (print and screen rules, width queries), none whose match an edit may
// change without restyling anything (:empty, counters), no length in viewport units (a font size or border in vw is
// converted by the style pass that met it, for the viewport of then; the restyle converts it for the viewport of
// now), no animation or transition (pages show the final state), no running element or footnote (gathered or
// numbered on pages only), no generated box (rebuilt by each pass) and no element that styles itself otherwise on
// pages. (Pages flatten the stacking order: TakeScreenStylesForPrint does.)
Boolean THtDocument::ScreenStylesHoldForPrint() {
  if (Paged || !Styles || Changed || FViewportRead || FStyledWith.empty() || FStyledWith != StyleInputs())
    return false;
  TIncrementalPasses& passes = Passes();
  if (!passes.StyleNotes.empty() || passes.StyleReorders != ChildReorderCount()) return false;
  TCSSStyleSheet* ua = DefaultStyleSheet();
  if (Styles->HasMediaQueries || (ua && ua->HasMediaQueries)) return false;
  TIncrementalPasses scratch;
  if (SheetAsksContent(Styles.get(), scratch) || SheetAsksContent(ua, scratch)) return false;
  {
    TCriticalSectionGuard guard(*FAnimationLock);
    if (!FAnimatedStyleElements.empty() || (FAnimations && FAnimations->Count() > 0)) return false;
  }
  if (FTransitionElements && FTransitionElements->Count() > 0) return false;
  const String footnote = u"footnote";
  for (TElement* e = this; e; e = e->NextElement()) {
    // (The root's counter is the footnotes', set afresh by every pass.)
    if (!e->StyleCalculated() || e->FStyleDirtyBelow || (e->Flags.Contains(efHasCounters) && e != this) ||
        e->Before || e->After || e->StyledOtherwiseOnPages())
      return false;
    TElementStyle* s = e->OwnsStyle() ? e->Style() : nullptr;
    if (!s) continue;
    if (s->Position() == epRunning || s->Float() == fFootNote || s->Transitions || s->Animation ||
        e->HasClass(footnote))
      return false;
  }
  return true;
}

void THtDocument::TakeScreenStylesForPrint() {
  // Restyled, every element would count as changed for the layout that follows and stack in one layer; nothing
  // runs, and the layout gathers the footnotes afresh.
  TIncrementalPasses& passes = Passes();
  FRunningElements.clear();
  FFootNotes.clear();
  for (TElement* e = this; e; e = e->NextElement()) {
    if (!e->Style() || !e->OwnsStyle() || e->TagType == htString || e->TagType == htScript ||
        e->TagType == htStyle || e->TagType == htComment || e->TagType == htDirective)
      continue;
    e->Style()->ZIndex = 0;
    e->NoteSubtreeChanged();
    if (e->SelfFlow) e->SelfFlow->Resume.reset();
    ++passes.StylesVersion;
  }
  // The styles hold for the print inputs: the pass that follows styles only what changed (nothing).
  passes.StyleInputs = StyleInputs();
  passes.StylesVolatile = false;
  RecalcStyles();
}

Boolean THtDocument::CalcStyle(TCSSStyleSheet* AStyles) {
  // 1. Elements built while a parse or a paint runs are styled by the pass that follows.
  if (Painting) return false;
  ApplyAnimatedStyles();
  // 2. The root displays as a block; a whole pass gathers running elements and footnotes afresh.
  if (FStyle) FStyle->SetDisplay(dsBlock);
  if (!StyleCalculated()) {
    FRunningElements.clear();
    FFootNotes.clear();
  }
  SetCounter(u"footnote", 0);
  // 3. The pass over the tree, under the layout lock with the in-pass mark set.
  Boolean result = false;
  {
    TCriticalSectionGuard guard(FLayoutLock);
    struct TInPass {
      Boolean& Mark;
      Boolean Old;
      ~TInPass() { Mark = Old; }
    } inPass{FInLayout, FInLayout};
    FInLayout = true;
    // This pass brings every style up to date: a change noted before it is taken care of now.
    Changed = false;
    const Integer width = static_cast<Integer>(std::nearbyint(static_cast<double>(ClientWidth)));
    if (AStyles && AStyles->HasMediaQueries) AStyles->TestMediaSets(Media, width, DeviceWidth);
    if (TCSSStyleSheet* ua = DefaultStyleSheet(); ua && ua->HasMediaQueries) ua->TestMediaSets(Media, width, DeviceWidth);
    result = TElement::CalcStyle(AStyles);
  }
  // 4. The tree is styled: nothing is changed any more.
  Changed = false;
  Passes().StyleReorders = ChildReorderCount();
  return result;
}

}  // namespace ht
