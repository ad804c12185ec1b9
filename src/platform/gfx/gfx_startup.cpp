#include "platform/gfx/gfx_startup.h"

#include <glib.h>

#include "platform/gfx/fonts_internal.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/rtl/sanitizers.h"

namespace ht::gfx {

namespace {
constinit TLayerLifetime gGfx;
}

namespace {
// The decoders report broken pictures on the log as well as in their errors; the errors reach the caller, so the
// log messages (which hostile pictures could produce by the thousand) are dropped.
void DropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
}  // namespace

void GfxStartup() {
  gGfx.Startup([] {
    RtlStartup();
    g_log_set_handler("GdkPixbuf", GLogLevelFlags(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR), DropMessage, nullptr);
  });
}

void GfxShutdown() {
  gGfx.Shutdown([] {
    detail::ShutdownFonts();
    RtlShutdown();
  });
}

}  // namespace ht::gfx

#ifdef HT_ADDRESS_SANITIZER
// fontconfig 2.14 copies a string onto itself with memcpy while it reads the names of some fonts (harmless with
// the C library's copy, but undefined); fonts arriving with messages reach that code, so the checker is told to
// let that one library's copies pass.
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libfontconfig.so\n"; }

// What the leak checker leaves out for the graphics libraries is listed with the rest in rtl_startup.cpp (a
// program has one such list).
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
