#include "platform/rtl/rtl_startup.h"

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/threads.h"

namespace ht {

// Start-up and shut-down routines of the layer's parts (declared where they are defined).
void CodePagesStartup();
void CodePagesShutdown();
void MainThreadQueueStartup();
void MainThreadQueueShutdown();

namespace {
constinit TLayerLifetime gRtl;
}

void RtlStartup() {
  gRtl.Startup([] {
    ProbeCpuFeatures();
    CodePagesStartup();
    MainThreadQueueStartup();
  });
}

void RtlShutdown() {
  gRtl.Shutdown([] {
    MainThreadQueueShutdown();
    CodePagesShutdown();
  });
}

}  // namespace ht
