// The document's point services over the element layer's hit testing: the line block and element under a point,
// and the conversions between document and viewport points; and the elements a drop takes out of the tree, freed
// once the mouse handling has returned.
#include <utility>

#include "canvas/canvas.h"
#include "document/document.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

Single SurfaceScale(const THtDocument& D) {
  const Single s = D.Surface ? D.Surface->Scene.Scale : 1;
  return s > 0 ? s : 1;
}

}  // namespace

void THtDocument::GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass,
                                 THtLineBlock*& Res) {
  Res = nullptr;
  GetLineBlockAt(X, Y, ATag, AStyleClass, Res, THtDrawInfo{}, false);
}

TElement* THtDocument::GetElementAt(Integer X, Integer Y, const String& ATag, const String& AStyleClass) {
  const TPointF p = ViewporttoDocument(TPointF{static_cast<Single>(X), static_cast<Single>(Y)});
  THtLineBlock* block = nullptr;
  GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, block);
  return block ? block->E : nullptr;
}

TPointF THtDocument::DocumenttoViewport(TPointF P) const {
  const Single s = SurfaceScale(*this);
  return TPointF{(P.X + FDocOffsetX) * s, (P.Y + FDocOffsetY) * s};
}

TPointF THtDocument::ViewporttoDocument(TPointF P) const {
  const Single s = SurfaceScale(*this);
  return TPointF{P.X / s - FDocOffsetX, P.Y / s - FDocOffsetY};
}

void THtDocument::FreeAfterMouseHandling(TElement* E) {
  // Only an element of this document's tree: a detached one belongs to whoever holds it.
  TElement* parent = E ? E->Parent() : nullptr;
  if (!parent || E == this || E->Document != this) return;
  // The child list owns its items: taken out, E belongs to the released list until it is freed.
  parent->Elements()->RemoveItem(E);
  E->SetParentElement(nullptr);
  FReleasedElements.emplace_back(E);
}

void THtDocument::FreeReleasedElements() {
  // A destructor may release again (an element's handler): take the list first.
  std::vector<std::unique_ptr<TElement>> released = std::move(FReleasedElements);
  FReleasedElements.clear();
}

}  // namespace ht
