// print FILE.html OUT.pdf [--from N --to M] [--copies N] [--canvas gp|gdi|d2d|default]: FILE shown on the GDI+
// canvas (or the one named; default: the back-ends' start-up choice), then printed as a viewer
// prints it: a print document on the canvas's print canvas reads the shown document's HTML, is paged on default
// pages and printed through the print dialog, which writes OUT.pdf (no dialog is shown). Needs a display.
#include <memory>
#include <string>

#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "canvas/canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "htcli.h"
#include "platform/rtl/strings.h"
#include "platform/ui/dialogs/print_dialog.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "print FILE.html OUT.pdf [--from N --to M] [--copies N] [--canvas gp|gdi|d2d|default]";

[[noreturn]] void Usage(const std::string& why) { throw UsageError(why + "; usage: htcli " + kUsage); }

ht::Integer PageNumber(const std::string& Value) {
  const double v = ParseNumber(Value);
  if (v != static_cast<double>(static_cast<long long>(v)) || v < 1 || v > 1000000) Usage("out of range: " + Value);
  return static_cast<ht::Integer>(v);
}

struct DocumentLayer {
  DocumentLayer() { ht::ElementsStartup(); }
  ~DocumentLayer() { ht::ElementsShutdown(); }
};

int Print(const Args& args) {
  if (args.size() < 2) Usage("missing arguments");
  ht::TPrintDialog dialog;
  dialog.FileName = FromUtf8(args[1]);
  bool from = false, to = false;
  std::string canvas = "gp";
  for (size_t i = 2; i < args.size(); ++i) {
    if (i + 1 >= args.size()) Usage(args[i] + " needs a value");
    if (args[i] == "--from") {
      dialog.FromPage = PageNumber(args[++i]);
      from = true;
    } else if (args[i] == "--to") {
      dialog.ToPage = PageNumber(args[++i]);
      to = true;
    } else if (args[i] == "--copies") {
      dialog.Copies = PageNumber(args[++i]);
    } else if (args[i] == "--canvas") {
      canvas = args[++i];
      if (canvas != "gp" && canvas != "gdi" && canvas != "d2d" && canvas != "default") Usage("unknown canvas " + canvas);
    } else {
      Usage("unknown option " + args[i]);
    }
  }
  if (from != to) Usage("--from and --to go together");
  if (from) dialog.PrintRange = ht::prPageNums;
  LayoutLayerUse layers;
  DocumentLayer document;
  BackendsUse backends(canvas == "default");
  const ht::THtCanvasMeta* canvasClass = NamedCanvasClass(canvas);
  std::unique_ptr<ht::THtDocument> shown = ParsedDocument(args[0], canvasClass, HeadlessHost());
  auto printDoc = ht::Construct<ht::THtDocument>(canvasClass->PrintCanvasClass());
  printDoc->CurrentFile = shown->CurrentFile;
  const ht::THtmlEncoding encoding = shown->Encoding;
  shown->Encoding = ht::heDefault;
  const ht::String html = shown->OuterHTML();
  shown->Encoding = encoding;
  printDoc->Parse(html, ht::heDefault, 0);
  if (!printDoc->Print(&dialog)) {
    WriteLine(u"nothing printed");
    return 1;
  }
  WriteLine(u"pages " + ht::IntToStr(printDoc->Surface->PageCount()));
  return 0;
}

}  // namespace

HTCLI_COMMAND("print", kUsage, Print);

}  // namespace htcli
