#include "css/css_startup.h"

#include "css/css_properties.h"
#include "markup/markup_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gCss;
}

void CssStartup() {
  gCss.Startup([] {
    MarkupStartup();
    InitCSSProperties();
  });
}

void CssShutdown() {
  gCss.Shutdown([] {
    FreeCSSProperties();
    MarkupShutdown();
  });
}

}  // namespace ht
