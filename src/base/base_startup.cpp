/*
 * Runs the base layer's start and stop steps through one shared TLayerLifetime.
 */
#include "base/base_startup.h"

#include "base/compression.h"
#include "base/hyphenation.h"
#include "base/text_routines.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gBase;
}

void BaseStartup() {
  gBase.Startup([] {
    RtlStartup();
    TextRoutinesStartup();
    THtZIP::RegisterImplementation(std::make_shared<TDefZipImplementation>());
  });
}

void BaseShutdown() {
  gBase.Shutdown([] {
    // Steps are undone in reverse, so the runtime layer, started first, goes down last.
    THtZIP::RegisterImplementation(nullptr);
    FreeLanguages();
    RtlShutdown();
  });
}

}  // namespace ht
