#include "base/base_startup.h"

#include "base/compression.h"
#include "base/text_routines.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
int gBaseUsers = 0;
}

void BaseStartup() {
  if (gBaseUsers++ > 0) return;
  RtlStartup();
  TextRoutinesStartup();
  THtZIP::RegisterImplementation(std::make_shared<TDefZipImplementation>());
}

void BaseShutdown() {
  if (gBaseUsers == 0 || --gBaseUsers > 0) return;
  THtZIP::RegisterImplementation(nullptr);
  RtlShutdown();
}

}  // namespace ht
