/*
 * Holds the process-wide access to the graphics layer and builds the matrices and feature records
 * used for drawing. GetD2DHelper makes the helper on first use, its constructor starts the layer,
 * and its destructor shuts the layer down again. One mutex guards the helper's creation and
 * release, while the helper's own lock guards its decoder and the making of render targets.
 */
#include "backends/d2d_helper.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/gfx/gfx_startup.h"
#include "platform/gfx/pictures.h"
#include "platform/gfx/presenter.h"
#include "platform/gfx/render_target.h"

namespace ht {

HT_DEFINE_CLASS(THtImagingFactory)
HT_DEFINE_CLASS(THtD2DHelper)

gfx::TGfxPicture THtImagingFactory::Decode(const Byte* Data, size_t Size, Boolean FirstFrameOnly) const {
  gfx::TGfxPicture p = gfx::DecodePicture(Data, Size);
  // The trim follows the decode, so it lowers the memory kept afterwards, not the work of
  // decoding.
  if (FirstFrameOnly && p.Frames.size() > 1) p.Frames.resize(1);
  return p;
}

THtD2DHelper::THtD2DHelper() { CreateDevice(); }

THtD2DHelper::~THtD2DHelper() {
  if (FGfxStarted) gfx::GfxShutdown();
}

void THtD2DHelper::CreateDevice() {
  // The fonts and the decoder live in the graphics layer, which counts its users: the helper is one of them.
  if (!FGfxStarted) {
    // The flag is set after the call, so repeated CreateDevice calls start the layer once and the
    // destructor's single shutdown balances it.
    gfx::GfxStartup();
    FGfxStarted = true;
  }
  ++FDeviceCreations;
}

std::unique_ptr<gfx::TGfxPresenter> THtD2DHelper::CreateSwapChain(uintptr_t Wnd, Integer Width, Integer Height,
                                                                  Boolean Legacy) {
  return std::make_unique<gfx::TGfxPresenter>(Wnd, Width, Height, Legacy);
}

std::unique_ptr<gfx::TGfxRenderTarget> THtD2DHelper::CreateDCRenderTarget() {
  TCriticalSectionGuard guard(FLock);
  auto target = std::make_unique<gfx::TGfxRenderTarget>();
  target->SetAntialiasMode(gfx::gaaPerPrimitive);
  return target;
}

THtImagingFactory& THtD2DHelper::ImagingFactory() {
  TCriticalSectionGuard guard(FLock);
  if (!FImagingFactory) FImagingFactory = Construct<THtImagingFactory>();
  return *FImagingFactory;
}

namespace {
constinit std::atomic<THtD2DHelper*> gHelper{nullptr};
constinit std::mutex gHelperMutex;
}  // namespace

THtD2DHelper& GetD2DHelper() {
  // The acquire load pairs with the release store below, so a thread that sees the pointer also
  // sees the finished object.
  if (THtD2DHelper* h = gHelper.load(std::memory_order_acquire)) return *h;
  std::lock_guard<std::mutex> lock(gHelperMutex);
  // Another thread may have made the helper while this one waited. The mutex already orders the
  // accesses, so a relaxed load is enough.
  if (THtD2DHelper* h = gHelper.load(std::memory_order_relaxed)) return *h;
  THtD2DHelper* h = Construct<THtD2DHelper>().release();
  gHelper.store(h, std::memory_order_release);
  return *h;
}

Boolean D2DHelperCreated() { return gHelper.load(std::memory_order_acquire) != nullptr; }

// References from GetD2DHelper end here, so callers must be done with them.
void FreeD2DHelper() {
  std::lock_guard<std::mutex> lock(gHelperMutex);
  delete gHelper.exchange(nullptr);
}

// ---- Builders -----------------------------------------------------------------------------------------------------

gfx::TGfxMatrix MakeIdentityMatrix() { return {}; }

gfx::TGfxMatrix MakeTranslationMatrix(Single dx, Single dy) { return {1, 0, 0, 1, dx, dy}; }

gfx::TGfxMatrix MakeRotationMatrix(Single Angle, gfx::TGfxPointF Center) {
  // The offsets keep Center in place: 90 degrees about (10, 0) gives offsets 10 and -10, which
  // take (10, 0) to itself and (11, 0) to (10, 1).
  const double a = double(Angle) * M_PI / 180, c = std::cos(a), s = std::sin(a);
  return {Single(c),
          Single(s),
          Single(-s),
          Single(c),
          Single(Center.X - c * Center.X + s * Center.Y),
          Single(Center.Y - s * Center.X - c * Center.Y)};
}

gfx::TGfxMatrix MultiplyMatrix(const gfx::TGfxMatrix& A, const gfx::TGfxMatrix& B) {
  // Order matters: moving by 5 and then doubling gives Dx 10, doubling first gives 5.
  return {A.M11 * B.M11 + A.M12 * B.M21, A.M11 * B.M12 + A.M12 * B.M22,      A.M21 * B.M11 + A.M22 * B.M21,
          A.M21 * B.M12 + A.M22 * B.M22, A.Dx * B.M11 + A.Dy * B.M21 + B.Dx, A.Dx * B.M12 + A.Dy * B.M22 + B.Dy};
}

THtFontFeature MakeFontFeature(const String& Tag, Cardinal Parameter) {
  THtFontFeature f;
  for (size_t i = 0; i < 4 && i < Tag.size(); ++i) f.NameTag |= Cardinal(Byte(Tag[i])) << (8 * i);
  f.Parameter = Parameter;
  return f;
}

}  // namespace ht
