#include "markup/markup_startup.h"

#include "base/base_startup.h"

namespace ht {

namespace {
int gMarkupUsers = 0;
}

void MarkupStartup() {
  if (gMarkupUsers++ > 0) return;
  BaseStartup();
}

void MarkupShutdown() {
  if (gMarkupUsers == 0 || --gMarkupUsers > 0) return;
  BaseShutdown();
}

}  // namespace ht
