// TPrinter: the printer of a print job page by page, as a printer device context is driven: BeginDoc, a canvas per
// page, NewPage, EndDoc. Pages are recorded (96 units per inch, the origin at the paper's top-left corner) and
// EndDoc sends them in one GTK print operation, each page with its own paper size and orientation, through the
// print dialog it is given (to that dialog's PDF file when FileName is set) or the platform's defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace gfx {
class TGfxRecording;
}
class TPrintDialog;

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
  HT_DECLARE_CLASS(TPrinter, TObject)

 public:
  TPrinter();
  ~TPrinter() override;

  // Starts a job with its first page; raises Exception "Printing in progress" while one runs.
  void BeginDoc();
  // Starts the next page, in the orientation and paper size set at this moment. Raises "Printer is not printing"
  // outside a job.
  void NewPage();
  // Sends the job's pages (Copies times over) and ends it, also when sending fails (the error propagates).
  void EndDoc();
  // Ends the job without sending anything.
  void Abort();
  Boolean Printing() const { return FPrinting; }
  // The number of the page being drawn (1 for the first), 0 outside a job.
  Integer PageNumber() const { return FPrinting ? Integer(FPages.size()) : 0; }

  // The orientation of the page being drawn while nothing is drawn on it yet, and of the pages after it.
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);
  // The paper's portrait size in millimetres (A4 until set); as with the orientation, it applies to a page not
  // yet drawn on.
  void SetPaperSize(double WidthMM, double HeightMM);

  // The page being drawn, made on first use: a recording of the page's size in units of 96 per inch. Raises
  // "Printer is not printing" outside a job.
  gfx::TGfxRecording& Canvas();
  // HORZSIZE, VERTSIZE (millimetres), HORZRES, VERTRES, PHYSICALWIDTH, PHYSICALHEIGHT (units), LOGPIXELSX,
  // LOGPIXELSY (96) and PHYSICALOFFSETX, PHYSICALOFFSETY (0: a PDF has no hardware margins) of the page being drawn;
  // 0 for other indexes.
  int32_t GetDeviceCaps(int32_t Index) const;

  String Title;
  Integer Copies = 1;
  TPrintDialog* Dialog = nullptr;  // where EndDoc prints (not owned); null: the platform's defaults

  // The device-capability indexes answered.
  static constexpr int32_t HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90,
                           PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113;

 private:
  struct TPage {
    double WidthMM = 0, HeightMM = 0;  // as the page lies (landscape: wider than high)
    std::unique_ptr<gfx::TGfxRecording> Drawing;
  };
  void SizePage(TPage& Page) const;
  void RequirePrinting() const;

  Boolean FPrinting = false;
  TPrinterOrientation FOrientation = poPortrait;
  double FPaperWidthMM = 210, FPaperHeightMM = 297;
  std::vector<TPage> FPages;
};

}  // namespace ht
