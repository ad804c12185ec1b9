/*
 * Runs the cascade over a node tree, parents before children, because a style inherits from its
 * parent and takes its font size from the parent's finished one. StyleTree takes nodes from a
 * stack; StyleNode resets each style, gathers matching rules from the built-in, document and own
 * sheets in FList and applies them. The children's structural states are stored before a child is
 * matched. With DetectChanges on, old properties are saved before the reset and compared
 * afterwards to set NeedRecalc and NeedRepaint.
 */
#include "css/css_style_pass.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_container_memo.h"
#include "css/css_styled_node.h"

namespace ht {

namespace {

// StoreStates clears exactly these before adding new ones, so its States must name each that still
// holds; other states in CurrentPC survive.
const TCSSPseudo StructuralStates{pcFirstChild, pcLastChild, pcOnlyChild, pcFirstOfType, pcOnlyOfType,
                                  pcEmpty,      pcLink,      pcChecked};

void StoreStates(THtNode* Node, TCSSPseudo States) {
  if (TBaseElementStyle* s = StyleOf(Node)) s->CurrentPC = (s->CurrentPC - StructuralStates) + States;
}

}  // namespace

void SetStructuralPseudoClasses(THtNode* Parent) {
  THtNodeList* kids = Parent ? Parent->ChildNodeList() : nullptr;
  if (!kids) return;
  std::vector<THtNode*> elements;
  for (THtNode* k : *kids)
    if (IsElementNode(k)) elements.push_back(k);
  struct TTypeCount {
    size_t First = 0, Last = 0, Count = 0;
  };
  std::unordered_map<StringView, TTypeCount> types;
  for (size_t i = 0; i < elements.size(); ++i) {
    // Counts element children by tag: for p, div, p the entry for p has First 0 and Count 2, so
    // only div is the only one of its type.
    TTypeCount& t = types[StringView(elements[i]->Tag())];
    if (t.Count++ == 0) t.First = i;
    t.Last = i;
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    THtNode* e = elements[i];
    const TTypeCount& t = types[StringView(e->Tag())];
    TCSSPseudo s = NodeOwnPseudoState(e);
    if (i == 0) s.Include(pcFirstChild);
    if (i + 1 == elements.size()) s.Include(pcLastChild);
    if (elements.size() == 1) s.Include(pcOnlyChild);
    if (t.First == i) s.Include(pcFirstOfType);
    if (t.Count == 1) s.Include(pcOnlyOfType);
    StoreStates(e, s);
  }
}

void TStylePass::StyleNode(TStyledHTMLNode* E) {
  TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  if (!s) return;
  // A node that shares another node's style (a text element uses its parent's) is styled with that node: running
  // the cascade here would wipe the owner's values.
  if (s->Element() && s->Element() != E) {
    E->FindContainer();
    E->Flags.Include(efStyleCalculated);
    return;
  }
  // Must precede ResetStyle. A snapshot already present is kept.
  if (DetectChanges && s->FLastProps.empty()) s->SaveLastProps();
  TBaseElementStyle* parent = s->ParentStyle();
  E->ResetStyle();
  if (parent) s->Inherit(*parent);
  FList.Clear();
  if (IsElementNode(E)) {
    E->Flags.Exclude(efText);
    E->UpdateSelfStyleSheet();
    TCSSStyleSheet* ua = DefaultStyleSheet();
    ua->GetElementSelectors(E, FList, ua->Main.get(), TCSSPseudo(), cmScreen, 0, 0, FMatch);
    if (FDocumentSheet)
      FDocumentSheet->GetElementSelectors(E, FList, FDocumentSheet->Main.get(), TCSSPseudo(), cmScreen, 0, 0, FMatch);
    if (E->SelfStyleSheet) E->SelfStyleSheet->GetAllSelectors(FList);
  } else {
    E->Flags.Include(efText);
  }
  s->ApplyWeightList(FList, false);
  // The root's FontSize refers to this very field, so it needs a fixed start.
  if (!parent) s->IntFontSize = RootFontSize;
  const Single zoom = s->Zoom;
  // A zoom near zero gives size 1 instead of a division by it.
  s->IntFontSize = std::fabs(zoom) < 0.0001f ? 1 : s->FontSize().ToPixels() / zoom;
  E->FindContainer();
  // Also for a node that declared nothing before or shows nothing now: appearing and disappearing are changes.
  if (DetectChanges) s->StyleChanged(NeedRecalc, NeedRepaint);
  s->FLastProps.clear();
  E->Flags.Include(efStyleCalculated);
}

void TStylePass::StyleTree(TStyledHTMLNode* Root) {
  if (!Root) return;
  TCSSMatchPass match;
  TCSSCounterPass counters;
  TContainerMemoScope containers;
  // Clears FMatch on every way out, since match lives only in this call.
  struct TScope {
    TCSSMatchPass*& Slot;
    ~TScope() { Slot = nullptr; }
  } scope{FMatch};
  FMatch = &match;
  StoreStates(Root, StructuralPseudoState(Root, StructuralStates));
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (TStyledHTMLNode* e = AsStyledNode(n)) StyleNode(e);
    SetStructuralPseudoClasses(n);
    // Pushed in reverse, so that children are popped in document order.
    for (Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
}

}  // namespace ht
