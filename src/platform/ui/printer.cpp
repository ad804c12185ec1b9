/*
 * Keeps a print job in memory as a list of pages and hands them over together when the job ends.
 * While FPrinting is true, FPages holds at least one page, which is why the methods may use
 * FPages.back() once they have checked the flag. A page gets its size when it is started and its
 * drawing only when Canvas asks for one; from then on its size stays fixed.
 */
#include "platform/ui/printer.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/recording.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/dialogs/print_dialog.h"

namespace ht {

HT_DEFINE_CLASS(TPrinter)

namespace {
// A4's 210 x 297 mm comes to 793.70 x 1122.52 units, which Units rounds to 794 x 1123.
constexpr double kUnitsPerMM = 96 / 25.4;
// Pages are held to a side a recording can hold.
int32_t Units(double MM) { return int32_t(std::clamp(std::round(MM * kUnitsPerMM), 1.0, 32767.0)); }
}  // namespace

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() = default;

void TPrinter::RequirePrinting() const {
  if (!FPrinting) throw Exception(String(u"Printer is not printing"));
}

// The sides are sorted first, so the order given to SetPaperSize does not matter: 297 x 210 with
// poPortrait still gives a page 210 wide.
void TPrinter::SizePage(TPage& Page) const {
  const double shorter = std::min(FPaperWidthMM, FPaperHeightMM), longer = std::max(FPaperWidthMM, FPaperHeightMM);
  Page.WidthMM = FOrientation == poLandscape ? longer : shorter;
  Page.HeightMM = FOrientation == poLandscape ? shorter : longer;
}

void TPrinter::BeginDoc() {
  if (FPrinting) throw Exception(String(u"Printing in progress"));
  FPages.clear();
  FPages.emplace_back();
  SizePage(FPages.back());
  FPrinting = true;
}

void TPrinter::NewPage() {
  RequirePrinting();
  FPages.emplace_back();
  SizePage(FPages.back());
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  FOrientation = Value;
  // A page nothing was drawn on yet takes the new orientation: no blank page, no second job.
  if (FPrinting && !FPages.back().Drawing) SizePage(FPages.back());
}

void TPrinter::SetPaperSize(double WidthMM, double HeightMM) {
  // Written as negated comparisons so that NaN is refused too; a refused size leaves the former
  // one in force.
  if (!(WidthMM > 0) || !(HeightMM > 0) || !std::isfinite(WidthMM) || !std::isfinite(HeightMM)) return;
  FPaperWidthMM = WidthMM;
  FPaperHeightMM = HeightMM;
  if (FPrinting && !FPages.back().Drawing) SizePage(FPages.back());
}

gfx::TGfxRecording& TPrinter::Canvas() {
  RequirePrinting();
  TPage& page = FPages.back();
  // Asking for the canvas is enough to fix the page's size, even if nothing is then drawn. The
  // recording lives on the heap, so the reference survives NewPage and ends with EndDoc or Abort.
  if (!page.Drawing) page.Drawing = std::make_unique<gfx::TGfxRecording>(Units(page.WidthMM), Units(page.HeightMM));
  return *page.Drawing;
}

int32_t TPrinter::GetDeviceCaps(int32_t Index) const {
  TPage page;
  if (FPrinting) {
    page.WidthMM = FPages.back().WidthMM;
    page.HeightMM = FPages.back().HeightMM;
  } else {
    // Outside a job the answers describe the page BeginDoc would start.
    SizePage(page);
  }
  switch (Index) {
    case HORZSIZE: return int32_t(std::lround(page.WidthMM));
    case VERTSIZE: return int32_t(std::lround(page.HeightMM));
    case HORZRES:
    case PHYSICALWIDTH: return Units(page.WidthMM);
    case VERTRES:
    case PHYSICALHEIGHT: return Units(page.HeightMM);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

void TPrinter::Abort() {
  FPrinting = false;
  FPages.clear();
}

void TPrinter::EndDoc() {
  RequirePrinting();
  // The job is closed before anything is sent, so an exception from Print leaves the printer ready
  // for BeginDoc. The local vector must outlive Print, because the Draw callbacks hold plain
  // pointers to its recordings.
  std::vector<TPage> pages = std::move(FPages);
  FPages.clear();
  FPrinting = false;
  std::vector<TPrintPage> job;
  for (const TPage& page : pages) {
    TPrintPage p;
    p.Width = page.WidthMM * kUnitsPerMM;
    p.Height = page.HeightMM * kUnitsPerMM;
    // A page whose canvas was never asked for gets no Draw callback but still goes into the job.
    if (const gfx::TGfxRecording* drawing = page.Drawing.get())
      p.Draw = [drawing](void* Context) { drawing->ReplayInto(Context, 1); };
    job.push_back(std::move(p));
  }
  TPrintDialog defaults;
  TPrintDialog& dialog = Dialog ? *Dialog : defaults;
  const int32_t copies = dialog.Copies;
  dialog.Copies = std::max<Integer>(Copies, 1);
  // The dialog may belong to the caller: its own Copies value comes back even when Print throws.
  struct TRestore {
    TPrintDialog& D;
    int32_t Copies;
    ~TRestore() { D.Copies = Copies; }
  } restore{dialog, copies};
  dialog.Print(Title, job);
}

}  // namespace ht
