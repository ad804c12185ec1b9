// The chat benchmarks of the layout and paint passes on the GDI+ canvas, with the project's fonts (Arial is Liberation
// Sans here), drawn into an 800 x 600 bitmap as a viewer's window:
//   - load (parse), layout and the first paint of a conversation of 1,000 and 10,000 balloons, per element;
//   - one balloon appended to 10,000: the markup added, styles and layout again, the bottom of the chat repainted
//     (goal: under 5 ms);
//   - a full repaint of an 800 x 600 view in the middle of the conversation (goal: under 8 ms).
// Each reports its phases as counters (milliseconds per iteration) so that the slow part shows. The load and the
// repaint also run on the GDI canvas in the same run (second argument 2), which is to stay within 1.25 times the
// GDI+ canvas's time, and on the Direct2D canvas (second argument 3): the load within 1.5 times, the repaint within
// twice the GDI+ canvas's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "backends/d2d_canvas.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "bench_counters.h"
#include "chat_layout_input.h"
#include "chat_paint_input.h"
#include "document/document.h"
#include "elements/elements_startup.h"

namespace {

struct TLayerUse {
  TLayerUse() { ht::ElementsStartup(); }
  ~TLayerUse() { ht::ElementsShutdown(); }
};

// The viewer's host control (overflowing boxes get headless bars) and its window.
ht::TObject* Host() {
  static ht::TObject host;
  return &host;
}

constexpr ht::Integer kViewWidth = 800, kViewHeight = 600;

struct TWindow {
  ht::THtBitmapGP Pixels{kViewWidth, kViewHeight, true};
  // The document's Draw over the whole window, scrolled so that document row Top is at the window's top.
  void Paint(ht::THtDocument& Doc, ht::Single Top) {
    const ht::TRect view{0, 0, kViewWidth, kViewHeight};
    Doc.Draw(&Pixels, view, view, 0, -Top, 0);
  }
};

// The top of the last screen of the document.
ht::Single BottomScreen(ht::THtDocument& Doc) {
  const ht::Single top = Doc.CalcHeight() - static_cast<ht::Single>(kViewHeight);
  return top > 0 ? top : 0;
}

size_t ElementCount(ht::THtDocument* Doc) {
  size_t n = 0;
  for (ht::TElement* e = Doc; e; e = e->NextElement()) ++n;
  return n;
}

using TClock = std::chrono::steady_clock;
double Millis(TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

benchmark::Counter PerIteration(double TotalMs) { return benchmark::Counter(TotalMs, benchmark::Counter::kAvgIterations); }

// The canvas by the second argument: 0 the GDI+ canvas, 1 the test canvas (which measures and draws nothing, so that
// the difference is what the GDI+ canvas adds), 2 the GDI canvas, 3 the Direct2D canvas.
ht::THtCanvasClass CanvasOf(int64_t Which) {
  if (Which == 1) return ht::THtTestCanvas::ClassRef();
  if (Which == 2) return ht::THtCanvasGDI::ClassRef();
  if (Which == 3) return ht::THtCanvasDX::ClassRef();
  return ht::THtCanvasGP::ClassRef();
}

void BM_GPChatLoadLayoutFirstPaint(benchmark::State& State) {
  TLayerUse layers;
  const int n = static_cast<int>(State.range(0));
  const ht::THtCanvasClass canvas = CanvasOf(State.range(1));
  const ht::String html = htbench::ChatHtml(n);
  TWindow window;
  double parseMs = 0, layoutMs = 0, paintMs = 0;
  size_t elements = 0;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    auto doc = ht::Construct<ht::THtDocument>(canvas);
    doc->Control = Host();
    doc->DefaultBackgroundColor = 0xFFFFFFFFu;
    doc->ParseStyles(htbench::ChatLayoutCss());
    doc->Parse(html);
    doc->RecalcIndexes();
    const TClock::time_point t1 = TClock::now();
    doc->CalcSize(kViewWidth, kViewHeight);
    const TClock::time_point t2 = TClock::now();
    window.Paint(*doc, 0);
    const TClock::time_point t3 = TClock::now();
    parseMs += Millis(t1 - t0), layoutMs += Millis(t2 - t1), paintMs += Millis(t3 - t2);
    State.PauseTiming();
    elements = ElementCount(doc.get());
    doc.reset();
    State.ResumeTiming();
  }
  State.counters["elements"] = static_cast<double>(elements);
  State.counters["us_per_element"] = htbench::TimePerItem(State, static_cast<double>(elements), 1e6);
  State.counters["parse_ms"] = PerIteration(parseMs);
  State.counters["layout_ms"] = PerIteration(layoutMs);
  State.counters["paint_ms"] = PerIteration(paintMs);
}
BENCHMARK(BM_GPChatLoadLayoutFirstPaint)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Unit(benchmark::kMillisecond);

// As the chat form sends a message: AddHTML to the body, RecalcStyles and Recalc, then the view at the bottom.
void BM_GPChatAppendBalloon(benchmark::State& State) {
  TLayerUse layers;
  const int n = static_cast<int>(State.range(0));
  std::unique_ptr<ht::THtDocument> doc = htbench::ChatDocument(n, ht::THtCanvasGP::ClassRef());
  doc->Control = Host();
  doc->DefaultBackgroundColor = 0xFFFFFFFFu;
  doc->RecalcStyles();
  doc->CalcSize(kViewWidth, kViewHeight);
  TWindow window;
  window.Paint(*doc, BottomScreen(*doc));
  ht::TElement* body = doc->BodyElement ? doc->BodyElement : doc.get();
  int next = n;
  double addMs = 0, layoutMs = 0, paintMs = 0;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    body->AddHTML(htbench::ChatBalloon(next++));
    const TClock::time_point t1 = TClock::now();
    doc->RecalcStyles();
    doc->Recalc();
    const TClock::time_point t2 = TClock::now();
    window.Paint(*doc, BottomScreen(*doc));
    const TClock::time_point t3 = TClock::now();
    addMs += Millis(t1 - t0), layoutMs += Millis(t2 - t1), paintMs += Millis(t3 - t2);
  }
  State.counters["add_ms"] = PerIteration(addMs);
  State.counters["relayout_ms"] = PerIteration(layoutMs);
  State.counters["repaint_ms"] = PerIteration(paintMs);
}
BENCHMARK(BM_GPChatAppendBalloon)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// One frame as the viewer asks for it: the document's Draw over the window scrolled to the middle of the chat.
void BM_GPChatRepaintView(benchmark::State& State) {
  TLayerUse layers;
  auto doc = ht::Construct<ht::THtDocument>(CanvasOf(State.range(1)));
  doc->Control = Host();
  doc->DefaultBackgroundColor = 0xFFFFFFFFu;
  doc->ParseStyles(htbench::ChatPaintCss());
  doc->SetInnerHTML(htbench::Conversation(static_cast<int>(State.range(0))));
  doc->RecalcIndexes();
  doc->CalcSize(kViewWidth, kViewHeight);
  const ht::Single middle = doc->CalcHeight() / 2;
  TWindow window;
  window.Paint(*doc, middle);
  // The canvas repaints the whole view on every Draw (it asks for full repaints).
  for (auto _ : State) window.Paint(*doc, middle);
  State.counters["back_buffer"] = doc->B ? 1 : 0;
}
BENCHMARK(BM_GPChatRepaintView)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace

#include "backends_bench_main.h"
