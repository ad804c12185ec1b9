// The layout pass on a generated chat (test canvas): the whole pass over N balloons, reported per element, and the
// relayout after one balloon is appended (styles and layout again, which keep the unchanged balloons). Goals: the append under 5 ms at 10,000
// balloons; the full pass per element as fast as the best small engines manage.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_counters.h"
#include "chat_layout_input.h"
#include "elements/elements_startup.h"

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

}  // namespace

BENCHMARK_MAIN();
