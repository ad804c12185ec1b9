// cairo objects over the layer's own types; included only by the graphics layer's .cpp files.
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/surface.h"

namespace ht::gfx {
class TGfxRecording;
}

namespace ht::gfx::detail {

// The recording's own cairo surface (still owned by the recording).
cairo_surface_t* RecordingSurface(const TGfxRecording& R);

struct TCairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct TCairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct TCairoPatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using TCairoSurfacePtr = std::unique_ptr<cairo_surface_t, TCairoSurfaceDeleter>;
using TCairoPtr = std::unique_ptr<cairo_t, TCairoDeleter>;
using TCairoPatternPtr = std::unique_ptr<cairo_pattern_t, TCairoPatternDeleter>;

// A cairo image surface over the surface's pixels (no copy); null for an empty surface. Negative strides are
// accepted by cairo.
TCairoSurfacePtr WrapSurface(const TGfxSurface& S);

inline cairo_matrix_t ToCairo(const TGfxMatrix& M) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, M.M11, M.M12, M.M21, M.M22, M.Dx, M.Dy);
  return m;
}

inline void SetSourceColor(cairo_t* cr, TGfxColor c) {
  cairo_set_source_rgba(cr, ColorRed(c) / 255.0, ColorGreen(c) / 255.0, ColorBlue(c) / 255.0, ColorAlpha(c) / 255.0);
}

}  // namespace ht::gfx::detail
