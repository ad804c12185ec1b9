// preview FILE ZOOM HPAGES VPAGES [--column]: FILE paged on default pages by a recording canvas that measures with
// the test canvas, then the print-preview page made from those pages.
#include <memory>
#include <string>

#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "htcli.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "preview FILE.html ZOOM HPAGES VPAGES [--column]";

[[noreturn]] void Usage(const std::string& why) { throw UsageError(why + "; usage: htcli " + kUsage); }

// A whole number argument from Min to Max.
ht::Integer Count(const std::string& Value, ht::Integer Min, ht::Integer Max) {
  const double v = ParseNumber(Value);
  if (v != static_cast<double>(static_cast<long long>(v)) || v < Min || v > Max)
    Usage("out of range: " + Value);
  return static_cast<ht::Integer>(v);
}

int Preview(const Args& args) {
  if (args.size() < 4) Usage("missing arguments");
  bool column = false;
  for (size_t i = 4; i < args.size(); ++i) {
    if (args[i] == "--column")
      column = true;
    else
      Usage("unknown option " + args[i]);
  }
  // The zoom is a percentage; the sheet layouts are counted in pages.
  const ht::Integer zoom = Count(args[1], 1, 10000);
  const ht::Integer hpages = Count(args[2], 0, 100), vpages = Count(args[3], 0, 100);
  LayoutLayerUse layers;
  ht::RegisterTestCanvas();
  const ht::THtCanvasClass savedRef = ht::HtMetaRefCanvasClass;
  ht::HtMetaRefCanvasClass = ht::THtTestCanvas::ClassRef();
  struct TRestore {
    ht::THtCanvasClass Saved;
    ~TRestore() { ht::HtMetaRefCanvasClass = Saved; }
  } restore{savedRef};
  std::unique_ptr<ht::THtDocument> printDoc = ParsedDocument(args[0], ht::THtMetaCanvas::ClassRef(), nullptr);
  printDoc->GeneratePagesForPrint(0, 0, false, 0);
  auto host = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  WriteLine(host->GeneratePrintPreviewTemplate(printDoc.get(), zoom, hpages, vpages, column));
  return 0;
}

}  // namespace

HTCLI_COMMAND("preview", kUsage, Preview);

}  // namespace htcli
