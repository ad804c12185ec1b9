#include "platform/rtl/rtl_startup.h"

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/threads.h"

namespace ht {

// Shut-down routines of the layer's parts (declared where they are defined).
void CodePagesShutdown();
void MainThreadQueueShutdown();

namespace {
int gRtlUsers = 0;
}

void RtlStartup() {
  if (gRtlUsers++ > 0) return;
  SetMainThread();
  ProbeCpuFeatures();
}

void RtlShutdown() {
  if (gRtlUsers == 0 || --gRtlUsers > 0) return;
  MainThreadQueueShutdown();
  CodePagesShutdown();
}

}  // namespace ht
