#include "platform/ui/dialogs/message_box.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/dialog_parent.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"

namespace ht {

namespace {

THtMessageHook& Hook() {
  static THtMessageHook hook;
  return hook;
}

}  // namespace

void SetMessageHook(THtMessageHook Value) { Hook() = std::move(Value); }

void HtShowMessage(const String& Text, TWinControl* Owner) {
  if (Hook()) {
    Boolean handled = false;
    Hook()(Text, handled);
    if (handled) return;
  }
  HtRequireDisplay();
  GtkWindow* parent = DialogParent(Owner);
  // The text goes in as plain text: "%s" keeps GTK from reading it as a format or as markup.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", Utf16ToUtf8(Text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), g_get_application_name() ? g_get_application_name() : "");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace ht
