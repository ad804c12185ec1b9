// The off-screen bitmap of the GDI+ back-end: 32-bit premultiplied pixels in bottom-up rows (Buffer is the bottom
// row, stride Width * 4), with a drawing target over them (Handle) through which the graphics layer draws with a
// stride of -Width * 4. It is the back buffer of the canvases and a scene target of its own.
#pragma once

#include <memory>

#include "canvas/images.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/surface.h"

namespace ht {

class THtBitmapGP : public THtBitmap {
  HT_DECLARE_CLASS(THtBitmapGP, THtBitmap)

 public:
  // DIB plays no part: every bitmap is one.
  THtBitmapGP(Integer AWidth, Integer AHeight, Boolean DIB);

  Integer GetHeight() const override { return FHeight; }
  Integer GetWidth() const override { return FWidth; }
  // The bitmap itself: a scene may draw on it.
  TObject* GetCanvas() const override;
  // R clipped to the bitmap, the colour premultiplied, rows counted from the top of the picture.
  void FillRect(const TRect& R, Cardinal Color) override;
  // Copies R of the canvas (a TCanvas or a THtBitmapGP) to (0, 0).
  void CopyFromCanvas(TObject* Canvas, const TRect& R) override;
  // Onto a TCanvas or a THtBitmapGP, inside its clip region: with DoAlphaBlend, source-over of the whole bitmap
  // scaled into R rounded, at constant alpha Alpha; without, the pixels copied at R's rounded top-left.
  void DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, Boolean DoAlphaBlend) override;
  // Nothing when the size is unchanged and pixels exist. The old pixels stay in the top-left corner. A side of 0
  // leaves the bitmap without pixels; a size that cannot be allocated raises EOSError.
  void SetSize(Integer NewWidth, Integer NewHeight) override;

  // The pixels as a surface addressed from the top (empty without pixels).
  gfx::TGfxSurface& Surface() { return FSurface; }
  const gfx::TGfxSurface& Surface() const { return FSurface; }

  gfx::TGfxDrawTarget Handle;
  uint8_t* Buffer = nullptr;

 private:
  Integer FWidth = 0;
  Integer FHeight = 0;
  std::unique_ptr<uint32_t[]> FBitmap;
  gfx::TGfxSurface FSurface;
};

// The drawing target behind a scene's platform object: a TCanvas's handle or a THtBitmapGP's; null for others.
gfx::TGfxDrawTarget* DrawTargetOf(TObject* Canvas);

}  // namespace ht
