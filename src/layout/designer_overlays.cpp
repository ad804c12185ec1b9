// Design-mode overlays: the tinted frame and resize handles of the element selected in the editor, the light grid
// on table cells without borders, and the rectangle an interactive resize shows.
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/pen.h"
#include "canvas/pixels/raster_routines.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/decorations.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/system_colors.h"

namespace ht {

namespace {

// This is a system colour index marked by its high byte, not an ARGB value; it has to pass through
// ColorToARGB before it can be painted with.
constexpr Integer clHighlight = static_cast<Integer>(0xFF000000u | static_cast<Cardinal>(COLOR_HIGHLIGHT));
// The handle colour while an image is resized with Shift held (the aspect ratio is not kept).
constexpr Cardinal kCropHandleColor = 0xA0FF5050u;
constexpr Cardinal kGridColor = 0xA0E0E0FFu;

// The colour with its alpha byte masked (a bitwise AND, so a translucent colour stays fainter still).
Cardinal MaskAlpha(Cardinal C, Cardinal Mask) { return (C & 0x00FFFFFFu) | ((C & (Mask << 24))); }

}  // namespace

// Starts from the outer rectangle, or the first line's rectangle for an inline element, and while
// this element is being resized moves the dragged sides to the size the user has reached.
TRectF TElement::SizingRect() {
  TRectF r = OuterRect;
  TElementStyle* s = Style();
  if (s && s->Display() == dsInline && LineBlocks && LineBlocks->Count() > 0) r = Rects(0);
  THtDocument* doc = Document;
  if (!s || !doc || s->Resize() == erNone || doc->SizingElement != this) return r;
  const Byte handle = doc->FSizingHandle;
  const Integer uw = GetUserWidth(), uh = GetUserHeight();
  // Handles: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right.
  const bool left = handle == 1 || handle == 4 || handle == 6;
  const bool right = handle == 3 || handle == 5 || handle == 8;
  const bool top = handle == 1 || handle == 2 || handle == 3;
  const bool bottom = handle == 6 || handle == 7 || handle == 8;
  // A user size of 0 leaves that axis alone. The side opposite the handle stays fixed: for a
  // rectangle from 100 to 300 and a width of 150, handle 4 moves the left side to 150 and handle 5
  // moves the right side to 250.
  if (uw != 0) {
    if (left) r.Left = r.Right - static_cast<Single>(uw);
    if (right) r.Right = r.Left + static_cast<Single>(uw);
  }
  if (uh != 0) {
    if (top) r.Top = r.Bottom - static_cast<Single>(uh);
    if (bottom) r.Bottom = r.Top + static_cast<Single>(uh);
  }
  return r;
}

void TElement::DrawDesignerSelection(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  if (!doc || !doc->Surface || !s) return;
  const Cardinal c = doc->DesignerSelectionColor;
  // A selection colour whose alpha byte is 0 turns the whole overlay off, handles included.
  if (c < 0x01000000u) return;
  THtCanvas* g = doc->Surface.get();
  // Turns smoothing on again at every way out of the method, including the early return before the
  // handles. It sets it on whatever the state was before.
  struct TSmoothingOn {
    THtCanvas* G;
    ~TSmoothingOn() { G->SetSmoothingMode(true); }
  } smoothing{g};

  const TRectF r = MovedRect(SizingRect(), DI.CX, DI.CY);
  const Boolean cell = s->Display() == dsTableCell;
  const TElementResize resize = s->Resize();
  if (doc->HighlightCurrentBlock && (!doc->Selection || doc->Selection->Empty())) {
    // The tint is for cells and for elements that cannot be resized. It is drawn one unit inside
    // the frame, so each side must be longer than 2 for anything to remain.
    if ((resize == erNone || cell) && r.Right - r.Left > 2 && r.Bottom - r.Top > 2) {
      THtBrush* brush = g->GetBrush((c & 0x00FFFFFFu) | 0x10000000u);
      g->FillRectangle(brush, TRectF{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
    }
    if (!cell) {
      // An opaque 0xFF3399FF gives a frame of 0x803399FF.
      THtPen* pen = g->GetPen(MaskAlpha(c, 0x80), 1);
      pen->SetStyle(hpsSolid);
      g->SetSmoothingMode(false);
      g->DrawRectangle(pen, r);
    }
  }
  if (resize == erNone || cell || !doc->EnableResize) return;

  const Cardinal h = doc->FCropMark ? kCropHandleColor : ColorToARGB(nullptr, clHighlight);
  const Single scale = g->ScaleFactor();
  // The handle size follows the inverse square root of the scale: 5 at scale 1, 10 at scale 0.25.
  // The test for a positive scale keeps zero and negative values out of the division and the root.
  const Integer size =
      scale > 0 ? ClampedInteger(Round(5 / std::sqrt(static_cast<double>(scale)))) : 5;
  const Single midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
  // An image that must keep its proportions gets no handles on its sides, since those change one
  // axis alone; it can only have the corner handles below.
  if (!(IsImageElement() && doc->ProportionalImageResize)) {
    if (resize == erBoth || resize == erHorizontal) {
      DrawSizeHandle(r.Left, midY, size, h, 2);
      DrawSizeHandle(r.Right, midY, size, h, 2);
    }
    if (resize == erBoth || resize == erVertical) {
      DrawSizeHandle(midX, r.Top, size, h, 2);
      DrawSizeHandle(midX, r.Bottom, size, h, 2);
    }
  }
  // Corner handles change both axes, so they need erBoth. They sit one unit inside the frame.
  if (resize == erBoth) {
    g->DrawRectangle(g->GetPen(h, 1), r);
    DrawSizeHandle(r.Left + 1, r.Top + 1, size, h, 2);
    DrawSizeHandle(r.Right - 1, r.Top + 1, size, h, 2);
    DrawSizeHandle(r.Left + 1, r.Bottom - 1, size, h, 2);
    DrawSizeHandle(r.Right - 1, r.Bottom - 1, size, h, 2);
  }
}

void TElement::DrawDesignerGrid(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  if (!doc || !doc->Surface) return;
  TRectF r = MovedRect(BorderRect(), DI.CX, DI.CY);
  // The grid line runs half a unit outside the border box: 10..20 becomes 9.5..20.5.
  r.Left -= 0.5f;
  r.Top -= 0.5f;
  r.Right += 0.5f;
  r.Bottom += 0.5f;
  doc->Surface->DrawRectangle(doc->Surface->GetPen(kGridColor, 1), r);
}

}  // namespace ht
