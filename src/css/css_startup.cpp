#include "css/css_startup.h"

#include "css/css_builtin_sheets.h"
#include "css/css_fonts.h"
#include "css/css_properties.h"
#include "markup/markup_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gCss;
constinit TLayerLifetime gEngine;
}  // namespace

void InitCSSEngine() {
  gEngine.Startup([] {
    InitCSSProperties();
    CreateBuiltInSheets();
  });
}

void FinalizeCSSEngine() {
  gEngine.Shutdown([] {
    // Extensions and sheets first: their rules point at the media set and the property rows.
    FreeCSSExtensions();
    FreeBuiltInSheets();
    FreeCSSProperties();
  });
}

void CssStartup() {
  gCss.Startup([] {
    MarkupStartup();
    InitCSSEngine();
  });
}

void CssShutdown() {
  gCss.Shutdown([] {
    FinalizeCSSEngine();
    MarkupShutdown();
  });
}

}  // namespace ht
