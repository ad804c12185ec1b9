#include "platform/gfx/gfx_startup.h"

#include "platform/gfx/fonts_internal.h"
#include "platform/rtl/rtl_startup.h"

namespace ht::gfx {

namespace {
constinit TLayerLifetime gGfx;
}

void GfxStartup() {
  gGfx.Startup([] { RtlStartup(); });
}

void GfxShutdown() {
  gGfx.Shutdown([] {
    detail::ShutdownFonts();
    RtlShutdown();
  });
}

}  // namespace ht::gfx

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_GFX_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HT_GFX_LSAN 1
#endif

#ifdef HT_GFX_LSAN
// The type system of GLib and the caches of fontconfig, pango and gdk-pixbuf live for the process and are never
// freed; the leak checker is told so here, where every program that draws or decodes links this file.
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
         "leak:libfribidi.so\n";
}
#endif

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HT_GFX_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define HT_GFX_TSAN 1
#endif

#ifdef HT_GFX_TSAN
// pango matches fonts on threads of its own and hands the patterns over with GLib's locks, which the thread
// checker cannot see (those libraries are not instrumented); what it reports between them and us is not a race.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\n"
         "race:libpango-1.0.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libglib-2.0.so\n"
         "race:libharfbuzz.so\n"
         "race:libcairo.so\n";
}
#endif
