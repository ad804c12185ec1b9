/*
 * Drives a print run through GTK in two steps that share the dialog's public fields and FSettings.
 * Execute brings the range and copies inside their bounds, shows GTK's dialog and keeps the
 * settings it answers. Print then feeds those settings to a print operation, whose two callbacks
 * look up the page for an index and give its paper and its drawing. With a file name set the
 * dialog is passed over and the same callbacks fill an exported file.
 */
#include "platform/ui/dialogs/print_dialog.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"

namespace ht {

HT_DEFINE_CLASS(TPrintDialog)

namespace {

// From 96 units per inch to 72 points per inch: 0.75, so a page 816 units wide is 612 points.
constexpr double kPointsPerUnit = 72.0 / 96.0;

struct TPrintRun {
  const std::vector<TPrintPage>* Pages;
  int32_t Copies;
  // The index wraps round, which is how copies reach a file: with 3 pages and 2 copies, index 4 is
  // page 1 of the second round. Pages must not be empty, as the remainder divides by its size;
  // Print returns early in that case.
  const TPrintPage& Page(int Index) const { return (*Pages)[size_t(Index) % Pages->size()]; }
};

void OnRequestPageSetup(GtkPrintOperation*, GtkPrintContext*, gint PageNr, GtkPageSetup* Setup, gpointer Data) {
  const TPrintPage& Page = static_cast<TPrintRun*>(Data)->Page(PageNr);
  // The paper is named by its portrait size; the orientation turns it, so a printer sees a sheet it knows.
  const double w = std::min(Page.Width, Page.Height) * kPointsPerUnit;
  const double h = std::max(Page.Width, Page.Height) * kPointsPerUnit;
  GtkPaperSize* Paper = gtk_paper_size_new_custom("tamberlook-page", "Page", w, h, GTK_UNIT_POINTS);
  gtk_page_setup_set_paper_size(Setup, Paper);
  // The page setup took its own copy of the paper size, so this one is released here.
  gtk_paper_size_free(Paper);
  gtk_page_setup_set_orientation(Setup, Page.Width > Page.Height ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                 : GTK_PAGE_ORIENTATION_PORTRAIT);
  for (GtkUnit u : {GTK_UNIT_POINTS}) {
    gtk_page_setup_set_top_margin(Setup, 0, u);
    gtk_page_setup_set_bottom_margin(Setup, 0, u);
    gtk_page_setup_set_left_margin(Setup, 0, u);
    gtk_page_setup_set_right_margin(Setup, 0, u);
  }
}

void OnDrawPage(GtkPrintOperation*, GtkPrintContext* Context, gint PageNr, gpointer Data) {
  const TPrintPage& Page = static_cast<TPrintRun*>(Data)->Page(PageNr);
  cairo_t* cr = gtk_print_context_get_cairo_context(Context);
  cairo_save(cr);
  cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
  if (Page.Draw) Page.Draw(cr);
  cairo_restore(cr);
}

}  // namespace

TPrintDialog::TPrintDialog() = default;

TPrintDialog::~TPrintDialog() {
  if (FSettings) g_object_unref(static_cast<GtkPrintSettings*>(FSettings));
}

bool TPrintDialog::Execute() {
  // Hold clamps against MinPage and MaxPage, and std::clamp needs its lower bound not to exceed
  // the upper one.
  MaxPage = std::max(MaxPage, MinPage);
  auto Hold = [this] {
    // ToPage is held to the already corrected FromPage, so the order matters: with bounds 1..5, a
    // range of 7..2 becomes 5..5.
    FromPage = std::clamp(FromPage, MinPage, MaxPage);
    ToPage = std::clamp(ToPage, FromPage, MaxPage);
    Copies = std::max(Copies, 1);
  };
  Hold();
  if (!FileName.empty()) return true;
  HtRequireDisplay();
  GtkPrintSettings* Settings = gtk_print_settings_new();
  // GTK counts pages from 0, the fields from 1.
  GtkPageRange Range{FromPage - 1, ToPage - 1};
  gtk_print_settings_set_page_ranges(Settings, &Range, 1);
  gtk_print_settings_set_print_pages(Settings, PrintRange == prPageNums ? GTK_PRINT_PAGES_RANGES : GTK_PRINT_PAGES_ALL);
  gtk_print_settings_set_n_copies(Settings, Copies);
  GtkWidget* Dialog = gtk_print_unix_dialog_new(nullptr, nullptr);
  GtkPrintUnixDialog* D = GTK_PRINT_UNIX_DIALOG(Dialog);
  gtk_print_unix_dialog_set_manual_capabilities(
      D, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                              GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_GENERATE_PDF));
  gtk_print_unix_dialog_set_settings(D, Settings);
  g_object_unref(Settings);
  const gint Response = gtk_dialog_run(GTK_DIALOG(Dialog));
  bool Ok = Response == GTK_RESPONSE_OK || Response == GTK_RESPONSE_APPLY;
  if (Ok) {
    GtkPrintSettings* Chosen = gtk_print_unix_dialog_get_settings(D);
    if (FSettings) g_object_unref(static_cast<GtkPrintSettings*>(FSettings));
    // The dialog hands over a reference of its own, so it is stored without taking another; the
    // earlier settings were released just before.
    FSettings = Chosen;
    Copies = gtk_print_settings_get_n_copies(Chosen);
    PrintRange = prAllPages;
    if (gtk_print_settings_get_print_pages(Chosen) == GTK_PRINT_PAGES_RANGES) {
      gint n = 0;
      GtkPageRange* Ranges = gtk_print_settings_get_page_ranges(Chosen, &n);
      if (n > 0) {
        // One run prints one span: from the first page chosen to the last.
        PrintRange = prPageNums;
        FromPage = Ranges[0].start + 1;
        // Ranges 1-2 and 5-6 become 1..6; the pages between are included.
        ToPage = Ranges[n - 1].end + 1;
      }
      g_free(Ranges);
    }
    // The copies are made by the job itself (GTK repeats the pages when the printer cannot).
    gtk_print_settings_set_print_pages(Chosen, GTK_PRINT_PAGES_ALL);
    Hold();
  }
  gtk_widget_destroy(Dialog);
  return Ok;
}

bool TPrintDialog::Print(const String& Title, const std::vector<TPrintPage>& Pages) {
  if (Pages.empty()) return false;
  HtRequireDisplay();
  const bool ToFile = !FileName.empty();
  TPrintRun Run{&Pages, std::max(Copies, 1)};
  GtkPrintOperation* Op = gtk_print_operation_new();
  const std::string JobName = Utf16ToUtf8(Title.empty() ? String(u"Unnamed") : Title);
  gtk_print_operation_set_job_name(Op, JobName.c_str());
  gtk_print_operation_set_use_full_page(Op, TRUE);
  gtk_print_operation_set_unit(Op, GTK_UNIT_POINTS);
  // A file gets every copy written out; a printer is told the count.
  const int64_t Count = int64_t(Pages.size()) * (ToFile ? Run.Copies : 1);
  // The product is made in 64 bits and held to what GTK's int can take.
  gtk_print_operation_set_n_pages(Op, gint(std::min<int64_t>(Count, INT32_MAX)));
  if (FSettings && !ToFile) gtk_print_operation_set_print_settings(Op, static_cast<GtkPrintSettings*>(FSettings));
  if (!ToFile && !FSettings) {
    GtkPrintSettings* Settings = gtk_print_settings_new();
    gtk_print_settings_set_n_copies(Settings, Run.Copies);
    gtk_print_operation_set_print_settings(Op, Settings);
    g_object_unref(Settings);
  }
  // Run lives on this stack frame. That works because the operation runs to its end inside
  // gtk_print_operation_run, and is released before the frame goes.
  g_signal_connect(Op, "request-page-setup", G_CALLBACK(OnRequestPageSetup), &Run);
  g_signal_connect(Op, "draw-page", G_CALLBACK(OnDrawPage), &Run);
  std::string File;
  if (ToFile) {
    File = Utf16ToUtf8(FileName);
    gtk_print_operation_set_export_filename(Op, File.c_str());
  }
  GError* Error = nullptr;
  const GtkPrintOperationResult Result = gtk_print_operation_run(
      Op, ToFile ? GTK_PRINT_OPERATION_ACTION_EXPORT : GTK_PRINT_OPERATION_ACTION_PRINT, nullptr, &Error);
  g_object_unref(Op);
  if (Result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    // The message is copied before the error that owns its text is freed.
    const String Message = Utf8ToUtf16(Error ? Error->message : "Printing failed");
    if (Error) g_error_free(Error);
    throw Exception(Message);
  }
  if (Error) g_error_free(Error);
  return Result == GTK_PRINT_OPERATION_RESULT_APPLY;
}

}  // namespace ht
