#include "css/css_startup.h"

#include "markup/markup_startup.h"

namespace ht {

namespace {
int gCssUsers = 0;
}

void CssStartup() {
  if (gCssUsers++ > 0) return;
  MarkupStartup();
}

void CssShutdown() {
  if (gCssUsers == 0 || --gCssUsers > 0) return;
  MarkupShutdown();
}

}  // namespace ht
