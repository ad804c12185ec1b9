// The window a modal dialog of the platform layer stays above: the top-level window of the owner control. Includes
// GTK: only the dialogs' own files include it.
#pragma once

#include <gtk/gtk.h>

namespace ht {

class TWinControl;

// The top-level window of the first control from Owner up that has a native window; nil without one.
GtkWindow* DialogParent(TWinControl* Owner);

}  // namespace ht
