/*
 * Owns a cairo recording surface limited to the page's size and plays it back as the source of a
 * page-sized fill. Replay makes the pixels and hands the drawing to ReplayInto, which also serves
 * contexts from outside.
 */
#include "platform/gfx/recording.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/cairo_bridge.h"
#include "platform/gfx/gfx_errors.h"

namespace ht::gfx {

HT_DEFINE_CLASS(TGfxRecording)

struct TGfxRecording::TImpl {
  detail::TCairoSurfacePtr Surface;
};

TGfxRecording::TGfxRecording(int32_t AWidth, int32_t AHeight)
    : FImpl(std::make_unique<TImpl>()), FWidth(std::max(AWidth, 0)), FHeight(std::max(AHeight, 0)) {
  const cairo_rectangle_t extents{0, 0, double(FWidth), double(FHeight)};
  // The surface must exist before the target is tied to this recording, since RecordingSurface
  // reads it from here.
  FImpl->Surface.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  if (cairo_surface_status(FImpl->Surface.get()) != CAIRO_STATUS_SUCCESS)
    throw EGfxError(String(u"Cannot make a recording surface"));
  FTarget.SetRecording(this);
}

TGfxRecording::~TGfxRecording() = default;

TGfxSurface TGfxRecording::Replay(double Scale) const {
  if (!(Scale > 0) || !std::isfinite(Scale)) Scale = 1;
  // Halves round to even: a width of 99 at scale 1.5 is 148.5 and gives 148 pixels. The product is
  // taken in doubles so that it cannot overflow before the limit is checked.
  const double w = std::nearbyint(FWidth * Scale), h = std::nearbyint(FHeight * Scale);
  if (w * h > double(TGfxSurface::MaxPixels)) throw EGfxError(String(u"Surface too large"));
  TGfxSurface Out(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (Out.Empty()) return Out;
  detail::TCairoSurfacePtr target = detail::WrapSurface(Out);
  detail::TCairoPtr cr(cairo_create(target.get()));
  ReplayInto(cr.get(), Scale);
  // The context goes first and the flush follows, so that all drawing has reached Out's pixels
  // before it is returned.
  cr.reset();
  cairo_surface_flush(target.get());
  return Out;
}

void TGfxRecording::ReplayInto(void* CairoContext, double Scale) const {
  auto* cr = static_cast<cairo_t*>(CairoContext);
  cairo_surface_flush(FImpl->Surface.get());
  // The caller's transform and source come back with the restore; a scale that is not positive and
  // finite plays at 1.
  cairo_save(cr);
  if (Scale > 0 && std::isfinite(Scale) && Scale != 1) cairo_scale(cr, Scale, Scale);
  cairo_set_source_surface(cr, FImpl->Surface.get(), 0, 0);
  cairo_rectangle(cr, 0, 0, FWidth, FHeight);
  cairo_fill(cr);
  cairo_restore(cr);
}

namespace detail {
cairo_surface_t* RecordingSurface(const TGfxRecording& R) { return R.Impl().Surface.get(); }
}  // namespace detail

}  // namespace ht::gfx
