#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
int gRtlUsers = 0;
}

void RtlStartup() {
  if (gRtlUsers++ > 0) return;
}

void RtlShutdown() {
  if (gRtlUsers == 0 || --gRtlUsers > 0) return;
}

}  // namespace ht
