// The paint walk from the shell: "htcli paint FILE.html" lays the document out on the test canvas as "htcli boxes"
// does, paints it once (the root's BeforePaint, then Draw of the root flow with a zeroed draw info) inside a scene
// over the viewport, and prints the canvas calls the walk made, one per line, in the test canvas's notation.
// With --designer ID the element with that id is the one selected in design mode, as the editor shows it: its tinted
// frame and, when its style lets it be resized, the resize frame and handles.
// "htcli paint SCRIPT OUT.png" (two file arguments) is the canvas-script form in cmd_backends.cpp.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "paint FILE.html [--width N] [--height N] [--flags N] [--designer ID]";

// The colour the editor marks the selected element with.
constexpr ht::Cardinal kDesignerSelectionColor = 0xFF3366CCu;

// The test canvas class answers the given capabilities while the command runs.
struct TFlagsUse {
  explicit TFlagsUse(ht::THtCanvasFlags Flags) : Saved(Meta()->GetFlags()) { Meta()->SetFlags(Flags); }
  ~TFlagsUse() { Meta()->SetFlags(Saved); }
  static const ht::THtTestCanvasMeta* Meta() { return ht::THtTestCanvas::ClassRef(); }
  ht::THtCanvasFlags Saved;
};

ht::Integer Argument(const std::string& value, double max) { return WholeArgument(value, max, kUsage); }

// Marks the element with the id Id as selected in design mode and switches the document's overlays on.
void SelectForDesign(ht::THtDocument* Doc, const std::string& Id) {
  const ht::String id = FromUtf8(Id);
  ht::TElement* found = nullptr;
  EachElementInOrder(Doc, false, [&](ht::TElement* e, size_t) {
    if (!found && e != Doc && e->GetAttribute(u"id") == id) found = e;
  });
  if (!found) throw std::runtime_error("no element with id " + Id);
  found->Flags.Include(ht::efDesignerSelected);
  Doc->DesignerSelectionColor = kDesignerSelectionColor;
  Doc->HighlightCurrentBlock = true;
  Doc->EnableResize = true;
}

}  // namespace

ht::Integer WholeArgument(const std::string& value, double max, const char* usage) {
  const double v = ParseNumber(value);
  if (!(v >= 0 && v <= max) || v != static_cast<double>(static_cast<ht::Int64>(v)))
    throw UsageError(std::string("value out of range: ") + value + "; usage: htcli " + usage);
  return static_cast<ht::Integer>(v);
}

std::unique_ptr<ht::THtDocument> LayOutFile(const std::string& path, ht::Integer width, ht::Integer height) {
  const ht::String text = ht::DecodeMarkupBytes(ReadInput(path));
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->SetInnerHTML(text);
  doc->RecalcIndexes();
  doc->CalcSize(width, height);
  return doc;
}

ht::String PaintOnce(ht::THtDocument* doc, ht::Integer width, ht::Integer height) {
  auto* surface = static_cast<ht::THtTestCanvas*>(doc->Surface.get());
  auto log = std::make_shared<ht::THtCanvasLog>();
  surface->SetLog(log);
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, width, height}, nullptr);
  surface->BeginScene(scene);
  log->Clear();
  doc->BeforePaint();
  doc->Draw(doc->FRootFlow.get(), ht::THtDrawInfo{});
  ht::String calls = log->Text();
  surface->EndScene();
  return calls;
}

int PaintDocumentCommand(const Args& args) {
  if (args.empty() || args.size() % 2 != 1) throw UsageError(std::string("usage: htcli ") + kUsage);
  ht::Integer width = 800, height = 600;
  ht::THtCanvasFlags flags = ht::THtTestCanvas::ClassRef()->GetFlags();
  std::string designer;
  bool withDesigner = false;
  for (size_t i = 1; i < args.size(); i += 2) {
    if (args[i] == "--width")
      width = Argument(args[i + 1], 1e6);
    else if (args[i] == "--height")
      height = Argument(args[i + 1], 1e6);
    else if (args[i] == "--flags")
      flags = ht::THtCanvasFlags::FromRaw(static_cast<uint16_t>(Argument(args[i + 1], 65535)));
    else if (args[i] == "--designer")
      designer = args[i + 1], withDesigner = true;
    else
      throw UsageError("unknown option " + args[i] + "; usage: htcli " + kUsage);
  }
  LayoutLayerUse layers;
  TFlagsUse flagsUse(flags);
  std::unique_ptr<ht::THtDocument> doc = LayOutFile(args[0], width, height);
  if (withDesigner) SelectForDesign(doc.get(), designer);
  const std::string out = ht::Utf16ToUtf8(PaintOnce(doc.get(), width, height));
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace htcli
