#include "canvas/canvas_startup.h"

#include "canvas/document_converters.h"
#include "css/css_startup.h"

namespace ht {

namespace {
int gCanvasUsers = 0;
}

void CanvasStartup() {
  if (gCanvasUsers++ > 0) return;
  CssStartup();
}

void CanvasShutdown() {
  if (gCanvasUsers == 0 || --gCanvasUsers > 0) return;
  FreeDocumentConverters();
  CssShutdown();
}

}  // namespace ht
