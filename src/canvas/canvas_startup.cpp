#include "canvas/canvas_startup.h"

#include "canvas/document_converters.h"
#include "css/css_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gCanvas;
}

void CanvasStartup() {
  gCanvas.Startup([] { CssStartup(); });
}

void CanvasShutdown() {
  gCanvas.Shutdown([] {
    FreeDocumentConverters();
    CssShutdown();
  });
}

}  // namespace ht
