// A GDI+ canvas drawing on a back buffer of its own, and pixel helpers for the canvas tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "backends/gp_objects.h"

namespace ht::testing_gp {

// Straight (not premultiplied) channels of a pixel.
struct TRGBA8 {
  int R = 0, G = 0, B = 0, A = 0;
};

inline TRGBA8 Straight(uint32_t Pixel) {
  const gfx::TGfxColor c = gfx::UnpremultiplyPixel(Pixel);
  return {int(gfx::ColorRed(c)), int(gfx::ColorGreen(c)), int(gfx::ColorBlue(c)), int(gfx::ColorAlpha(c))};
}

class TGPCanvasTest : public ::testing::Test {
 protected:
  static constexpr Integer W = 100, H = 100;

  // A scene over the whole back buffer, which is the target and the scene's bitmap.
  void Begin(Integer AWidth = W, Integer AHeight = H) {
    if (Canvas->Graphics()) Canvas->EndScene();
    Buffer = Construct<THtBitmapGP>(AWidth, AHeight, true);
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, AWidth, AHeight}, Buffer.get());
    scene.Bitmap = Buffer.get();
    Canvas->BeginScene(scene);
  }
  void BeginScene(const THtCanvasScene& Scene) { Canvas->BeginScene(Scene); }

  uint32_t Pixel(Integer x, Integer y) const { return Buffer->Surface().Pixel(x, y); }
  // How many pixels are not fully transparent.
  Integer Painted() const {
    Integer n = 0;
    const gfx::TGfxSurface& s = Buffer->Surface();
    for (Integer y = 0; y < s.Height(); ++y)
      for (Integer x = 0; x < s.Width(); ++x) n += s.Pixel(x, y) != 0;
    return n;
  }

  std::unique_ptr<THtBrush> Solid(Cardinal Color) { return THtBrushGP::ClassRef()->Create(Color); }
  std::unique_ptr<THtPen> PenOf(Cardinal Color, Single Width) { return THtPenGP::ClassRef()->Create(Color, Width); }
  std::unique_ptr<THtPath> NewPath() { return THtPathGP::ClassRef()->Create(false); }

  void TearDown() override {
    if (Canvas->Graphics()) Canvas->EndScene();
  }

  std::unique_ptr<THtCanvasGP> Canvas = Construct<THtCanvasGP>();
  std::unique_ptr<THtBitmapGP> Buffer;
};

}  // namespace ht::testing_gp
