// The GDI+ back-end's pages and printing.
//
// THtPageGP is a page of the GP canvas's own paging: its drawing is kept as a recording (gfx::TGfxRecording, the
// stand-in for a metafile here), which scenes draw through and which replays at any resolution. THtMetaCanvasGP
// is the back-end's print canvas: a recording canvas whose text is measured by THtCanvasGP and whose pages are
// printed by replaying them on a THtCanvasGP.
#pragma once

#include <memory>

#include "canvas/recording/meta_canvas.h"

namespace ht {

namespace gfx {
class TGfxRecording;
}

// Asks the print dialog (a TPrintDialog; none: every page) for the span of pages First..Last (1-based) out of
// Count, proposing the range the caller set when it set one; False when the user cancelled.
Boolean ChoosePrintRange(TObject* PrintDialog, Integer Count, Integer& First, Integer& Last);

class THtPageGP : public THtPage {
  HT_DECLARE_CLASS(THtPageGP, THtPage)

 public:
  // A recording of the page's pixel size.
  THtPageGP(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI);
  ~THtPageGP() override;

  // A THtImageGP (owned by the caller) holding the recording played at the page's pixel size; the arguments are
  // not used.
  std::unique_ptr<THtImage> AsImage(Integer AWidth, Integer DPI) override;
  // The recording (a gfx::TGfxRecording), still owned by the page; a scene whose canvas it is draws the page.
  TObject* AsMetaFile() override;
  // AsMetaFileBytes stays the base's: there are no metafile bytes to give.

  std::unique_ptr<gfx::TGfxRecording> Meta;
};

class THtMetaCanvasGPMeta : public THtMetaCanvasMeta {
 public:
  using THtMetaCanvasMeta::THtMetaCanvasMeta;
  // THtCanvasGP.
  THtCanvasClass RefCanvas() const override;
};

template <class T>
using THtMetaCanvasGPMetaImpl = THtCanvasMetaImplOf<T, THtMetaCanvasGPMeta>;

class THtMetaCanvasGP : public THtMetaCanvas {
  HT_DECLARE_CLASS_META(THtMetaCanvasGP, THtMetaCanvas, THtMetaCanvasGPMeta, THtMetaCanvasGPMetaImpl)

 public:
  // PrintMeta of this canvas.
  Boolean Print(TObject* PrintDialog, const String& Title) override;
  // Prints Source's recorded pages (in PrintOrder when it has one; disabled pages skipped) in one run of the
  // print dialog (a TPrintDialog; null prints every page with the platform's defaults), each replayed on a
  // THtCanvasGP with Source's web fonts. False when the dialog was cancelled or nothing was printed.
  static Boolean PrintMeta(TObject* PrintDialog, THtMetaCanvas& Source, const String& Title);
};

}  // namespace ht
