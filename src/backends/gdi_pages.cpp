/*
 * Replays recorded pages on a THtCanvasGDI, either into a picture the page keeps or onto the
 * sheets of a print job. Both uses take the same steps: create the canvas, set up a scene over a
 * recording, begin the scene, play the page's recording at factor 1 and end the scene. For
 * printing, the list of pages is settled before the job begins, so that an empty selection never
 * starts one. Once the job is open, an exception aborts it before passing on to the caller.
 */
#include "backends/gdi_pages.h"

#include <algorithm>
#include <cmath>

#include "backends/gdi_canvas.h"
#include "backends/gp_pages.h"
#include "platform/gfx/recording.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/dialogs/print_dialog.h"
#include "platform/ui/printer.h"

namespace ht {

HT_DEFINE_CLASS(THtPageGDI)
HT_DEFINE_CLASS(THtMetaCanvasGDI)

THtCanvasClass THtCanvasGDIMeta::PrintCanvasClass() const { return THtMetaCanvasGDI::ClassRef(); }

THtCanvasClass THtMetaCanvasGDIMeta::RefCanvas() const { return THtCanvasGDI::ClassRef(); }
THtPageClass THtMetaCanvasGDIMeta::PageClass() const { return THtPageGDI::ClassRef(); }

// ---- Pages ----------------------------------------------------------------------------------------------------------

THtPageGDI::~THtPageGDI() = default;

// Later calls return the kept recording without looking at Meta again, so changes made to the page
// after the first call do not show in it.
TObject* THtPageGDI::AsMetaFile() {
  if (MetaFile) return MetaFile.get();
  const double dpi = DPI > 0 ? DPI : 96;
  // Millimetres become pixels at the page's DPI: a width of 210 mm at 96 DPI gives 210 * 96 / 25.4
  // = 793.7, rounded to 794.
  MetaFile = std::make_unique<gfx::TGfxRecording>(Integer(Round(double(WidthMM) * dpi / 25.4)),
                                                  Integer(Round(double(HeightMM) * dpi / 25.4)));
  std::unique_ptr<THtCanvas> canvas = THtCanvasGDI::ClassRef()->CreateCanvas();
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, WidthPx, HeightPx}, MetaFile.get());
  canvas->BeginScene(scene);
  if (Meta) Meta->Play(canvas.get(), 1.0f);
  canvas->EndScene();
  return MetaFile.get();
}

THtBytes THtPageGDI::AsMetaFileBytes() { return THtPage::AsMetaFileBytes(); }

// ---- Printing -------------------------------------------------------------------------------------------------------

Boolean THtMetaCanvasGDI::Print(TObject* PrintDialog, const String& Title) {
  return PrintPagesOnGDI(*this, PrintDialog, Title);
}

Boolean PrintPagesOnGDI(THtMetaCanvas& Canvas, TObject* PrintDialog, const String& Title) {
  const std::vector<Integer>& PrintOrder = Canvas.PrintOrder;
  const Integer count = PrintOrder.empty() ? Canvas.PageCount() : Integer(PrintOrder.size());
  Integer first, last;
  if (!ChoosePrintRange(PrintDialog, count, first, last)) return false;
  auto* dialog = PrintDialog ? As<TPrintDialog>(PrintDialog) : nullptr;

  // The pages to print, in order.
  std::vector<THtPageMeta*> pages;
  // Positions count from 1, while page indexes and PrintOrder subscripts count from 0. With
  // PrintOrder {2, 0, 1} and the range 2 to 3, pages 0 and 1 are printed, in that order; an index
  // listed twice is printed twice.
  for (Integer position = first; position <= last; ++position) {
    const Integer index = PrintOrder.empty() ? position - 1 : PrintOrder[size_t(position - 1)];
    if (index < 0 || index >= Canvas.PageCount()) continue;  // an entry that names no page
    // Only a THtPageMeta holds a recording to replay, so a page of another class is passed over
    // like a disabled one.
    auto* page = dynamic_cast<THtPageMeta*>(Canvas.GetPage(index));
    if (page && !page->Disabled) pages.push_back(page);
  }
  if (pages.empty()) return false;

  // The replay canvases draw with the document's web fonts, in a collection of the print's own.
  std::unique_ptr<THtFontCollection> fonts;
  // The canvases receive this collection as a plain pointer, so it is declared outside the page
  // loop and outlives each of them.
  if (Canvas.FontCollection()) {
    fonts = THtCanvasGDI::ClassRef()->CreateFontCollection();
    fonts->AssignCustomFonts(*Canvas.FontCollection());
  }

  TPrinter printer;
  printer.Dialog = dialog;
  printer.Copies = dialog ? std::max(dialog->Copies, 1) : 1;
  printer.Title = Title.empty() ? String(u"Unnamed") : Title;
  auto placePage = [&](const THtPageMeta& page) {
    // The paper is described upright, shorter side first, and the orientation turns it: a page of
    // 297 by 210 mm is passed as 210 by 297. A page as wide as it is high in pixels counts as
    // portrait.
    printer.SetPaperSize(std::min(page.WidthMM, page.HeightMM), std::max(page.WidthMM, page.HeightMM));
    printer.SetOrientation(page.HeightPx < page.WidthPx ? poLandscape : poPortrait);
  };
  // The first sheet comes with BeginDoc, so its size and orientation have to be set before that
  // call.
  placePage(*pages.front());
  printer.BeginDoc();
  if (!printer.Printing()) return false;
  try {
    bool printed = false;
    for (THtPageMeta* page : pages) {
      // A page of another orientation or size turns the next sheet within the same job.
      placePage(*page);
      // BeginDoc has already supplied the sheet for the first page. For later pages the placement
      // above must come before this call.
      if (printed) printer.NewPage();
      gfx::TGfxRecording& sheet = printer.Canvas();
      std::unique_ptr<THtCanvas> made = THtCanvasGDI::ClassRef()->CreateCanvas();
      auto& canvas = *As<THtCanvasGDI>(made.get());
      canvas.SetAllowGDIP(false);
      canvas.PrintMode = true;
      if (fonts) canvas.SetFontCollection(fonts.get());
      THtCanvasScene scene;
      scene.Init(TRect{0, 0, printer.GetDeviceCaps(TPrinter::HORZRES), printer.GetDeviceCaps(TPrinter::VERTRES)},
                 &sheet);
      // 96-DPI page pixels onto the printable area: 1 on a sheet without hardware margins (a PDF).
      const double dpi = printer.GetDeviceCaps(TPrinter::LOGPIXELSX);
      // With margins, the factor is the printable share of the paper's width times the printer's
      // pixels per 96-DPI pixel. At 600 DPI, a physical width of 4960 pixels is 209.97 mm; with
      // 200 mm printable that gives 200 / 209.97 * 6.25, about 5.95. The same factor serves both
      // axes, which keeps the page's proportions.
      double scale = 1;
      if (printer.GetDeviceCaps(TPrinter::PHYSICALOFFSETX) != 0 ||
          printer.GetDeviceCaps(TPrinter::HORZRES) != printer.GetDeviceCaps(TPrinter::PHYSICALWIDTH))
        scale = printer.GetDeviceCaps(TPrinter::HORZSIZE) /
                (printer.GetDeviceCaps(TPrinter::PHYSICALWIDTH) / dpi * 25.4) * dpi / 96;
      // Pages recorded at another resolution than 96 per inch come back to it.
      if (page->DPI > 0) scale *= 96.0 / page->DPI;
      scene.Scale = Single(scale);
      canvas.BeginScene(scene);
      if (page->Meta) page->Meta->Play(&canvas, 1.0f);
      canvas.EndScene();
      printed = true;
    }
    printer.EndDoc();
  } catch (...) {
    // The test keeps Abort from being called when the job is no longer open at the time of the
    // failure.
    if (printer.Printing()) printer.Abort();
    throw;
  }
  return true;
}

}  // namespace ht
