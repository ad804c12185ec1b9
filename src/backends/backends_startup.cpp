#include "backends/backends_startup.h"

#include "backends/d2d_helper.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "canvas/canvas_startup.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gBackends;
}

// The back-ends come up in a fixed order: the GDI+ canvas first, which becomes the default canvas class unless one
// was registered already, then the GDI canvas, which only sets its own class variable; the other back-ends join
// after them when they exist. Programs start the back-ends before
// anything registers the test canvas, so that the test canvas is the default only where it is asked for.
void BackendsStartup() {
  gBackends.Startup([] {
    CanvasStartup();
    gfx::GfxStartup();
    if (!HtDefaultCanvasClass) HtDefaultCanvasClass = THtCanvasGP::ClassRef();
    // The GDI canvas is there for printing; it never becomes the default.
    HtGDICanvasClass = THtCanvasGDI::ClassRef();
  });
}

void BackendsShutdown() {
  gBackends.Shutdown([] {
    if (HtDefaultCanvasClass == THtCanvasGP::ClassRef()) HtDefaultCanvasClass = nullptr;
    FreeD2DHelper();
    if (HtGDICanvasClass == THtCanvasGDI::ClassRef()) HtGDICanvasClass = nullptr;
    gfx::GfxShutdown();
    CanvasShutdown();
  });
}

}  // namespace ht
