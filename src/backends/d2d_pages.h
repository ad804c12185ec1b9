// The Direct2D back-end's pages and printing. THtMetaCanvasDX is the back-end's print canvas: a recording canvas
// whose text is measured by THtCanvasDX. Its pages print as the GDI back-end's do: each replayed on a new
// THtCanvasGDI in plain GDI and print mode, with the document's web fonts, over the platform printer. THtPageDX is
// its page: the base page's records and picture.
#pragma once

#include "canvas/recording/meta_canvas.h"

namespace ht {

class THtPageDX : public THtPageMeta {
  HT_DECLARE_CLASS(THtPageDX, THtPageMeta)

 public:
  using THtPageMeta::THtPageMeta;
};

class THtMetaCanvasDXMeta : public THtMetaCanvasMeta {
 public:
  using THtMetaCanvasMeta::THtMetaCanvasMeta;
  // THtCanvasDX.
  THtCanvasClass RefCanvas() const override;
  // THtPageDX.
  THtPageClass PageClass() const override;
};

template <class T>
using THtMetaCanvasDXMetaImpl = THtCanvasMetaImplOf<T, THtMetaCanvasDXMeta>;

class THtMetaCanvasDX : public THtMetaCanvas {
  HT_DECLARE_CLASS_META(THtMetaCanvasDX, THtMetaCanvas, THtMetaCanvasDXMeta, THtMetaCanvasDXMetaImpl)

 public:
  // Prints the recorded pages (in PrintOrder when it is set; disabled pages skipped) in the range and copies the
  // print dialog gives (a TPrintDialog; null: every page once), titled Title or "Unnamed", in one printer job in
  // which every page keeps its own paper size and orientation (no empty sheet where the orientation turns), each
  // page replayed on a new THtCanvasGDI (AllowGDIP False, PrintMode True) with the document's web fonts and
  // pictures. False when the dialog was cancelled or no page was printed.
  Boolean Print(TObject* PrintDialog, const String& Title) override;
};

}  // namespace ht
