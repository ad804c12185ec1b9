// SVG from other people's messages: the input is the content of an svg element inside a page and, as well, the text of
// an SVG picture. The page is styled, laid out, painted on the test canvas and hit-tested at a grid of points (each
// hit mapped into the drawing's user space); the picture is rendered as the document renders SVG pictures and its
// recording replayed. Nothing may crash, hang, read outside what it owns, leave the canvas state unbalanced or paint
// without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "canvas/images.h"
#include "canvas/recording/meta_records.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "elements/svg/svg_root_element.h"
#include "platform/rtl/unicode.h"

namespace {

// A paint of a page this size that makes more canvas calls than this paints without bound.
constexpr size_t kMaxCalls = 400000;

void CheckBalanced(ht::THtCanvasLog& Log) {
  long depth = 0;
  for (const ht::String& l : Log.Lines()) {
    if (l == u"SaveState") ++depth;
    if (l == u"RestoreState" && --depth < 0) std::abort();
  }
  if (depth != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures measure their text as the test canvas does.
  static const bool started = (ht::ElementsStartup(), ht::HtMetaRefCanvasClass = ht::THtTestCanvas::ClassRef(), true);
  (void)started;
  if (size > 16 * 1024) return 0;
  const ht::String content = ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));

  // The drawing inline in a page.
  {
    auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    doc->NoLocalFiles = true;
    doc->SetInnerHTML(u"<p>before <svg id=fz width=120 height=80 viewBox='-10 -10 140 100'>" + content +
                      u"</svg> after</p><svg width=30 height=30>" + content + u"</svg>");
    doc->RecalcIndexes();
    doc->CalcSize(400, 300);
    auto* surface = static_cast<ht::THtTestCanvas*>(doc->Surface.get());
    auto log = std::make_shared<ht::THtCanvasLog>();
    surface->SetLog(log);
    ht::THtCanvasScene scene;
    scene.Init(ht::TRect{0, 0, 400, 300}, nullptr);
    surface->BeginScene(scene);
    doc->BeforePaint();
    doc->Draw(doc->FRootFlow.get(), ht::THtDrawInfo{});
    if (log->Lines().size() > kMaxCalls) std::abort();
    CheckBalanced(*log);
    // Hit tests at a grid of page points, through the drawing's user space.
    if (auto* svg = dynamic_cast<ht::TSVGElement*>(doc->FindNodebyAttr(u"svg", u"id", u"fz")))
      for (int y = 0; y < 300; y += 23)
        for (int x = 0; x < 400; x += 31) {
          ht::TPointF p{static_cast<ht::Single>(x), static_cast<ht::Single>(y)};
          svg->InverseTransformPoint(p);
          for (int i = 0; i < svg->Count(); ++i)
            if (ht::TElement* e = ht::AsElement(svg->GetNode(i))) (void)e->HitTest(p.X, p.Y, false, false);
          (void)svg->HitTest(static_cast<ht::Single>(x), static_cast<ht::Single>(y), false, false);
        }
    // Statistics walk the whole drawing.
    for (ht::TElement* e = doc.get(); e; e = e->NextElement())
      if (auto* svg = dynamic_cast<ht::TSVGElement*>(e)) {
        ht::TSVGStats stats;
        svg->GetStats(stats);
      }
    surface->EndScene();
  }

  // The same content as a picture.
  {
    auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
    std::unique_ptr<ht::THtImage> image = ht::THtTestCanvas::ClassRef()->ImageClass()->CreateImage();
    try {
      ht::THtDocument::RenderSvgImage(image.get(), ht::THtBytes(),
                                      u"<svg xmlns='http://www.w3.org/2000/svg'>" + content + u"</svg>");
    } catch (const ht::Exception&) {
      return 0;
    }
    if (auto* list = dynamic_cast<ht::THtMetaList*>(image->Meta)) {
      std::unique_ptr<ht::THtCanvas> canvas = ht::THtTestCanvas::ClassRef()->CreateCanvas();
      auto& test = static_cast<ht::THtTestCanvas&>(*canvas);
      auto log = std::make_shared<ht::THtCanvasLog>();
      test.SetLog(log);
      test.Scene.Init(ht::TRect{0, 0, 400, 300}, nullptr);
      list->Play(canvas.get(), 1);
      if (log->Lines().size() > kMaxCalls) std::abort();
      CheckBalanced(*log);
    }
  }
  return 0;
}
