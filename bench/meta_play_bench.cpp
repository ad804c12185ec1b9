// Recorded drawing: replaying a 100,000-record page the direct way onto a test canvas with its log off (records per
// second, and heap allocations per record, whose goal is 0), and writing and reading the page's stream form (MB/s).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"

#include <cstdlib>

#include "canvas/canvas_startup.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "platform/rtl/streams.h"

namespace ht {
namespace {

constexpr Integer kRecords = 100000;

// A page the way element painting records one: states, clips, matrices, fills, outlines, lines, paths and text.
std::unique_ptr<THtMetaCanvas> RecordedPage() {
  RegisterTestCanvas();
  std::unique_ptr<THtCanvas> c = THtMetaCanvas::ClassRef()->CreateCanvas();
  auto M = std::unique_ptr<THtMetaCanvas>(static_cast<THtMetaCanvas*>(c.release()));
  M->SetFontCollection(THtTestCanvas::ClassRef()->SharedFontCollection());
  M->BeginPaging(210, 297, 96);
  THtFont* Font = M->FontCollection()->GetFont(u"Arial", 13, {});
  THtTextStyle Style;
  Style.Color = 0xFF202020;
  THtCustomPath Path;
  Path.Parse(u"M0 0L10 0L10 10L0 10Z");
  Integer n = 0;
  for (Integer i = 0; n < kRecords; ++i) {
    const auto y = static_cast<Single>(i % 1000);
    M->SaveState();
    M->IntersectClip(TRectF{0, y, 500, y + 20});
    M->TranslateTransform(1, 0);
    M->FillRectangle(M->GetBrush(0xFFEEEEEE), 0, y, 500, 20);
    M->DrawRectangle(M->GetPen(0xFF000000, 1), 0, y, 500, 20);
    M->DrawLine(M->GetPen(0xFF0000FF, 1), 0, y + 19, 500, y + 19);
    M->FillPath(M->GetBrush(0xFFFF0000), &Path);
    M->DrawString(u"Hello, recorded world", TRectF{2, y, 300, y + 18}, Font, Style, 1, -1);
    M->RestoreState();
    n += 9;
  }
  return M;
}

THtMetaList& PageList(THtMetaCanvas& M) { return *static_cast<THtPageMeta*>(M.GetPage(0))->Meta; }

void BM_PlayDirect(benchmark::State& State) {
  CanvasStartup();
  auto M = RecordedPage();
  THtMetaList& List = PageList(*M);
  auto Target = THtTestCanvas::ClassRef()->CreateCanvas();
  auto& Test = static_cast<THtTestCanvas&>(*Target);
  Test.SetLog(std::make_shared<THtCanvasLog>());
  Test.Log().Enabled = false;
  Target->Scene.Init(TRect{0, 0, 2000, 2000}, nullptr);
  List.Play(Target.get(), 0.5f);  // the canvas's shared pen and brush exist from here on
  long long Allocations = 0;
  for (auto _ : State) {
    const long long Before = static_cast<long long>(htbench::AllocationCount());
    List.Play(Target.get(), 0.5f);
    Allocations += static_cast<long long>(htbench::AllocationCount()) - Before;
  }
  State.SetItemsProcessed(State.iterations() * List.Count());
  State.counters["allocs_per_record"] =
      static_cast<double>(Allocations) / static_cast<double>(State.iterations() * List.Count());
}
BENCHMARK(BM_PlayDirect)->Unit(benchmark::kMillisecond);

void BM_StreamWrite(benchmark::State& State) {
  CanvasStartup();
  auto M = RecordedPage();
  THtMetaList& List = PageList(*M);
  const bool Fresh = State.range(0) != 0;
  Int64 Bytes = 0;
  TBytesStream Reused;
  for (auto _ : State) {
    // Fresh: a new stream each time (its growth is part of the figure); else one stream written over again.
    TBytesStream New;
    TBytesStream& S = Fresh ? New : Reused;
    S.SetPosition(0);
    List.SavetoStream(S);
    Bytes += S.Position();
    benchmark::DoNotOptimize(S.Bytes().data());
  }
  State.SetBytesProcessed(Bytes);
}
BENCHMARK(BM_StreamWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_StreamRead(benchmark::State& State) {
  CanvasStartup();
  auto M = RecordedPage();
  TBytesStream Written;
  PageList(*M).SavetoStream(Written);
  const std::vector<Byte> Bytes = Written.Bytes();
  const THtCanvasClass Cls = THtTestCanvas::ClassRef();
  for (auto _ : State) {
    TBytesStream S(Bytes);
    THtMetaList L(true);
    L.LoadfromStream(S, Cls, Cls->SharedFontCollection());
    benchmark::DoNotOptimize(L.Count());
  }
  State.SetBytesProcessed(State.iterations() * static_cast<Int64>(Bytes.size()));
}
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht

BENCHMARK_MAIN();
