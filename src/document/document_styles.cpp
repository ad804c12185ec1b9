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

// A selector that asks about siblings other than the previous one or about content (nth-child, of-type, empty, the
// sibling combinators): a change anywhere among a parent's children may restyle every one of them.
Boolean LooksFar(const TCSSSelector* S) {
  static const TCSSPseudo Far{pcNthChild, pcNthOfType, pcFirstOfType, pcOnlyOfType, pcEmpty};
  for (; S; S = S->LeftSelector) {
    if (S->Combinator == 2 || S->Combinator == 3 || !(S->Pseudo * Far).Empty()) return true;
    for (const TCSSSelector* n : S->NotList)
      if (LooksFar(n)) return true;
    for (const TCSSSelector::TMatchesAny& l : S->AnyOfLists)
      for (const TCSSSelector* i : l.Items)
        if (LooksFar(i)) return true;
  }
  return false;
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

Boolean SheetLooksFar(const TCSSStyleSheet* Sheet, std::vector<String>& StructuralTags) {
  if (!Sheet) return false;
  Boolean far = false;
  for (const std::unique_ptr<TCSSStyleMaps>* maps : {&Sheet->Main, &Sheet->Before, &Sheet->After, &Sheet->Marker}) {
    if (!*maps) continue;
    const TCSSStyleMaps& m = **maps;
    for (const std::unique_ptr<TCSSStyleMap>* map : {&m.IdMap, &m.TagMap, &m.ClassMap, &m.OtherMap, &m.PseudoMap})
      if (*map)
        (*map)->ForEachList([&](const TCSSRuleList* L) {
          if (L)
            for (const TCSSRuleEntry& e : L->Items) {
              far = far || LooksFar(e.Selector);
              CollectStructuralTags(e.Selector, StructuralTags);
            }
        });
  }
  return far;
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
  }
  if (Styles) (void)CalcStyle(Styles.get());
  if (!onlyChanged) {
    passes.StructuralTags.clear();
    const Boolean far = SheetLooksFar(Styles.get(), passes.StructuralTags);
    passes.StylesVolatile = SheetLooksFar(DefaultStyleSheet(), passes.StructuralTags) || far || passes.StylesVolatile;
  }
  // Paged output gathers running elements and footnotes in the whole pass.
  if (Paged) passes.StylesVolatile = true;
  if (Styles)
    passes.StyleInputs = StyleInputs();
  else
    passes.StyleInputs.clear();
  passes.StyleSkipAllowed = !passes.StylesVolatile && !passes.StyleInputs.empty();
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
  return result;
}

}  // namespace ht
