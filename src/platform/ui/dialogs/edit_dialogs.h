// The modal dialogs of the editing tools, all through one seam: before a dialog shows, the process-wide hook (when
// set) is told its kind and caption and may answer in the user's place, so that tests and drivers run the tools
// without a person. Each dialog is made for one use and freed by the same call. Main thread only.
#pragma once

#include <functional>

#include "platform/rtl/geometry.h"
#include "platform/rtl/types.h"

namespace ht {

class TWinControl;

// Kind: "color" (Value "#rrggbb" in and out), "multi" (the values of a multi-input dialog as a JSON array of
// strings in and out). The hook sets Handled to answer (True confirms with Value, False
// cancels) or leaves it unset to let the dialog show.
using THtEditDialogHook =
    std::function<Boolean(const String& Kind, const String& Caption, String& Value, Boolean& Handled)>;
void SetEditDialogHook(THtEditDialogHook Hook);
// The hook's answer for a dialog of another file of this seam (Handled False: no hook, or it let the dialog show).
Boolean AskEditDialogHook(const String& Kind, const String& Caption, String& Value, Boolean& Handled);

// The colour chooser over Owner's window with Color (ARGB) chosen; True and the chosen colour, opaque, in Color
// when the user confirmed; False with Color unchanged otherwise. OnShown (may be empty) hears the dialog's screen
// rectangle once it is on the screen.
Boolean HtColorDialog(Cardinal& Color, TWinControl* Owner = nullptr,
                      const std::function<void(const TRect& Bounds)>& OnShown = nullptr);

}  // namespace ht
