// TPrintDialog: the print dialog and print job of the platform, over GTK's print operation. The caller sets the
// page bounds (MinPage, MaxPage), the proposed range (FromPage, ToPage) and Copies, calls Execute to let the user
// choose, then Print with its pages. One print operation prints every page of a run; each page carries its own
// size and orientation. Pages are drawn in units of 96 per inch.
//
// With FileName set no dialog is shown: Execute accepts the settings as they are and Print writes the pages into
// that PDF file (the way tests and the command line print).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/strings.h"

namespace ht {

enum TPrintRange { prAllPages, prSelection, prPageNums };

// One page of a print run: its size in 96-per-inch units (landscape when wider than high) and how it is drawn.
struct TPrintPage {
  double Width = 0, Height = 0;
  // Draws the page into the job's drawing context (a cairo_t*), whose units are already 96 per inch with the
  // origin at the paper's top-left corner.
  std::function<void(void* CairoContext)> Draw;
};

class TPrintDialog : public TObject {
  HT_DECLARE_CLASS(TPrintDialog, TObject)

 public:
  TPrintDialog();
  ~TPrintDialog() override;

  // Shows the dialog (none with FileName set); false when the user cancelled. Afterwards PrintRange, FromPage,
  // ToPage and Copies hold the choice (a range outside MinPage..MaxPage is held to it).
  bool Execute();
  // Runs one print operation over Pages (none: nothing happens, false). Raises Exception with GTK's message when
  // the job fails. Answers true when the pages went to the printer or the file.
  bool Print(const String& Title, const std::vector<TPrintPage>& Pages);

  int32_t MinPage = 1, MaxPage = 1;
  int32_t FromPage = 1, ToPage = 1;
  int32_t Copies = 1;
  TPrintRange PrintRange = prAllPages;
  String FileName;  // a PDF written with no dialog when not empty

 private:
  void* FSettings = nullptr;  // the GtkPrintSettings the dialog last answered (owned)
};

}  // namespace ht
