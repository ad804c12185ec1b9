#include "backends/backends_startup.h"

#include "canvas/canvas_startup.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gBackends;
}

void BackendsStartup() {
  gBackends.Startup([] {
    CanvasStartup();
    gfx::GfxStartup();
  });
}

void BackendsShutdown() {
  gBackends.Shutdown([] {
    gfx::GfxShutdown();
    CanvasShutdown();
  });
}

}  // namespace ht
