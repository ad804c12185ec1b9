// Tables on the test canvas: a 2,000-row table of 8 text cells per row, and one row of 1,000 cells spanning two
// columns each. Per table: load (parse, styles, layout) and the full layout pass, reported per cell, and the
// relayout that element resizing runs (rectangles, columns and rows again; no style pass, no box step).
// Goal: the relayout of the 2,000-row table under 30 ms. BM_TableEditRelayout: the same after one edit (a column
// resized by the user, or one cell's text).
// One frame of a long table (BM_TablePaintFrame): the grid of 1,000 and 10,000 rows painted through the document's
// Draw in a 1000 x 700 view scrolled to its middle, on a test canvas that scrolls its matrix as the real canvases do
// (log off). Only the rows in view are walked, so the frame should cost the same for both lengths (goal: under
// 0.5 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_counters.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "elements/tables/table_columns.h"
#include "elements/tables/table_elements.h"
#include "platform/rtl/strings.h"

namespace ht {

// The test canvas with the document's scroll offset in its current matrix, as the real canvases keep it, so that the
// paint walk culls what is scrolled away.
class TScrollingBenchCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TScrollingBenchCanvas, THtTestCanvas, THtTestCanvasMeta, THtTestCanvasMetaImpl)

 public:
  TScrollingBenchCanvas() = default;
  void BeginScene(const THtCanvasScene& AScene) override {
    THtTestCanvas::BeginScene(AScene);
    TranslateTransform(static_cast<Single>(Scene.ViewPort.Left) + Scene.OffsetX,
                       static_cast<Single>(Scene.ViewPort.Top) + Scene.OffsetY);
  }
};
HT_DEFINE_CLASS(TScrollingBenchCanvas)

}  // namespace ht

namespace {

// The layers start once for the whole run and stay up until the process ends.
struct TLayerUse {
  TLayerUse() {
    static const bool started = (ht::ElementsStartup(), true);
    (void)started;
  }
};

ht::TObject* Host() {
  static ht::TObject host;
  return &host;
}

// Rows x 8 text cells of a few words each.
ht::String GridHtml(int Rows) {
  ht::String html = u"<html><body><table border=\"1\">";
  for (int r = 0; r < Rows; ++r) {
    html += u"<tr>";
    for (int c = 0; c < 8; ++c)
      html += u"<td>Row " + ht::IntToStr(r) + u" cell " + ht::IntToStr(c) + (c % 3 == 0 ? u" with more words" : u"") +
              u"</td>";
    html += u"</tr>";
  }
  return html + u"</table></body></html>";
}

// One row of Cells cells, each spanning two columns.
ht::String SpanRowHtml(int Cells) {
  ht::String html = u"<html><body><table><tr>";
  for (int c = 0; c < Cells; ++c) html += u"<td colspan=\"2\">c" + ht::IntToStr(c) + u"</td>";
  return html + u"</tr></table></body></html>";
}

enum TTableKind { tkGrid, tkSpanRow };

ht::String TableHtml(TTableKind Kind, int& Cells) {
  if (Kind == tkGrid) {
    Cells = 2000 * 8;
    return GridHtml(2000);
  }
  Cells = 1000;
  return SpanRowHtml(1000);
}

std::unique_ptr<ht::THtDocument> Loaded(const ht::String& Html,
                                        ht::THtCanvasClass Canvas = ht::THtTestCanvas::ClassRef()) {
  auto doc = ht::Construct<ht::THtDocument>(Canvas);
  doc->Control = Host();
  doc->Parse(Html);
  doc->RecalcIndexes();
  doc->RecalcStyles();
  doc->CalcSize(1000, 700);
  return doc;
}

void BM_TableLoad(benchmark::State& State) {
  TLayerUse layers;
  int cells = 0;
  const ht::String html = TableHtml(static_cast<TTableKind>(State.range(0)), cells);
  for (auto _ : State) {
    auto doc = Loaded(html);
    benchmark::DoNotOptimize(doc->DocumentHeight);
  }
  State.counters["cells"] = cells;
  State.counters["us_per_cell"] = htbench::TimePerItem(State, cells, 1e6);
}
BENCHMARK(BM_TableLoad)->Arg(tkGrid)->Arg(tkSpanRow)->Unit(benchmark::kMillisecond);

void BM_TableFullLayout(benchmark::State& State) {
  TLayerUse layers;
  int cells = 0;
  auto doc = Loaded(TableHtml(static_cast<TTableKind>(State.range(0)), cells));
  // Another width each time: no box is kept from the pass before.
  int width = 1000;
  for (auto _ : State) {
    width = width == 1000 ? 1001 : 1000;
    doc->CalcSize(width, 700);
    benchmark::DoNotOptimize(doc->DocumentHeight);
  }
  State.counters["cells"] = cells;
  State.counters["us_per_cell"] = htbench::TimePerItem(State, cells, 1e6);
}
BENCHMARK(BM_TableFullLayout)->Arg(tkGrid)->Arg(tkSpanRow)->Unit(benchmark::kMillisecond);

void BM_TableRelayout(benchmark::State& State) {
  TLayerUse layers;
  int cells = 0;
  auto doc = Loaded(TableHtml(static_cast<TTableKind>(State.range(0)), cells));
  for (auto _ : State) {
    doc->RecalcLayout();
    benchmark::DoNotOptimize(doc->DocumentHeight);
  }
  State.counters["cells"] = cells;
  State.counters["us_per_cell"] = htbench::TimePerItem(State, cells, 1e6);
}
BENCHMARK(BM_TableRelayout)->Arg(tkGrid)->Arg(tkSpanRow)->Unit(benchmark::kMillisecond);

// The relayout after one edit of the 2,000-row table. Arg 0: the user resizes the first column (the relayout alone
// follows; the cells of the other columns keep their layout when their width stays). Arg 1: one cell's text changes
// (the style pass, the box step and the layout follow).
void BM_TableEditRelayout(benchmark::State& State) {
  TLayerUse layers;
  int cells = 0;
  auto doc = Loaded(TableHtml(tkGrid, cells));
  doc->RecalcLayout();
  ht::TElement* table = nullptr;
  for (ht::TElement* e = doc.get(); e && !table; e = e->NextElement())
    if (ht::Is<ht::TTableElement>(e)) table = e;
  auto* t = static_cast<ht::TTableElement*>(table);
  ht::TElement* cell = nullptr;
  for (ht::TElement* e = t; e && !cell; e = e->NextElement())
    if (ht::Is<ht::TTableCell>(e) && static_cast<ht::TTableCell*>(e)->Row() == 1000) cell = e;
  int n = 0;
  for (auto _ : State) {
    ++n;
    if (State.range(0) == 0) {
      t->Columns->SetColumnWidth(0, n % 2 ? 150 : 160);
      doc->RecalcLayout();
    } else {
      cell->SetInnerHTML(n % 2 ? u"edited text" : u"edited text again");
      doc->RecalcStyles();
      doc->Recalc();
    }
    benchmark::DoNotOptimize(doc->DocumentHeight);
  }
  State.counters["cells"] = cells;
}
BENCHMARK(BM_TableEditRelayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TablePaintFrame(benchmark::State& State) {
  TLayerUse layers;
  const int rows = static_cast<int>(State.range(0));
  auto doc = Loaded(GridHtml(rows), ht::TScrollingBenchCanvas::ClassRef());
  const ht::Single middle = (doc->OuterRect.Bottom - doc->OuterRect.Top) / 2;
  const ht::TRect view{0, 0, 1000, 700};
  ht::TestCanvasLog()->Enabled = false;
  for (auto _ : State) {
    doc->Draw(Host(), view, view, 0, -middle, 0);
    benchmark::DoNotOptimize(doc->PaintCount);
  }
  ht::TestCanvasLog()->Enabled = true;
  State.counters["rows"] = rows;
}
BENCHMARK(BM_TablePaintFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
