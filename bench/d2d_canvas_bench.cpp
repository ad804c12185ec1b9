// The Direct2D canvas next to the GDI+ canvas, drawing the same chat view into an 800 x 600 picture in the same run:
// eight balloons, each a box shadow, a rounded fill and three rules (the text joins with the text layer), in
// milliseconds per frame; the ratio of the two is the figure that counts. And one box shadow of 100 x 100 against
// one of 600 x 400: the large form assembles any size from cached pieces, so the two should cost about the same.
#include <benchmark/benchmark.h>

#include <memory>

#include "backends/backends_startup.h"
#include "backends/d2d_canvas.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"

namespace {

template <class TCanvas>
struct TView {
  std::unique_ptr<ht::THtBitmapGP> Buffer = ht::Construct<ht::THtBitmapGP>(800, 600, true);
  std::unique_ptr<TCanvas> Canvas = ht::Construct<TCanvas>();
  void Begin() {
    ht::THtCanvasScene scene;
    scene.Init(ht::TRect{0, 0, 800, 600}, Buffer.get());
    scene.Bitmap = Buffer.get();
    Canvas->BeginScene(scene);
  }
};

template <class TCanvas>
void RepaintView(benchmark::State& state) {
  TView<TCanvas> view;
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
      for (int l = 0; l < 3; ++l) {
        const float y = top + 18 + 18.0f * l;
        view.Canvas->DrawLine(view.Canvas->GetPen(0xFF202020, 1), left + 12, y, left + 400, y);
      }
    }
    view.Canvas->EndScene();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RepaintViewGP(benchmark::State& state) { RepaintView<ht::THtCanvasGP>(state); }
void BM_RepaintViewD2D(benchmark::State& state) { RepaintView<ht::THtCanvasDX>(state); }
BENCHMARK(BM_RepaintViewGP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintViewD2D)->Unit(benchmark::kMillisecond);

// One shadow per frame, width x height from the arguments, the third telling whether the box has a background (no
// mask of the box then); the cache lives for one binding only, so each frame binds anew and pays for its pieces, as
// a repaint does.
void BM_BoxShadowD2D(benchmark::State& state) {
  TView<ht::THtCanvasDX> view;
  const float w = float(state.range(0)), h = float(state.range(1));
  ht::THtShadowProps shadow;
  ht::MakeShadowProps(shadow, ht::TRectF{50, 50, 50 + w, 50 + h}, 8, true, 2, 3, 6, 0xFF000000, 90, false);
  shadow.HasBackground = state.range(2) != 0;
  for (auto _ : state) {
    view.Begin();
    view.Canvas->DrawShadow(nullptr, shadow);
    view.Canvas->EndScene();
  }
}
BENCHMARK(BM_BoxShadowD2D)
    ->Args({100, 100, 0})
    ->Args({600, 400, 0})
    ->Args({100, 100, 1})
    ->Args({600, 400, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

#include "backends_bench_main.h"
