#include "document/document_startup.h"

#include "canvas/canvas_startup.h"
#include "document/html_global.h"
#include "document/page_break_element.h"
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
    // The shared object, the style-sheet caches and the document's own classes in the registry; the element modules
    // add theirs when their layer starts (ElementsStartup).
    HtGlobalStartup();
    RegisterPageBreakElementClass();
    PlatformUiStartup();
  });
}

void DocumentShutdown() {
  gDocument.Shutdown([] {
    // The animation thread and the image loader stop before anything they use goes (the shared object's shut-down
    // would stop them too, but the user interface layer goes first).
    StopDocumentThreads();
    PlatformUiShutdown();
    HtGlobalShutdown();
    LayoutShutdown();
    CanvasShutdown();
  });
}

}  // namespace ht
