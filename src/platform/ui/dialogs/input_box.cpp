/*
 * Asks for one line of text, first through the process-wide hook and, if that leaves the question
 * open, through a GTK dialog built for this call. The nested loop of gtk_dialog_run holds the
 * caller until an answer comes, and the caller's value is written only on a confirmation.
 */
#include "platform/ui/dialogs/input_box.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/dialog_parent.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"

namespace ht {

namespace {

// Made on first use, so setting a hook does not depend on the order in which static objects are
// initialised.
THtInputQueryHook& Hook() {
  static THtInputQueryHook hook;
  return hook;
}

}  // namespace

void SetInputQueryHook(THtInputQueryHook Value) { Hook() = std::move(Value); }

Boolean HtInputQuery(const String& Caption, const String& Prompt, String& Value, TWinControl* Owner) {
  if (Hook()) {
    Boolean handled = false;
    // The hook works on a copy: whatever it writes there is dropped when it cancels or leaves the
    // question unhandled.
    String answer = Value;
    const Boolean ok = Hook()(Caption, Prompt, answer, handled);
    if (handled) {
      if (ok) Value = answer;
      return ok;
    }
  }
  HtRequireDisplay();
  GtkWindow* parent = DialogParent(Owner);
  const std::string title = Utf16ToUtf8(Caption);
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      title.c_str(), parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Cancel",
      GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 12);
  gtk_box_set_spacing(GTK_BOX(area), 6);
  GtkWidget* label = gtk_label_new(Utf16ToUtf8(Prompt).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), Utf16ToUtf8(Value).c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 40);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 0);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(entry);
  // Escape and closing the window answer "delete event" or cancel: both cancel.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  const Boolean ok = response == GTK_RESPONSE_OK;
  // The entry owns the returned text, so it is converted before the dialog is destroyed.
  if (ok) Value = Utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk_widget_destroy(dialog);
  return ok;
}

}  // namespace ht
