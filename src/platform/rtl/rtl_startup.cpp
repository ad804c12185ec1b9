#include "platform/rtl/rtl_startup.h"

#include "platform/rtl/cpu_features.h"
#include "platform/rtl/sanitizers.h"
#include "platform/rtl/threads.h"

#ifdef HT_ADDRESS_SANITIZER
// The leak checker takes one list per program, so the platform layers' entries live here, in the file every
// program links, as names only (no library is included). GLib's type system and the caches of fontconfig, pango,
// cairo and gdk-pixbuf live for the process and are never freed. GTK loses a byte of its own in every incremental
// transfer of a large selection (a g_memdup it never frees); GLib and GTK are built without frame pointers, so the
// checker's quick stacks end at g_malloc and cannot tell that allocation from others GLib makes: memory GLib
// allocated is left out. GTK's print dialog and print job reach the session bus through libdbus, whose shared
// connection lives for the process. Memory of our own (new, malloc) is still checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libgdk_pixbuf-2.0.so\n"
         "leak:libgmodule-2.0.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libcairo.so\n"
         "leak:libfribidi.so\n"
         "leak:libdbus-1.so\n";
}
#endif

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
