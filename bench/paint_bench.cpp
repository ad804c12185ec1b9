// One frame of the chat: a one-screen viewport (800 x 600) in the middle of a conversation of 1,000 and 10,000
// balloons, laid out by the document's pass and painted through the document's Draw (back buffer, scene, tree) on the
// test canvas with its log off. Balloons outside the
// view should cost only their culling test, so the frame time should barely grow with the conversation; the text
// calls per frame (counted once with the log on) should be one per line of uniform text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "chat_paint_input.h"
#include "document/document.h"
#include "document/document_startup.h"
#include "layout/flow.h"

namespace ht {
namespace {

struct TChat {
  std::unique_ptr<THtDocument> Doc;
  Single Middle = 0;

  explicit TChat(int Messages, bool Layered = false) {
    Doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    Doc->ParseStyles(htbench::ChatPaintCss());
    Doc->SetInnerHTML(htbench::Conversation(Messages, Layered));
    Doc->RecalcIndexes();
    Doc->CalcSize(800, 600);
    Middle = (Doc->OuterRect.Bottom - Doc->OuterRect.Top) / 2;
  }

  // One frame as the viewer asks for it: the document's Draw over the viewport scrolled to the middle, through the
  // back buffer (the test canvas class asks for one).
  void Frame() {
    const TRect view{0, 0, 800, 600};
    Doc->Draw(&Target, view, view, 0, -Middle, 0);
  }

  TObject Target;  // the host's drawing target; the test canvas draws on nothing
};

void BM_PaintOneScreen(benchmark::State& state) {
  // Text runs merge as on the GDI+ canvas.
  THtTestCanvas::ClassRef()->SetFlags(
      THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts});
  TChat chat(static_cast<int>(state.range(0)));
  const std::shared_ptr<THtCanvasLog>& log = TestCanvasLog();
  // The calls of one frame, counted with the log on.
  log->Clear();
  log->Enabled = true;
  chat.Frame();
  double strings = 0, calls = static_cast<double>(log->Lines().size());
  for (const String& l : log->Lines())
    if (l.rfind(u"DrawString ", 0) == 0) ++strings;
  log->Enabled = false;
  log->Clear();
  for (auto _ : state) chat.Frame();
  state.counters["canvas_calls"] = calls;
  state.counters["text_calls"] = strings;
  state.counters["back_buffer"] = chat.Doc->B ? 1 : 0;
  log->Enabled = true;
}
BENCHMARK(BM_PaintOneScreen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same frame when every message brings a layer of its own: the root context paints its flow once per layer,
// and each pass meets every balloon's culling test, so the frame grows with messages times layers.
void BM_PaintOneScreenLayerPerMessage(benchmark::State& state) {
  TChat chat(static_cast<int>(state.range(0)), true);
  TestCanvasLog()->Enabled = false;
  for (auto _ : state) chat.Frame();
  state.counters["layers"] = static_cast<double>(chat.Doc->FZIndexes.size());
  TestCanvasLog()->Enabled = true;
}
BENCHMARK(BM_PaintOneScreenLayerPerMessage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht

#include "document_bench_main.h"
