// The document's point services over the element layer's hit testing: the line block and element under a point,
// and the conversions between document and viewport points.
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

}  // namespace ht
