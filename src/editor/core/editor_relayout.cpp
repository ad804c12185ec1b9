// The relayout after an edit inside one element (a character typed or deleted in a run): the edited subtree is
// marked changed and the document's incremental pass lays out again only what it touches (the boxes and lines of
// every unchanged subtree are kept), without the index and whole-document style passes of a full refresh. When the
// edit changed the height of the element's container (or the container had none, or its content no longer fits
// its width), everything around it may have moved: the whole document is brought up to date and the caret placed
// again.
#include <cmath>

#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_tree.h"
#include "layout/flow.h"

namespace ht {

using namespace editor_tree;

TElement* THtEditorCore::RelayoutRoot(TElement* E) const {
  if (!E || !E->Container) return nullptr;
  TElement* root = static_cast<TElement*>(E->Container);
  // Out-of-flow content is placed by the nearest element that starts a layout of its own.
  if (root->Flags.Contains(efHasOutOfFlowElements))
    while (root->Parent() && !IsOwnBox(root)) root = root->Parent();
  // A cell is laid out by its table; anything inside a flexible box by the outermost one.
  if (DisplayOf(root) == dsTableCell)
    for (TElement* p = root->Parent(); p; p = p->Parent())
      if (p->Tag() == u"table" || DisplayOf(p) == dsTable || DisplayOf(p) == dsInlineTable) {
        root = p;
        break;
      }
  for (TElement* p = root->Parent(); p; p = p->Parent())
    if (DisplayOf(p) == dsFlex || DisplayOf(p) == dsInlineFlex) root = p;
  return root;
}

void THtEditorCore::RelayoutElement(TElement* E) {
  THtDocument* doc = EditorDocument();
  // 1. Nothing without a laid-out container; its content height is remembered to the pixel.
  if (!doc || !E || !E->Container) return;
  auto* container = static_cast<TElement*>(E->Container);
  const long heightBefore = std::lround(container->ContentHeight);
  // 2-4. The element whose layout the edit can change is marked with its subtree, and the incremental pass lays
  // out what is marked.
  if (TElement* root = RelayoutRoot(E)) root->NoteSubtreeChanged();
  E->NoteSubtreeChanged();
  doc->Recalc();
  // 5. The caret follows: after a change of the container's size the whole document, else only when it lies there.
  if (!fCurrent || fCaretDisabled) return;
  const Boolean overflows = container->SelfFlow && container->SelfFlow->MinWidth > container->InnerWidth + 0.5f;
  if (std::lround(container->ContentHeight) != heightBefore || heightBefore == 0 || overflows) {
    RelayoutDocument();
    (void)CarettoElement(fCurrent, Caret.CurrentChar, true, false);
  } else if (ElementInside(fCurrent, container)) {
    (void)CarettoElement(fCurrent, Caret.CurrentChar, true, false);
  }
}

}  // namespace ht
