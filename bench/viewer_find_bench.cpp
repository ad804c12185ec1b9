// Finding and replacing through the selection on a laid-out chat-sized document (test canvas): every hit found one
// after the other, and replace all, at n and 4n paragraphs with one hit each. Both grow linearly: replace all
// lays the document out once, not after every replacement.
#include <benchmark/benchmark.h>

#include <memory>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document_bench_main.h"
#include "viewer/viewer_panel_find.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> Chat(Integer Paragraphs) {
  String html;
  for (Integer i = 0; i < Paragraphs; ++i)
    html += u"<p class=balloon>a message about the cat and some more words to wrap over a line or two</p>";
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(html);
  doc->RecalcIndexes();
  doc->CalcSize(600, 800);
  return doc;
}

void BM_FindEveryHit(benchmark::State& State) {
  auto doc = Chat(static_cast<Integer>(State.range(0)));
  const THtFindOptions options{true, false, true};
  for (auto _ : State) {
    doc->Selection->Clear();
    Integer hits = 0;
    while (FindNextInDocument(*doc, u"cat", options)) ++hits;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_FindEveryHit)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto doc = Chat(static_cast<Integer>(State.range(0)));
    State.ResumeTiming();
    benchmark::DoNotOptimize(ReplaceAllInDocument(*doc, u"cat", u"dog", THtFindOptions{}));
    State.PauseTiming();
    doc.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_ReplaceAll)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
