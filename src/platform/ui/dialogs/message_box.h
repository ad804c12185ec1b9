// The platform's message box: a modal dialog with a text and an OK button, made for one use and freed by the same
// call.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

namespace ht {

class TWinControl;

// Shows Text over Owner's window (nil: no owner) and returns when the user closes the box.
void HtShowMessage(const String& Text, TWinControl* Owner = nullptr);

// What a driver does instead of the user: called with the text when a box would show; it sets Handled to keep the
// box from showing. One process-wide hook (nil: the box always shows); main thread only.
using THtMessageHook = std::function<void(const String& Text, Boolean& Handled)>;
void SetMessageHook(THtMessageHook Hook);

}  // namespace ht
