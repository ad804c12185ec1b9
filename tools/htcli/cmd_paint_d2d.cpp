// "htcli paint SCRIPT OUT.png --canvas d2d": a canvas script drawn by the Direct2D canvas. Without --present every
// scene draws in DC mode into one white picture. With --present the implicit scene and every scene that names a
// Window draw through a headless presenter of the picture's size (window handle 1 for the implicit scene), and the
// PNG is what the window shows at the end. Printed on standard output, one line each:
//   bind                                   before a scene that binds the render target (again)
//   present full                           after an EndScene that presented the whole frame
//   present scroll DX,DY rect L,T,R,B dirty L,T,R,B[;...]   after one that presented a scroll ("dirty -": none)
// --lose-target K makes the K-th EndDraw of the run answer "recreate target".
#include <cstdio>
#include <memory>
#include <string>

#include "backends/d2d_canvas.h"
#include "backends/gp_bitmap.h"
#include "canvas/testing/canvas_notation.h"
#include "htcli.h"
#include "platform/gfx/presenter.h"
#include "platform/gfx/render_target.h"

namespace htcli {
namespace {

std::string RectText(const ht::gfx::TGfxRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

void PrintPresent(const ht::gfx::TGfxPresentParameters* p) {
  if (!p) {
    std::printf("present full\n");
    return;
  }
  std::string dirty;
  for (const auto& r : p->DirtyRects) dirty += (dirty.empty() ? "" : ";") + RectText(r);
  std::printf("present scroll %d,%d rect %s dirty %s\n", p->ScrollX, p->ScrollY,
              p->ScrollRect ? RectText(*p->ScrollRect).c_str() : "-", dirty.empty() ? "-" : dirty.c_str());
}

struct TPaintBufferDX {
  TPaintBufferDX(int W, int H) : Buffer(W, H, true) {}
  ht::THtBitmapGP Buffer;
};

// The Direct2D canvas over one picture: DC-mode scenes draw into Buffer; in present mode window scenes go through
// the canvas's presenter.
class TPaintCanvasDX : private TPaintBufferDX, public ht::THtCanvasDX {
 public:
  TPaintCanvasDX(int W, int H, bool APresent) : TPaintBufferDX(W, H), FPresent(APresent), FWidth(W), FHeight(H) {}
  using TPaintBufferDX::Buffer;

  void BeginScene(const ht::THtCanvasScene& AScene) override {
    ht::THtCanvasScene scene = AScene;
    scene.Canvas = &Buffer;
    scene.Bitmap = nullptr;
    if (FPresent && scene.Window != 0) {
      scene.ViewPort = ht::TRect{0, 0, FWidth, FHeight};
      if (scene.ClipRect.Right <= scene.ClipRect.Left) scene.ClipRect = scene.ViewPort;
    } else {
      scene.Window = 0;
    }
    if (InScene()) EndScene();  // the scene still open ends (and presents) first
    const ht::Int64 before = ContextVersion();
    const bool willBind = !(scene.Window != 0 && Presenter() && Context() && Presenter()->Window() == scene.Window);
    if (willBind && FPresent && scene.Window != 0) std::printf("bind\n");
    ht::THtCanvasDX::BeginScene(scene);
    if (ContextVersion() != before && Presenter() && scene.Window != 0) {
      Presenter()->OnPresent = PrintPresent;
      // A new window picture starts white, as the DC picture does.
      if (Presenter()->PresentCount() == 0)
        Presenter()->BackBuffer().Fill(Presenter()->BackBuffer().Bounds(), 0xFFFFFFFF);
    }
  }

  bool InScene() const { return Context() && Context()->Drawing(); }

 private:
  bool FPresent;
  int FWidth, FHeight;
};

}  // namespace

int PaintD2DCommand(const std::string& file, const std::string& out, int width, int height, bool present,
                    int loseTarget) {
  const ht::String text = FromUtf8(ReadInput(file));
  BackendsUse backends;
  if (!ht::THtCanvasDX::IsDirectXSupported()) throw std::runtime_error("the Direct2D canvas is not available");
  ht::gfx::TGfxRenderTarget::SetRecreateTargetHook(loseTarget);
  auto canvas = ht::Construct<TPaintCanvasDX>(width, height, present);
  canvas->Buffer.FillRect(ht::TRect{0, 0, width, height}, 0xFFFFFFFF);
  ht::THtCanvasScene scene;
  scene.Init(ht::TRect{0, 0, width, height}, nullptr);
  if (present) scene.Window = 1;
  canvas->BeginScene(scene);
  {
    ht::THtCanvasScript script(*canvas);
    script.AllowFiles = true;
    script.Run(text);
  }
  if (canvas->InScene()) canvas->EndScene();
  ht::gfx::TGfxRenderTarget::SetRecreateTargetHook(0);
  std::fflush(stdout);
  if (present && canvas->Presenter())
    canvas->Presenter()->WindowPicture().SavePNG(out);
  else
    canvas->Buffer.Surface().SavePNG(out);
  return 0;
}

}  // namespace htcli
