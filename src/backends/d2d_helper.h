// THtD2DHelper: the one holder per process of the graphics core the Direct2D back-end draws with. Here there is no
// device to create: the core is the graphics layer (fonts, the picture decoder, software render targets and the
// presenters that stand in for swap chains). The helper brings it up, makes presenters and DC render targets, and
// offers the small builders of matrices and font features the back-end uses.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/gfx_types.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/types.h"

namespace ht {

namespace gfx {
class TGfxPresenter;
class TGfxRenderTarget;
struct TGfxPicture;
}  // namespace gfx

HT_DECLARE_EXCEPTION(ENotSupportedException, Exception)

// The picture decoder of the back-end (the imaging factory of the interface it was written for).
class THtImagingFactory : public TObject {
  HT_DECLARE_CLASS(THtImagingFactory, TObject)

 public:
  THtImagingFactory() = default;
  // Decodes picture bytes under the graphics layer's pixel limit; raises gfx::EGfxPictureError on bytes it cannot
  // decode. Only the first frame is kept when FirstFrameOnly is set.
  gfx::TGfxPicture Decode(const Byte* Data, size_t Size, Boolean FirstFrameOnly) const;
};

class THtD2DHelper : public TObject {
  HT_DECLARE_CLASS(THtD2DHelper, TObject)

 public:
  // Creates the lock, then the core (CreateDevice).
  THtD2DHelper();
  ~THtD2DHelper() override;

  // Brings up the graphics layer's fonts and the decoder; again after a lost device. Raises when the core cannot
  // come up.
  void CreateDevice();
  // A presenter for the window with the buffers' size; Legacy: one that presents whole frames only.
  std::unique_ptr<gfx::TGfxPresenter> CreateSwapChain(uintptr_t Wnd, Integer Width, Integer Height, Boolean Legacy);
  // A software render target to bind to a 32-bit bitmap, made under the helper's lock; per-primitive
  // anti-aliasing.
  std::unique_ptr<gfx::TGfxRenderTarget> CreateDCRenderTarget();
  // The picture decoder, made on first request; the same object afterwards.
  THtImagingFactory& ImagingFactory();
  // Serialises the making of DC render targets (here and in the canvas's small shadows).
  TCriticalSection& Lock() { return FLock; }
  // How many times the core came up.
  Integer DeviceCreations() const { return FDeviceCreations; }

 private:
  TCriticalSection FLock;
  std::unique_ptr<THtImagingFactory> FImagingFactory;
  Integer FDeviceCreations = 0;
  Boolean FGfxStarted = false;
};

// The process-wide helper, created on first call; safe to call from several threads at once.
THtD2DHelper& GetD2DHelper();
// Whether the helper exists (without creating it).
Boolean D2DHelperCreated();
// Frees the helper (back-end shutdown); the next GetD2DHelper makes a new one.
void FreeD2DHelper();

// ---- Builders -----------------------------------------------------------------------------------------------------

gfx::TGfxMatrix MakeIdentityMatrix();
gfx::TGfxMatrix MakeTranslationMatrix(Single dx, Single dy);
// A turn by Angle degrees (clockwise on screen) about Center.
gfx::TGfxMatrix MakeRotationMatrix(Single Angle, gfx::TGfxPointF Center);
// A then B, for row vectors.
gfx::TGfxMatrix MultiplyMatrix(const gfx::TGfxMatrix& A, const gfx::TGfxMatrix& B);

// An OpenType feature for the text layer: the tag's first four characters as bytes, the first in the lowest byte.
struct THtFontFeature {
  Cardinal NameTag = 0;
  Cardinal Parameter = 0;
};
THtFontFeature MakeFontFeature(const String& Tag, Cardinal Parameter);

}  // namespace ht
