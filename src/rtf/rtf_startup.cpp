/*
 * Routes the CSS layer's start-up and shutdown through one shared lifetime object.
 */
#include "rtf/rtf_startup.h"

#include "css/css_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
// Constant initialization makes this ready before any dynamic initializer runs.
constinit TLayerLifetime gRtf;
}  // namespace

void RtfStartup() {
  gRtf.Startup([] { CssStartup(); });
}

void RtfShutdown() {
  gRtf.Shutdown([] { CssShutdown(); });
}

}  // namespace ht
