#include "css/css_startup.h"

#include "css/css_properties.h"
#include "markup/markup_startup.h"

namespace ht {

namespace {
int gCssUsers = 0;
}

void CssStartup() {
  if (gCssUsers++ > 0) return;
  MarkupStartup();
  InitCSSProperties();
}

void CssShutdown() {
  if (gCssUsers == 0 || --gCssUsers > 0) return;
  FreeCSSProperties();
  MarkupShutdown();
}

}  // namespace ht
