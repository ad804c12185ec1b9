// Shared by the platform layer's own files: no GTK types, so that any of its files may include it.
#pragma once

#include <exception>
#include <utility>

#include "platform/ui/ui_types.h"

namespace ht::ui_internal {

// Keeps the first exception a handler raised under the main loop (no exception may cross GLib's C frames) and
// ends the innermost running loop, which raises it again.
void KeepCallbackException(std::exception_ptr e) noexcept;

template <class F>
void GuardCallback(F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (...) {
    KeepCallbackException(std::current_exception());
  }
}

// Raises the kept exception, if any, and forgets it.
void RaiseKeptException();

// The keys and buttons held, from a GDK event's modifier state.
TShiftState ShiftFromState(unsigned State);

// The clipboard's part in the last shut-down: hand what this program owns to a clipboard manager.
void StoreClipboardAtExit() noexcept;

}  // namespace ht::ui_internal
