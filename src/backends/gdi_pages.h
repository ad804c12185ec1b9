// The GDI back-end's pages and printing. THtMetaCanvasGDI is the back-end's print canvas: a recording canvas whose
// text is measured by THtCanvasGDI and whose pages print on the platform printer (TPrinter), each replayed on a
// fresh THtCanvasGDI in plain GDI (no GDI+, print mode). THtPageGDI is its page; its metafile is a recording of the
// page drawn once by a THtCanvasGDI (there is no enhanced-metafile writer here, so it has no bytes).
#pragma once

#include <memory>

#include "canvas/recording/meta_canvas.h"

namespace ht {

namespace gfx {
class TGfxRecording;
}

class THtPageGDI : public THtPageMeta {
  HT_DECLARE_CLASS(THtPageGDI, THtPageMeta)

 public:
  using THtPageMeta::THtPageMeta;
  ~THtPageGDI() override;

  // A gfx::TGfxRecording of the page at its own DPI, drawn on first use and kept (owned by the page).
  TObject* AsMetaFile() override;
  // Raises the base's "Metafile is not implemented for class THtPageGDI".
  THtBytes AsMetaFileBytes() override;

  std::unique_ptr<gfx::TGfxRecording> MetaFile;
};

class THtMetaCanvasGDIMeta : public THtMetaCanvasMeta {
 public:
  using THtMetaCanvasMeta::THtMetaCanvasMeta;
  // THtCanvasGDI.
  THtCanvasClass RefCanvas() const override;
  // THtPageGDI.
  THtPageClass PageClass() const override;
};

template <class T>
using THtMetaCanvasGDIMetaImpl = THtCanvasMetaImplOf<T, THtMetaCanvasGDIMeta>;

class THtMetaCanvasGDI : public THtMetaCanvas {
  HT_DECLARE_CLASS_META(THtMetaCanvasGDI, THtMetaCanvas, THtMetaCanvasGDIMeta, THtMetaCanvasGDIMetaImpl)

 public:
  // Prints the recorded pages (in PrintOrder when it is set; disabled pages skipped) in the range and copies the
  // print dialog gives (a TPrintDialog; null: every page once with the platform's defaults), titled Title or
  // "Unnamed", in one printer job: every page gets its own paper size and orientation. Each page is replayed on
  // a new THtCanvasGDI (AllowGDIP False, PrintMode True) with the document's web fonts. False when the dialog
  // was cancelled or no page was printed; a failure during replay ends the job unsent and propagates.
  Boolean Print(TObject* PrintDialog, const String& Title) override;
};

// The printing of THtMetaCanvasGDI.Print for any recording canvas: its pages replayed on THtCanvasGDI in plain GDI
// and print mode, with the canvas's web fonts, over the platform printer.
Boolean PrintPagesOnGDI(THtMetaCanvas& Canvas, TObject* PrintDialog, const String& Title);

}  // namespace ht
