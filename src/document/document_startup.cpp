#include "document/document_startup.h"

#include "canvas/canvas_startup.h"
#include "layout/layout_startup.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/ui/main_loop.h"

namespace ht {

namespace {
constinit TLayerLifetime gDocument;
}

void DocumentStartup() {
  gDocument.Startup([] {
    CanvasStartup();
    LayoutStartup();
    PlatformUiStartup();
  });
}

void DocumentShutdown() {
  gDocument.Shutdown([] {
    PlatformUiShutdown();
    LayoutShutdown();
    CanvasShutdown();
  });
}

}  // namespace ht
