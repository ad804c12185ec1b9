// The decoration painters over hostile CSS, as chat messages carry it: the input (after one byte of switches) is the
// body of a rule for every element of a small fixed document, and may close it to write rules of its own. The
// document is laid out and painted once on the test canvas: backgrounds and gradients, borders and column rules,
// shadows, outlines, list markers, generated content and the design-mode overlays. Nothing may crash, hang, read
// outside what it owns or paint without bound.
//
// Switches (first byte): bit 0 paged output, bit 1 the design-mode overlays on every element, bit 2 page-break
// markers, bit 3 the canvas's own bodies for shadows, rounded rectangles and image tiling, bit 4 a surface scale of
// 4, bit 5 images off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/rtl/unicode.h"

namespace {

constexpr const char* kDocument =
    "<div id=a class=c><p>one <span id=s>two three four five six seven eight nine ten</span> end</p>"
    "<ol start=3><li>x<li id=l>y<ol><li>z</ol></ol><ul><li>u</ul>"
    "<table><tr><td id=d>cell</td><td>c</td></tr></table><img id=i alt=pic><p class=k title=t>q</p></div>";

// A paint that makes more than this many logged canvas calls for a document of this size paints without bound.
constexpr size_t kMaxCalls = 200000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ElementsStartup(), true);
  (void)started;
  if (size < 1 || size > 8 * 1024) return 0;
  const uint8_t switches = data[0];
  const std::string css = "* { " + std::string(reinterpret_cast<const char*>(data + 1), size - 1) + " }";
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->ShowPageBreaks = (switches & 4) != 0;
  doc->ShowImages = (switches & 32) == 0;
  doc->ParseStyles(ht::Utf8ToUtf16(css));
  doc->SetInnerHTML(ht::Utf8ToUtf16(kDocument));
  doc->RecalcIndexes();
  doc->CalcSize(400, 300);
  if (switches & 2) {
    doc->DesignerSelectionColor = 0xFF3366CCu;
    doc->HighlightCurrentBlock = true;
    doc->DesignerGrid = true;
    for (ht::TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(ht::efDesignerSelected);
  }
  doc->Paged = (switches & 1) != 0;
  auto* surface = static_cast<ht::THtTestCanvas*>(doc->Surface.get());
  surface->BaseBodies = (switches & 8) != 0;
  auto log = std::make_shared<ht::THtCanvasLog>();
  // The canvas's own bodies tile images one call per tile (a 1-pixel tile gives one call per pixel of the box), so
  // with them nothing is logged and only the decorations' own calls are counted.
  log->Enabled = !surface->BaseBodies;
  ht::TestCanvasLog()->Enabled = !surface->BaseBodies;
  surface->SetLog(log);
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, 400, 300}, nullptr);
  if (switches & 16) scene.Scale = 4;
  surface->BeginScene(scene);
  doc->BeforePaint();
  doc->Draw(doc->FRootFlow.get(), ht::THtDrawInfo{});
  if (log->Lines().size() + ht::TestCanvasLog()->Lines().size() > kMaxCalls) std::abort();
  // Bitmaps (shadows) write into the process-wide log.
  ht::TestCanvasLog()->Clear();
  // Every element's content text resolves, whatever its counters.
  for (ht::TElement* e = doc.get(); e; e = e->NextElement())
    if (!e->IsTextNode()) (void)e->ResolveContent(ht::Utf8ToUtf16("counters(item, \".\") counter(item, lower-roman)"));
  surface->EndScene();
  return 0;
}
