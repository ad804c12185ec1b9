/*
 * Links the Direct2D canvas and its recording print canvas through their class objects, each
 * naming the other, and leaves the printing of recorded pages to PrintPagesOnGDI.
 */
#include "backends/d2d_pages.h"

#include "backends/d2d_canvas.h"
#include "backends/gdi_pages.h"

namespace ht {

HT_DEFINE_CLASS(THtPageDX)
HT_DEFINE_CLASS(THtMetaCanvasDX)

THtCanvasClass THtCanvasDXMeta::PrintCanvasClass() const { return THtMetaCanvasDX::ClassRef(); }

THtCanvasClass THtMetaCanvasDXMeta::RefCanvas() const { return THtCanvasDX::ClassRef(); }
THtPageClass THtMetaCanvasDXMeta::PageClass() const { return THtPageDX::ClassRef(); }

Boolean THtMetaCanvasDX::Print(TObject* PrintDialog, const String& Title) {
  return PrintPagesOnGDI(*this, PrintDialog, Title);
}

}  // namespace ht
