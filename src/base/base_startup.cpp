#include "base/base_startup.h"

#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
int gBaseUsers = 0;
}

void BaseStartup() {
  if (gBaseUsers++ > 0) return;
  RtlStartup();
}

void BaseShutdown() {
  if (gBaseUsers == 0 || --gBaseUsers > 0) return;
  RtlShutdown();
}

}  // namespace ht
