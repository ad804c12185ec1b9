#include "canvas/canvas_startup.h"

#include "canvas/canvas.h"
#include "canvas/document_converters.h"
#include "canvas/paged_exporters.h"
#include "css/css_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gCanvas;
}

void CanvasStartup() {
  gCanvas.Startup([] {
    CssStartup();
    FontListLock();  // made before any thread can ask for an installed font
  });
}

void CanvasShutdown() {
  gCanvas.Shutdown([] {
    THtCanvas::RegisterFontService(nullptr);
    FreeDocumentConverters();
    FreeExporterList();
    CssShutdown();
  });
}

}  // namespace ht
