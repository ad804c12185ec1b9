// The platform layer's start-up, the display and the main loop.
//
// The main loop is GLib's: it runs timers, posted messages and the calls queued to the main thread (the run-time
// layer's queue is drained by a source of the loop, woken from any thread), and, once the display is open, the
// window events of GTK. Timers, posted messages and queued calls need no display; windows and the clipboard do.
// An exception raised by a handler the loop called (a control's event, a timer, a posted message, a queued call)
// ends the innermost running loop and passes on from the function that ran it.
#pragma once

#include <functional>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace ht {

HT_DECLARE_EXCEPTION(EDisplayError, Exception)

// Reference-counted like every layer's pair; starts the layers below. The first start-up attaches the queue to
// the main loop; the last shut-down hands clipboard data this program owns to a running clipboard manager and
// detaches the queue. Opening the display is left to the first use that needs it.
void PlatformUiStartup();
void PlatformUiShutdown();

// Opens the display on the first call (main thread); True when it is open. A display that could not be opened is
// not tried again.
bool HtDisplayAvailable();
// Raises EDisplayError "Cannot open display: " + HtDisplayFailure() when there is no display.
void HtRequireDisplay();
// Why there is no display: "DISPLAY is not set" or "cannot connect to <name>"; empty while it is open.
String HtDisplayFailure();

// Runs the main loop until HtQuitMainLoop (loops nest; quitting ends the innermost).
void HtRunMainLoop();
void HtQuitMainLoop();
// Runs what is ready without waiting (a bounded number of rounds); True when anything ran.
bool HtProcessMessages();
// Runs the main loop until Done answers True (checked after every event) or TimeoutMs pass; True when Done.
bool HtRunMainLoopUntil(const std::function<bool()>& Done, Cardinal TimeoutMs);

}  // namespace ht
