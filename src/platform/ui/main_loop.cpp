#include "platform/ui/main_loop.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "base/base_startup.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/ui_internal.h"

// GTK loses a byte of its own in every incremental transfer of a large selection: the leak checker leaves memory
// GLib allocated out (the list is in rtl_startup.cpp, one per program).

namespace ht {

namespace {

constinit TLayerLifetime gPlatformUi;

// The main-thread queue as a source of the default main context: ready while calls wait.
gboolean QueuePrepare(GSource*, gint* timeout) {
  *timeout = -1;
  return MainThreadQueueLength() > 0;
}
gboolean QueueCheck(GSource*) { return MainThreadQueueLength() > 0; }
gboolean QueueDispatch(GSource*, GSourceFunc, gpointer) {
  ui_internal::GuardCallback([] { DrainMainThreadQueue(); });
  return G_SOURCE_CONTINUE;
}
GSourceFuncs gQueueFuncs = {QueuePrepare, QueueCheck, QueueDispatch, nullptr, nullptr, nullptr};
GSource* gQueueSource = nullptr;

enum class TDisplayState { Untried, Open, Failed };
TDisplayState gDisplay = TDisplayState::Untried;

// Running loops, innermost last (main thread only).
std::vector<GMainLoop*> gLoops;
std::exception_ptr gKeptException;

}  // namespace

namespace ui_internal {

void KeepCallbackException(std::exception_ptr e) noexcept {
  if (!gKeptException) gKeptException = std::move(e);
  if (!gLoops.empty()) g_main_loop_quit(gLoops.back());
}

void RaiseKeptException() {
  if (std::exception_ptr e = std::exchange(gKeptException, nullptr)) std::rethrow_exception(e);
}

}  // namespace ui_internal

void PlatformUiStartup() {
  gPlatformUi.Startup([] {
    BaseStartup();
    gQueueSource = g_source_new(&gQueueFuncs, sizeof(GSource));
    // A queued call may run a loop of its own (a modal wait, a clipboard read): the queue keeps flowing there.
    g_source_set_can_recurse(gQueueSource, TRUE);
    g_source_attach(gQueueSource, nullptr);
    // g_main_context_wakeup is safe from any thread: a call queued by a worker ends the loop's wait at once.
    SetMainThreadWakeup([] { g_main_context_wakeup(nullptr); });
  });
}

void PlatformUiShutdown() {
  gPlatformUi.Shutdown([] {
    if (gDisplay == TDisplayState::Open) ui_internal::StoreClipboardAtExit();
    SetMainThreadWakeup(nullptr);
    g_source_destroy(gQueueSource);
    g_source_unref(gQueueSource);
    gQueueSource = nullptr;
    BaseShutdown();
  });
}

bool HtDisplayAvailable() {
  if (gDisplay == TDisplayState::Untried) {
    HT_ASSERT(IsMainThread(), "main_loop");
    gDisplay = gtk_init_check(nullptr, nullptr) ? TDisplayState::Open : TDisplayState::Failed;
  }
  return gDisplay == TDisplayState::Open;
}

String HtDisplayFailure() {
  if (HtDisplayAvailable()) return String();
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return u"DISPLAY is not set";
  return u"cannot connect to " + Utf8ToUtf16(name);
}

void HtRequireDisplay() {
  if (!HtDisplayAvailable()) throw EDisplayError(u"Cannot open display: " + HtDisplayFailure());
}

void HtRunMainLoop() {
  ui_internal::RaiseKeptException();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  gLoops.push_back(loop);
  g_main_loop_run(loop);
  gLoops.pop_back();
  g_main_loop_unref(loop);
  ui_internal::RaiseKeptException();
}

void HtQuitMainLoop() {
  if (!gLoops.empty()) g_main_loop_quit(gLoops.back());
}

bool HtProcessMessages() {
  ui_internal::RaiseKeptException();
  // Bounded, so that a source that is always ready (a zero-interval timer) cannot hold the caller forever.
  bool any = false;
  for (int round = 0; round < 1000 && !gKeptException && g_main_context_iteration(nullptr, FALSE); ++round)
    any = true;
  ui_internal::RaiseKeptException();
  return any;
}

bool HtRunMainLoopUntil(const std::function<bool()>& Done, Cardinal TimeoutMs) {
  ui_internal::RaiseKeptException();
  bool expired = false;
  const guint timer = g_timeout_add(
      TimeoutMs,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  bool done = false;
  while (!(done = Done()) && !expired && !gKeptException) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  ui_internal::RaiseKeptException();
  return done;
}

}  // namespace ht
