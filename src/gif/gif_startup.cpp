#include "gif/gif_startup.h"

#include "base/base_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gGif;
}

// The extension registries are made on first use, from any thread, and kept for the process.
void GifStartup() {
  gGif.Startup([] { BaseStartup(); });
}

void GifShutdown() {
  gGif.Shutdown([] { BaseShutdown(); });
}

}  // namespace ht
