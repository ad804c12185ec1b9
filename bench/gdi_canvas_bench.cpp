// The shapes of a page of balloons drawn into an 800 x 600 back buffer by the GDI canvas, with GDI+ for curves and
// blends and without it (as print replays draw), beside the GDI+ canvas on the same calls: frames, rounded fills,
// borders, separators, a gradient and a clip path per balloon, in milliseconds per page.
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>

#include "backends/gdi_canvas.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"

namespace {

template <class TCanvasClass>
void DrawPage(benchmark::State& state, bool AllowGDIP) {
  auto buffer = ht::Construct<ht::THtBitmapGP>(800, 600, true);
  auto canvas = ht::Construct<TCanvasClass>();
  if constexpr (std::is_same_v<TCanvasClass, ht::THtCanvasGDI>) canvas->SetAllowGDIP(AllowGDIP);
  const ht::THtCanvasClass cls = TCanvasClass::ClassRef();
  auto gradient = cls->BrushClass()->CreateGradient(ht::TRectF{0, 0, 480, 64}, 0, 0, 180, ht::TRectF{0, 0, 480, 64});
  gradient->SetGradientColors({0, 1}, {0xFFFFFFFF, 0xFFDCF8C6});
  auto border = cls->PenClass()->Create(0xFF8090A0, 1);
  auto thick = cls->PenClass()->Create(0x80406080, 3);
  for (auto _ : state) {
    ht::THtCanvasScene scene;
    scene.Init(ht::TRect{0, 0, 800, 600}, buffer.get());
    scene.Bitmap = buffer.get();
    canvas->BeginScene(scene);
    canvas->FillRectangle(canvas->GetBrush(0xFFF0F0F0), 0, 0, 800, 600);
    for (int b = 0; b < 8; ++b) {
      const float left = b % 2 ? 300.0f : 20.0f, top = 10.0f + 73.0f * b;
      canvas->SaveState();
      auto clip = cls->PathClass()->Create(true);
      clip->AddRoundRect(left, top, 480, 64, 10, 10);
      canvas->IntersectClip(clip.get());
      canvas->FillRectangle(gradient.get(), left, top, 480, 64);
      canvas->FillRectangle(canvas->GetBrush(0x30000000), left, top + 60, 480, 4);
      canvas->RestoreState();
      canvas->RoundRect(border.get(), ht::TRectF{left, top, left + 480, top + 64}, 10, 10);
      canvas->DrawRectangle(thick.get(), left + 8, top + 8, 40, 40);
      canvas->FillEllipse(canvas->GetBrush(0xFF3070C0), left + 12, top + 12, 32, 32);
      for (int l = 0; l < 3; ++l) {
        const float y = top + 18 + 16.0f * l;
        canvas->DrawLine(border.get(), left + 60, y, left + 460, y);
      }
    }
    canvas->EndScene();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PageGP(benchmark::State& state) { DrawPage<ht::THtCanvasGP>(state, true); }
void BM_PageGDIWithGDIP(benchmark::State& state) { DrawPage<ht::THtCanvasGDI>(state, true); }
void BM_PageGDIPlain(benchmark::State& state) { DrawPage<ht::THtCanvasGDI>(state, false); }
BENCHMARK(BM_PageGP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageGDIWithGDIP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageGDIPlain)->Unit(benchmark::kMillisecond);

}  // namespace

#include "backends_bench_main.h"
