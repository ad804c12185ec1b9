// The select element on the test canvas: the style pass and layout of a document holding one select of many
// options (every style pass measures each option's name), and one list item document measured, as a list box does
// for each of its items.
#include <benchmark/benchmark.h>

#include <memory>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/forms/select_element_items.h"

namespace ht {
namespace {

void BM_SelectStyleAndLayout(benchmark::State& state) {
  String html = u"<p>Choose: <select>";
  for (int64_t i = 0; i < state.range(0); ++i) html += u"<option value=v>An option of average length</option>";
  html += u"</select></p>";
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(html);
  doc->RecalcIndexes();
  for (auto _ : state) {
    doc->RecalcStyles();
    doc->CalcSize(800, 600);
  }
  state.counters["options"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SelectStyleAndLayout)->Arg(10)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_MeasureListItem(benchmark::State& state) {
  const THtCanvasClass saved = HtDefaultCanvasClass;
  HtDefaultCanvasClass = THtTestCanvas::ClassRef();
  Integer h = 0;
  for (auto _ : state) {
    MeasureListItem(u"An option with <b>bold</b> text", u"Arial", 16, TRect{0, 0, 200, 16}, 1, h);
    benchmark::DoNotOptimize(h);
  }
  HtDefaultCanvasClass = saved;
}
BENCHMARK(BM_MeasureListItem)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ht

#include "document_bench_main.h"
