#include "document/document_startup.h"

#include "canvas/canvas_startup.h"
#include "document/html_global.h"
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
    // The animation thread and the image loader stop before anything they use goes (the layout layer's shut-down
    // would stop them too, but the user interface layer goes first).
    StopDocumentThreads();
    PlatformUiShutdown();
    LayoutShutdown();
    CanvasShutdown();
  });
}

}  // namespace ht
