// A GDI canvas drawing on a white back buffer of its own, with its device-context trace, and pixel helpers for the
// GDI canvas tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backends/gdi_canvas.h"
#include "backends/gdi_objects.h"
#include "backends/gp_bitmap.h"
#include "gp_canvas_fixture.h"
#include "platform/gfx/surface.h"

namespace ht::testing_gdi {

using testing_gp::Straight;
using TRows = std::vector<std::string>;

constexpr Cardinal kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

class TGDICanvasTest : public ::testing::Test {
 protected:
  // A scene over a white back buffer, which is the target and the scene's bitmap.
  void Begin(Integer W = 30, Integer H = 30, Boolean AllowGDIP = true) {
    if (Canvas->DC()) Canvas->EndScene();
    Buffer = Construct<THtBitmapGP>(W, H, true);
    Buffer->FillRect(TRect{0, 0, W, H}, kWhite);
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, W, H}, Buffer.get());
    scene.Bitmap = Buffer.get();
    Canvas->SetAllowGDIP(AllowGDIP);
    Canvas->SetTrace(&Trace);
    Canvas->BeginScene(scene);
  }
  void TearDown() override {
    if (Canvas->DC()) Canvas->EndScene();
  }

  uint32_t Pixel(Integer x, Integer y) const { return Buffer->Surface().Pixel(x, y); }
  // Rows of the picture from (x0, y0): '#' for the colour C, '.' for white, '+' for anything else.
  TRows Rows(Integer x0, Integer y0, Integer w, Integer h, Cardinal C) const {
    TRows rows;
    for (Integer y = y0; y < y0 + h; ++y) {
      std::string row;
      for (Integer x = x0; x < x0 + w; ++x) {
        const uint32_t p = gfx::UnpremultiplyPixel(Pixel(x, y));
        row += p == C ? '#' : p == kWhite ? '.' : '+';
      }
      rows.push_back(row);
    }
    return rows;
  }
  Boolean Traced(const std::string& Line) const {
    return std::find(Trace.begin(), Trace.end(), Line) != Trace.end();
  }

  std::unique_ptr<THtBrush> Solid(Cardinal C) { return THtBrush::ClassRef()->Create(C); }
  std::unique_ptr<THtPen> Pen(Cardinal C, Single W) { return THtPenGDI::ClassRef()->Create(C, W); }
  std::unique_ptr<THtBrush> Gradient(Single Angle, Cardinal From, Cardinal To) {
    auto b = THtBrush::ClassRef()->CreateGradient(TRectF{0, 0, 10, 10}, 0, 0, Angle, TRectF{0, 0, 10, 10});
    b->SetGradientColors({0, 1}, {From, To});
    return b;
  }
  std::unique_ptr<THtPath> NewPath(Boolean ForClip = false) { return THtPathGDI::ClassRef()->Create(ForClip); }

  std::vector<std::string> Trace;
  std::unique_ptr<THtCanvasGDI> Canvas = Construct<THtCanvasGDI>();
  std::unique_ptr<THtBitmapGP> Buffer;
};

}  // namespace ht::testing_gdi
