// Drawing with the GDI+ canvas into an 800 x 600 back buffer, the size of a chat view: a whole view of balloons
// (a shadow, a rounded fill and three lines of text each, about what a conversation shows at once), in milliseconds
// per frame; and words of text drawn per second. The document's own paint pass comes on top of this.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"

namespace {

struct TView {
  std::unique_ptr<ht::THtBitmapGP> Buffer = ht::Construct<ht::THtBitmapGP>(800, 600, true);
  std::unique_ptr<ht::THtCanvasGP> Canvas = ht::Construct<ht::THtCanvasGP>();
  void Begin() {
    ht::THtCanvasScene scene;
    scene.Init(ht::TRect{0, 0, 800, 600}, Buffer.get());
    scene.Bitmap = Buffer.get();
    Canvas->BeginScene(scene);
  }
};

const std::u16string kLines[] = {u"Are we still meeting at the station tomorrow morning?",
                                 u"Yes, the train leaves at 8:15, so let's say ten past eight",
                                 u"Great, I'll bring the tickets and some coffee for both of us"};

void BM_RepaintView(benchmark::State& state) {
  TView view;
  ht::THtFont* font = view.Canvas->FontCollection()->GetFont(u"Segoe UI", 14, {});
  ht::THtTextStyle style;
  style.Color = 0xFF202020;
  ht::THtShadowProps shadow;
  for (auto _ : state) {
    view.Begin();
    view.Canvas->Clear(0xFFF0F0F0);
    for (int b = 0; b < 8; ++b) {
      const float left = b % 2 ? 300.0f : 20.0f, top = 10.0f + 73.0f * b;
      const ht::TRectF box{left, top, left + 480, top + 64};
      ht::MakeShadowProps(shadow, box, 10, true, 0, 2, 4, 0xFF000000, 60, false);
      view.Canvas->DrawShadow(nullptr, shadow);
      view.Canvas->FillRoundRect(view.Canvas->GetBrush(b % 2 ? 0xFFDCF8C6 : 0xFFFFFFFF), box, 10, 10);
      for (int l = 0; l < 3; ++l)
        view.Canvas->DrawString(kLines[l], ht::TRectF{left + 12, top + 6 + 18.0f * l, left + 470, top + 24 + 18.0f * l},
                                font, style, 1, -1);
    }
    view.Canvas->EndScene();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMillisecond);

void BM_DrawStringWords(benchmark::State& state) {
  TView view;
  ht::THtFont* font = view.Canvas->FontCollection()->GetFont(u"Arial", 16, {});
  ht::THtTextStyle style;
  style.Color = 0xFF000000;
  const std::u16string words[] = {u"the", u"station", u"tomorrow", u"coffee", u"tickets", u"morning", u"both", u"us"};
  view.Begin();
  int64_t n = 0;
  for (auto _ : state)
    for (int i = 0; i < 100; ++i, ++n) {
      const float x = float((i % 10) * 78), y = float((i / 10) * 58);
      view.Canvas->DrawString(words[i % 8], ht::TRectF{x, y, x + 78, y + 20}, font, style, 1, -1);
    }
  view.Canvas->EndScene();
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_DrawStringWords)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "backends_bench_main.h"
