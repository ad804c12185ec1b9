// The layout pass on a generated chat (test canvas): the whole pass over N balloons, reported per element, and the
// relayout after one balloon is appended (styles and layout again, which keep the unchanged balloons). Goals: the append under 5 ms at 10,000
// balloons; the full pass per element as fast as the best small engines manage.
// A chat of 500 balloons holding a formula each is loaded, laid out and painted whole, beside the same chat with each
// formula replaced by a picture of the formula's size: goal, the formulas at most 1.5 times the pictures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench_counters.h"
#include "chat_layout_input.h"
#include "canvas/canvas.h"
#include "elements/elements_startup.h"
#include "layout/element.h"

namespace {

struct TLayerUse {
  TLayerUse() { ht::ElementsStartup(); }
  ~TLayerUse() { ht::ElementsShutdown(); }
};

// A host control: overflowing boxes get headless bars.
ht::TObject* Host() {
  static ht::TObject host;
  return &host;
}

size_t ElementCount(ht::THtDocument* Doc) {
  size_t n = 0;
  for (ht::TElement* e = Doc; e; e = e->NextElement()) ++n;
  return n;
}

void BM_LayoutFullPass(benchmark::State& State) {
  TLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = htbench::ChatDocument(static_cast<int>(State.range(0)));
  doc->Control = Host();
  doc->RecalcStyles();
  doc->CalcSize(800, 600);
  // The width changes every time, so that no box is kept from the pass before: the whole pass runs.
  int width = 800;
  for (auto _ : State) {
    width = width == 800 ? 801 : 800;
    doc->CalcSize(width, 600);
    benchmark::DoNotOptimize(doc->DocumentHeight);
  }
  const double elements = static_cast<double>(ElementCount(doc.get()));
  State.counters["elements"] = elements;
  State.counters["us_per_element"] = htbench::TimePerItem(State, elements, 1e6);
}
BENCHMARK(BM_LayoutFullPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LayoutAppendBalloon(benchmark::State& State) {
  TLayerUse layers;
  const int n = static_cast<int>(State.range(0));
  std::unique_ptr<ht::THtDocument> doc = htbench::ChatDocument(n);
  doc->Control = Host();
  doc->RecalcStyles();
  doc->CalcSize(800, 600);
  ht::TElement* body = doc->BodyElement ? doc->BodyElement : doc.get();
  int next = n;
  for (auto _ : State) {
    body->AddHTML(htbench::ChatBalloon(next++));
    doc->RecalcStyles();
    doc->Recalc();
    benchmark::DoNotOptimize(doc->DocumentHeight);
  }
}
BENCHMARK(BM_LayoutAppendBalloon)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

const char16_t* const kFormula =
    u"<math><mi>x</mi><mo>=</mo><mfrac><mrow><mo>-</mo><mi>b</mi><mo>&#177;</mo><msqrt><msup><mi>b</mi><mn>2</mn>"
    u"</msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac></math>";
// A 1 x 1 PNG, scaled to the formula's size by its attributes.
const char16_t* const kPixel =
    u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// The chat with Inner after the link text of every balloon.
ht::String ChatWith(int Balloons, const ht::String& Inner) {
  ht::String html = u"<html><body>";
  for (int i = 0; i < Balloons; ++i) {
    ht::String b = htbench::ChatBalloon(i);
    const size_t at = b.find(u" when you find a moment.");
    b.insert(at, u" " + Inner);
    html += b;
  }
  return html + u"</body></html>";
}

// Load, layout and paint of the whole chat, one frame over all of it.
void LoadLayoutPaint(const ht::String& Html) {
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->Control = Host();
  doc->ParseStyles(htbench::ChatLayoutCss());
  doc->Parse(Html);
  doc->CalcSize(800, 600);
  const ht::Integer height = static_cast<ht::Integer>(std::ceil(doc->DocumentHeight));
  doc->CalcSize(800, height);
  ht::TObject target;
  const ht::TRect view{0, 0, 800, height};
  doc->Draw(&target, view, view, 0, 0, 0);
  benchmark::DoNotOptimize(doc->DocumentHeight);
}

// The size a formula's element gets in a balloon (the same for every balloon).
ht::String PictureOfFormulaSize() {
  auto doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->ParseStyles(htbench::ChatLayoutCss());
  doc->Parse(ChatWith(1, kFormula));
  doc->CalcSize(800, 600);
  for (ht::TElement* e = doc.get(); e; e = e->NextElement())
    if (e->Tag() == u"math")
      return u"<img src=\"" + ht::String(kPixel) + u"\" width=" + ht::IntToStr(std::lround(e->InnerWidth)) +
             u" height=" + ht::IntToStr(std::lround(e->InnerHeight)) + u">";
  return u"<img>";
}

void BM_ChatFormulas(benchmark::State& State, bool Formulas) {
  TLayerUse layers;
  // The test canvas paints with its log off, as in the paint benchmark.
  ht::TestCanvasLog()->Enabled = false;
  const ht::String html = ChatWith(500, Formulas ? ht::String(kFormula) : PictureOfFormulaSize());
  for (auto _ : State) LoadLayoutPaint(html);
}
BENCHMARK_CAPTURE(BM_ChatFormulas, Formulas, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChatFormulas, Pictures, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
