#include "edit_tools/edit_tools_startup.h"

#include "markup/markup_startup.h"

namespace ht {

namespace {
int gEditToolsUsers = 0;
}

void EditToolsStartup() {
  if (gEditToolsUsers++ > 0) return;
  MarkupStartup();
}

void EditToolsShutdown() {
  if (gEditToolsUsers == 0 || --gEditToolsUsers > 0) return;
  // The markup layer's shut-down drops the process-wide word predictor with the other editing services.
  MarkupShutdown();
}

}  // namespace ht
