// Scripts of canvas calls drawn by the GDI+ canvas, then by the GDI canvas with and without GDI+, into a small back
// buffer: whatever the values (NaN, huge or negative sizes, singular matrices, unbalanced states, fonts of any
// height), drawing never crashes, hangs or leaves the canvas unable to draw; a line that cannot be read or a call
// the canvas refuses ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "backends/backends_startup.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "canvas/testing/canvas_notation.h"
#include "canvas_script_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace {

// Every scene of the script draws into the same 64 x 64 back buffer, whatever target it names.
template <class TCanvasClass>
class TFuzzCanvas : public TCanvasClass {
 public:
  void BeginScene(const ht::THtCanvasScene& AScene) override {
    ht::THtCanvasScene scene = AScene;
    scene.Canvas = &Target;
    scene.Bitmap = &Target;
    TCanvasClass::BeginScene(scene);
  }
  ht::THtBitmapGP Target{64, 64, true};
};

template <class TCanvasClass>
void Replay(const std::string& bytes, bool AllowGDIP) {
  auto canvas = ht::Construct<TFuzzCanvas<TCanvasClass>>();
  if constexpr (std::is_same_v<TCanvasClass, ht::THtCanvasGDI>) canvas->SetAllowGDIP(AllowGDIP);
  auto fonts = TCanvasClass::ClassRef()->CreateFontCollection();
  canvas->SetFontCollection(fonts.get());
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, 64, 64}, nullptr);
  canvas->BeginScene(scene);
  ht::THtCanvasScript script(*canvas);
  try {
    script.Run(ht::Utf8ToUtf16(bytes));
  } catch (const ht::Exception&) {
    // Refused lines and refused calls end the run.
  }
  // The canvas still draws: a fresh scene fills the buffer.
  canvas->BeginScene(scene);
  canvas->SetClip(ht::TRectF{0, 0, 64, 64});
  canvas->FillRectangle(canvas->GetBrush(0xFF123456), 0, 0, 64, 64);
  if (canvas->Target.Surface().Pixel(32, 32) != 0xFF123456u) std::abort();
  canvas->EndScene();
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
  Replay<ht::THtCanvasGP>(bytes, true);
  Replay<ht::THtCanvasGDI>(bytes, true);
  Replay<ht::THtCanvasGDI>(bytes, false);
  return 0;
}
