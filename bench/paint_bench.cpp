// One frame of the chat: a one-screen viewport (800 x 600) in the middle of a conversation of 1,000 and 10,000
// balloons, laid out by the document's pass and painted through the document's Draw (back buffer, scene, tree) on the
// test canvas with its log off. Balloons outside the
// view should cost only their culling test, so the frame time should barely grow with the conversation; the text
// calls per frame (counted once with the log on) should be one per line of uniform text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "canvas/test_canvas.h"
#include "document/document.h"
#include "document/document_startup.h"
#include "layout/flow.h"

namespace ht {
namespace {

const char16_t* const kChatCss =
    u"body { margin: 0; font-family: Arial; font-size: 14px }"
    u".balloon { margin: 6px 10px; padding: 8px; border-radius: 10px; background: #e8f0ff; overflow: hidden }"
    u".sender { font-weight: bold; color: #335 } .time { font-size: 11px; color: #888 }";

// With Layered, every message carries a positioned word with a z-index of its own, so the root's stacking context
// has one layer per message.
String Conversation(int Messages, bool Layered = false) {
  String html;
  for (int i = 0; i < Messages; ++i) {
    html += u"<div class=balloon><span class=sender>Ann</span> <span class=time>12:30</span>"
            u"<p>Hello there, how are you today? I was thinking about the trip we planned for next week.</p>"
            u"<p>See <a href=x>this link</a> and tell me what you think.</p>";
    if (Layered) {
      const std::string z = std::to_string(i + 1);
      html += u"<span style=\"position:relative;z-index:" + String(z.begin(), z.end()) + u"\">up</span>";
    }
    html += u"</div>";
  }
  return html;
}

struct TChat {
  std::unique_ptr<THtDocument> Doc;
  Single Middle = 0;

  explicit TChat(int Messages, bool Layered = false) {
    Doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    Doc->ParseStyles(kChatCss);
    Doc->SetInnerHTML(Conversation(Messages, Layered));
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
