// The platform's single-line input box: a modal dialog with a title, a prompt and one text field, made for one use
// and freed by the same call. Enter (or OK) confirms; Escape, Cancel and closing the window cancel.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

namespace ht {

class TWinControl;

// Shows the box over Owner's window (nil: no owner) with Value in the field; True and the field's text in Value
// when the user confirmed, False with Value unchanged when cancelled.
Boolean HtInputQuery(const String& Caption, const String& Prompt, String& Value, TWinControl* Owner = nullptr);

// What a driver answers instead of the user: called with the caption, the prompt and the value when a box would
// show; it sets Handled to answer (True with the text in Value confirms, False cancels) or leaves it unset to let
// the box show. One process-wide hook (nil: the box always shows); main thread only.
using THtInputQueryHook =
    std::function<Boolean(const String& Caption, const String& Prompt, String& Value, Boolean& Handled)>;
void SetInputQueryHook(THtInputQueryHook Hook);

}  // namespace ht
