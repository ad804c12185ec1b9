/*
 * Walks up the parent chain to the first control with a native widget and lets that widget alone
 * decide.
 */
#include "platform/ui/dialogs/dialog_parent.h"

#include "platform/ui/controls.h"

namespace ht {

GtkWindow* DialogParent(TWinControl* Owner) {
  for (TWinControl* c = Owner; c; c = c->Parent())
    if (auto* w = static_cast<GtkWidget*>(c->NativeWidget())) {
      GtkWidget* top = gtk_widget_get_toplevel(w);
      return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    }
  return nullptr;
}

}  // namespace ht
