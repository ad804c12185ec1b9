// A style pass over a tree of styled nodes, in the order the element layer keeps for each element: reset, inherit,
// the cascade of the user-agent sheet, the document's sheet and the node's inline sheet, the computed font size,
// the container. Tools, tests and benchmarks of this layer use it; the element layer runs its own pass, which adds
// shared inline sheets, pseudo-elements, animations, change detection and transitions.
#pragma once

#include "css/css_style_sheet.h"
#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class TStyledHTMLNode;

class TStylePass {
 public:
  // DocumentSheet may be nil; which of its @media rules take part is set beforehand (TestMediaSets).
  explicit TStylePass(const TCSSStyleSheet* DocumentSheet = nullptr) : FDocumentSheet(DocumentSheet) {}

  // The font size in pixels of a node without parent that declares none.
  Single RootFontSize = 16;
  // With DetectChanges every node's values are saved before its cascade (unless saved already, say before an
  // inline style change) and compared after it; NeedRecalc and NeedRepaint collect what the changes need (the
  // pass never clears them).
  Boolean DetectChanges = false;
  Boolean NeedRecalc = false;
  Boolean NeedRepaint = false;

  // Styles every styled node of the subtree, parents before children (no recursion per level). The selector chains
  // share one match pass over the walk: an ancestor or earlier sibling is searched once for a compound however
  // many nodes below or after it ask. It stays valid because each node's states are set before anything asks about
  // them (a node's children all get theirs before the first of them is styled) and never change during the walk.
  // Counters are found through one counter pass over the walk, for the same reason.
  void StyleTree(TStyledHTMLNode* Root);
  // Styles one node; its ancestors must be styled already.
  void StyleNode(TStyledHTMLNode* E);

 private:
  const TCSSStyleSheet* FDocumentSheet;
  TCSSWeightList FList;
  TCSSMatchPass* FMatch = nullptr;  // the match pass of the walk under way, if any
};

// Sets the structural pseudo-classes (first, last and only child, first and only of type, empty, link, checked) of
// the element children of Parent in their styles' current sets, keeping the other pseudo-classes: one walk over the
// children, however many there are.
void SetStructuralPseudoClasses(THtNode* Parent);

}  // namespace ht
