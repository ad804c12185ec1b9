// Scripts of canvas calls drawn by the Direct2D canvas, once in DC mode into a small bitmap and once in window mode
// through a presenter: whatever the values (NaN, huge or negative sizes, singular matrices, unbalanced states,
// scrolls, lost targets), drawing never crashes, hangs or leaves the canvas unable to draw; a line that cannot be
// read or a call the canvas refuses ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backends/backends_startup.h"
#include "backends/d2d_canvas.h"
#include "backends/gp_bitmap.h"
#include "canvas/testing/canvas_notation.h"
#include "canvas_script_limits.h"
#include "platform/gfx/render_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace {

// DC mode: every scene draws into the same 64 x 64 bitmap. Window mode: every scene names window 1 with a 64 x 64
// viewport, keeping its scroll, update rectangles and editor mode.
class TFuzzCanvas : public ht::THtCanvasDX {
 public:
  explicit TFuzzCanvas(bool AWindow) : FWindow(AWindow) {}
  void BeginScene(const ht::THtCanvasScene& AScene) override {
    ht::THtCanvasScene scene = AScene;
    scene.Canvas = &Target;
    scene.Bitmap = nullptr;
    scene.Window = FWindow ? 1 : 0;
    if (FWindow) scene.ViewPort = ht::TRect{0, 0, 64, 64};
    ht::THtCanvasDX::BeginScene(scene);
  }
  ht::THtBitmapGP Target{64, 64, true};

 private:
  bool FWindow;
};

void RunOnce(const std::string& bytes, bool window) {
  auto canvas = ht::Construct<TFuzzCanvas>(window);
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, 64, 64}, nullptr);
  // The fifth EndDraw of the run asks for a new target.
  ht::gfx::TGfxRenderTarget::SetRecreateTargetHook(5);
  canvas->BeginScene(scene);
  {
    ht::THtCanvasScript script(*canvas);
    try {
      script.Run(ht::Utf8ToUtf16(bytes));
    } catch (const ht::Exception&) {
      // Refused lines and refused calls end the run.
    }
  }
  ht::gfx::TGfxRenderTarget::SetRecreateTargetHook(0);
  // The canvas still draws: a fresh scene fills the picture.
  canvas->BeginScene(scene);
  canvas->SetClip(ht::TRectF{0, 0, 64, 64});
  canvas->FillRectangle(canvas->GetBrush(0xFF123456), 0, 0, 64, 64);
  canvas->EndScene();
  const uint32_t pixel =
      window ? canvas->Presenter()->WindowPicture().Pixel(32, 32) : canvas->Target.Surface().Pixel(32, 32);
  if (pixel != 0xFF123456u) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
    ht::BackendsStartup();
    return true;
  }();
  (void)started;
  if (size > 8192) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!SmallBitmaps(bytes)) return 0;
  RunOnce(bytes, false);
  RunOnce(bytes, true);
  return 0;
}
