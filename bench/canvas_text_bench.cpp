// Text on the canvas: splitting 1 MB of mixed text into runs (MB/s of its UTF-8 size), and the two cache hits that
// every measured word goes through, a font looked up in its collection and a width found in a font's cache (ns
// each, with the allocations per lookup, which must be 0).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas/canvas_startup.h"
#include "canvas/testing/test_canvas.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

struct TRandom {
  uint32_t State = 2024;
  uint32_t Next(uint32_t Range) {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) % Range;
  }
};

// About 1 MB (UTF-8) of chat-like text: Latin words with punctuation, numbers, URLs, Chinese, Arabic, emoji, blanks
// and line breaks in the proportions a conversation has.
const std::string& MixedTextUtf8() {
  static const std::string text = [] {
    const char* words[] = {"hello", "the",  "message", "don't", "well-known", "photo", "okay", "tomorrow",
                           "we",    "shall", "see",     "it",    "Über",       "café",  "naïve", "x"};
    const char* pieces[] = {", ", ". ", "! ", "? ", " ", " ", " ", " ", "\n", "  ", "\t", " (", ") ", ": "};
    const char* other[] = {"1,000.50", "3-4", "https://example.com/a/b?c=1", "中文的句子。", "你好，世界！",
                           "مرحبا بالعالم", "😀😀", "#tag", "50%", "12:30"};
    TRandom R;
    std::string s;
    while (s.size() < 1000000) {
      if (R.Next(8) == 0)
        s += other[R.Next(sizeof other / sizeof *other)];
      else
        s += words[R.Next(sizeof words / sizeof *words)];
      s += pieces[R.Next(sizeof pieces / sizeof *pieces)];
    }
    return s;
  }();
  return text;
}

void BM_SplitString(benchmark::State& state) {
  CanvasStartup();
  const String text = Utf8ToUtf16(MixedTextUtf8());
  const THtCanvasClass cls = THtTestCanvas::ClassRef();
  int64_t runs = 0;
  for (auto _ : state) {
    THtTextRuns list;
    cls->SplitString(text, list, THtTextRun::ClassRef());
    runs += list.Count();
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(MixedTextUtf8().size()));
  state.counters["runs/s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
  CanvasShutdown();
}
BENCHMARK(BM_SplitString)->Unit(benchmark::kMillisecond);

void BM_GetFontHit(benchmark::State& state) {
  CanvasStartup();
  auto fonts = THtTestCanvas::ClassRef()->CreateFontCollection();
  const char16_t* families[] = {u"Arial", u"Times New Roman", u"Segoe UI", u"Courier New"};
  for (const char16_t* f : families)
    for (int size = 8; size < 40; ++size) fonts->GetFont(f, static_cast<Single>(size) + 0.5f, {hfsBold});
  fonts->GetFont(u"Segoe UI", 13.3333f, {hfsBold, hfsUnderline});  // grows the key buffer once
  const uint64_t before = htbench::AllocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(fonts->GetFont(u"Segoe UI", 13.3333f, {hfsBold, hfsUnderline}));
  }
  state.counters["allocs/lookup"] =
      static_cast<double>(htbench::AllocationCount() - before) / static_cast<double>(state.iterations());
  CanvasShutdown();
}
BENCHMARK(BM_GetFontHit);

void BM_GetWidthHit(benchmark::State& state) {
  CanvasStartup();
  auto fonts = THtTestCanvas::ClassRef()->CreateFontCollection();
  THtFont* font = fonts->GetFont(u"Arial", 16, {});
  const String text = Utf8ToUtf16(MixedTextUtf8().substr(0, 20000));
  THtTextRuns runs;
  THtTestCanvas::ClassRef()->SplitString(text, runs, THtTextRun::ClassRef());
  for (Integer i = 0; i < runs.Count(); ++i) font->AddWidth(text, runs.GetRun(i)->Start, runs.GetRun(i)->Count, 1);
  Integer next = 0;
  const uint64_t before = htbench::AllocationCount();
  for (auto _ : state) {
    const THtTextRun* r = runs.GetRun(next);
    next = next + 1 == runs.Count() ? 0 : next + 1;
    Single w;
    benchmark::DoNotOptimize(font->GetWidth(text, r->Start, r->Count, w));
  }
  state.counters["allocs/lookup"] =
      static_cast<double>(htbench::AllocationCount() - before) / static_cast<double>(state.iterations());
  state.counters["words"] = static_cast<double>(font->Widths().Count());
  CanvasShutdown();
}
BENCHMARK(BM_GetWidthHit);

}  // namespace
}  // namespace ht

BENCHMARK_MAIN();
