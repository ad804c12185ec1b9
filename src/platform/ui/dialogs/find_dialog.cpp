/*
 * Builds one GTK window on first use and keeps it, hidden or shown, until the dialog object is
 * destroyed. Before the window exists the fields hold the texts and options; afterwards their
 * getters read the widgets, and their setters write both. Button clicks, Enter and Escape arrive
 * through the static callbacks of TFindDialogSignals and end in ButtonClicked or CloseDialog,
 * which copy the widgets into the fields before an event is raised. The replace variant is the
 * same window with one more entry and two more buttons, and its events go through DoReplace.
 */
#include "platform/ui/dialogs/find_dialog.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/ui_internal.h"

namespace ht {

HT_DEFINE_CLASS(TFindDialog)
HT_DEFINE_CLASS(TReplaceDialog)

namespace {

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

// A null entry reads as empty text, which is what a find dialog, built without a replacement
// entry, gets.
String EntryText(void* Entry) { return Entry ? Utf8ToUtf16(gtk_entry_get_text(GTK_ENTRY(W(Entry)))) : String(); }

void SetEntry(void* Entry, const String& Value) {
  if (Entry) gtk_entry_set_text(GTK_ENTRY(W(Entry)), Utf16ToUtf8(Value).c_str());
}

Boolean Toggled(void* Button) { return Button && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(W(Button))); }

}  // namespace

// GTK calls plain functions, so each handler here recovers the dialog from its user data and
// enters it through GuardCallback. A button's data is a TButtonRef, since the handler must also
// know which button was clicked.
struct TFindDialogSignals {
  struct TButtonRef {
    TFindDialog* Dialog;
    TFindDialogButton Button;
  };
  static void Clicked(GtkButton*, gpointer p) {
    const TButtonRef ref = *static_cast<TButtonRef*>(p);
    ui_internal::GuardCallback([ref] { ref.Dialog->ButtonClicked(ref.Button); });
  }
  // Runs when the signal closure is finalised and frees the TButtonRef made for that button in
  // Build.
  static void FreeRef(gpointer p, GClosure*) { delete static_cast<TButtonRef*>(p); }
  // Enter in the search text is Find Next.
  static void Activate(GtkEntry*, gpointer p) {
    auto* d = static_cast<TFindDialog*>(p);
    ui_internal::GuardCallback([d] { d->ButtonClicked(fdbFindNext); });
  }
  // Closing the window hides it, so that the next Execute finds it as it was.
  static gboolean Delete(GtkWidget*, GdkEvent*, gpointer p) {
    auto* d = static_cast<TFindDialog*>(p);
    ui_internal::GuardCallback([d] { d->CloseDialog(); });
    // TRUE stops GTK's default handling, which would destroy the window and leave the kept child
    // pointers dangling.
    return TRUE;
  }
  static gboolean Key(GtkWidget*, GdkEventKey* e, gpointer p) {
    // Other keys must go on, or typing would never reach the entries.
    if (e->keyval != GDK_KEY_Escape) return FALSE;
    auto* d = static_cast<TFindDialog*>(p);
    ui_internal::GuardCallback([d] { d->CloseDialog(); });
    return TRUE;
  }
};

TFindDialog::TFindDialog(TComponent* AOwner) : TFindDialog(AOwner, false) {}

TFindDialog::TFindDialog(TComponent* AOwner, Boolean AReplace)
    : TComponent(AOwner), FReplace(AReplace), FTitle(AReplace ? u"Replace" : u"Find") {}

TFindDialog::~TFindDialog() {
  if (!FWindow) return;
  GtkWidget* window = W(FWindow);
  // Cleared before the destroy, so that a member testing FWindow while the widgets go down sees no
  // window. The unref then gives back the reference taken in Build.
  FWindow = nullptr;
  gtk_widget_destroy(window);
  g_object_unref(window);
}

String TFindDialog::FindText() const { return FWindow ? EntryText(FFindEntry) : FFindText; }

void TFindDialog::SetFindText(const String& Value) {
  FFindText = Value;
  SetEntry(FFindEntry, Value);
}

String TFindDialog::EntryReplaceText() const { return FWindow ? EntryText(FReplaceEntry) : FReplaceText; }

void TFindDialog::SetEntryReplaceText(const String& Value) {
  FReplaceText = Value;
  SetEntry(FReplaceEntry, Value);
}

TFindOptions TFindDialog::Options() const {
  if (!FWindow) return FOptions;
  // Only these three have a widget to read; the remaining flags, such as the hide and disable
  // ones, come from FOptions.
  TFindOptions o = FOptions - TFindOptions{frMatchCase, frWholeWord, frDown};
  if (Toggled(FMatchCase)) o.Include(frMatchCase);
  if (Toggled(FWholeWord)) o.Include(frWholeWord);
  if (Toggled(FDown)) o.Include(frDown);
  return o;
}

void TFindDialog::SetOptions(TFindOptions Value) {
  FOptions = Value;
  ApplyOptions();
}

void TFindDialog::SetTitle(const String& Value) {
  FTitle = Value;
  if (FWindow) gtk_window_set_title(GTK_WINDOW(W(FWindow)), Utf16ToUtf8(Value).c_str());
}

void TFindDialog::ApplyOptions() {
  if (!FWindow) return;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(W(FMatchCase)), FOptions.Contains(frMatchCase));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(W(FWholeWord)), FOptions.Contains(frWholeWord));
  // A radio button is switched off only by activating its partner, so clearing frDown means
  // activating FUp.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(W(FOptions.Contains(frDown) ? FDown : FUp)), TRUE);
  gtk_widget_set_visible(W(FMatchCase), !FOptions.Contains(frHideMatchCase));
  gtk_widget_set_visible(W(FWholeWord), !FOptions.Contains(frHideWholeWord));
  gtk_widget_set_visible(W(FDirectionFrame), !FOptions.Contains(frHideUpDown));
  gtk_widget_set_sensitive(W(FMatchCase), !FOptions.Contains(frDisableMatchCase));
  gtk_widget_set_sensitive(W(FWholeWord), !FOptions.Contains(frDisableWholeWord));
  gtk_widget_set_sensitive(W(FDirectionFrame), !FOptions.Contains(frDisableUpDown));
}

void TFindDialog::Build() {
  if (FWindow) return;
  HtRequireDisplay();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Takes a reference of the dialog's own, which the destructor releases after destroying the
  // window.
  g_object_ref_sink(window);
  FWindow = window;
  gtk_window_set_title(GTK_WINDOW(window), Utf16ToUtf8(FTitle).c_str());
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(window), FALSE);
  if (auto* form = dynamic_cast<TCustomForm*>(Owner()))
    if (GtkWidget* top = W(form->NativeWidget()); top && GTK_IS_WINDOW(top))
      gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(top));
  g_signal_connect(window, "delete-event", G_CALLBACK(TFindDialogSignals::Delete), this);
  g_signal_connect(window, "key-press-event", G_CALLBACK(TFindDialogSignals::Key), this);

  GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(outer), 12);
  gtk_container_add(GTK_CONTAINER(window), outer);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
  gtk_box_pack_start(GTK_BOX(outer), grid, TRUE, TRUE, 0);
  // Next free grid row: the checks and the direction frame land in row 1 of a find dialog and row
  // 2 of a replace dialog.
  Integer row = 0;
  auto addEntry = [&](const char* Caption, const String& Text) {
    GtkWidget* label = gtk_label_new(Caption);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 28);
    gtk_entry_set_text(GTK_ENTRY(entry), Utf16ToUtf8(Text).c_str());
    gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), entry, 1, row, 1, 1);
    ++row;
    return entry;
  };
  FFindEntry = addEntry("Find what:", FFindText);
  g_signal_connect(W(FFindEntry), "activate", G_CALLBACK(TFindDialogSignals::Activate), this);
  if (FReplace) FReplaceEntry = addEntry("Replace with:", FReplaceText);

  GtkWidget* checks = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  FWholeWord = gtk_check_button_new_with_label("Match whole word only");
  FMatchCase = gtk_check_button_new_with_label("Match case");
  gtk_box_pack_start(GTK_BOX(checks), W(FWholeWord), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(checks), W(FMatchCase), FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), checks, 0, row, 1, 1);

  GtkWidget* frame = gtk_frame_new("Direction");
  FDirectionFrame = frame;
  GtkWidget* radios = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(radios), 4);
  FUp = gtk_radio_button_new_with_label(nullptr, "Up");
  FDown = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(W(FUp)), "Down");
  gtk_box_pack_start(GTK_BOX(radios), W(FUp), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(radios), W(FDown), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), radios);
  gtk_grid_attach(GTK_GRID(grid), frame, 1, row, 1, 1);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_box_pack_start(GTK_BOX(outer), buttons, FALSE, FALSE, 0);
  // Indexed by TFindDialogButton, like FButtons, so the captions must keep the order of that
  // enumeration.
  static const char* const kCaptions[] = {"Find Next", "Replace", "Replace All", "Cancel"};
  for (Integer b = fdbFindNext; b <= fdbCancel; ++b) {
    // The skipped slots of FButtons stay null, which Click tests before it emits the signal.
    if (!FReplace && (b == fdbReplace || b == fdbReplaceAll)) continue;
    GtkWidget* button = gtk_button_new_with_label(kCaptions[b]);
    FButtons[b] = button;
    g_signal_connect_data(button, "clicked", G_CALLBACK(TFindDialogSignals::Clicked),
                          new TFindDialogSignals::TButtonRef{this, static_cast<TFindDialogButton>(b)},
                          TFindDialogSignals::FreeRef, GConnectFlags(0));
    gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
  }
  gtk_widget_set_can_default(W(FButtons[fdbFindNext]), TRUE);
  gtk_window_set_default(GTK_WINDOW(window), W(FButtons[fdbFindNext]));
  // show_all makes every child visible, so ApplyOptions must come after it to hide what the
  // options hide.
  gtk_widget_show_all(outer);
  ApplyOptions();
}

bool TFindDialog::Execute() {
  Build();
  // CloseDialog has read the switches into FOptions, so a closed window comes back with them
  // unchanged.
  ApplyOptions();
  gtk_widget_show(W(FWindow));
  gtk_window_present(GTK_WINDOW(W(FWindow)));
  gtk_widget_grab_focus(W(FFindEntry));
  return true;
}

void TFindDialog::CloseDialog() {
  // A second close finds the window hidden and raises no second OnClose.
  if (!FWindow || !gtk_widget_get_visible(W(FWindow))) return;
  ReadWindow();
  gtk_widget_hide(W(FWindow));
  if (OnClose) OnClose(this);
}

Boolean TFindDialog::Showing() const { return FWindow && gtk_widget_get_visible(W(FWindow)); }

// Builds the window if need be without showing it, then goes through the same clicked signal as
// the user's mouse. The handler runs under GuardCallback, so RaiseKeptException is called once GTK
// has returned.
void TFindDialog::Click(TFindDialogButton Button) {
  Build();
  if (void* b = FButtons[Button]) gtk_button_clicked(GTK_BUTTON(W(b)));
  ui_internal::RaiseKeptException();
}

void TFindDialog::ReadWindow() {
  if (!FWindow) return;
  FOptions = Options();
  FFindText = EntryText(FFindEntry);
  if (FReplace) FReplaceText = EntryText(FReplaceEntry);
}

void TFindDialog::ButtonClicked(TFindDialogButton Button) {
  if (Button == fdbCancel) {
    CloseDialog();
    return;
  }
  ReadWindow();
  // Exactly one action flag is left for the handler: after a Replace All, Find Next drops
  // frReplaceAll and sets frFindNext. Options() keeps these flags because it replaces only the
  // three switches.
  FOptions = FOptions - TFindOptions{frFindNext, frReplace, frReplaceAll};
  switch (Button) {
    case fdbFindNext:
      FOptions.Include(frFindNext);
      if (OnFind) OnFind(this);
      break;
    case fdbReplace:
      FOptions.Include(frReplace);
      DoReplace();
      break;
    case fdbReplaceAll:
      FOptions.Include(frReplaceAll);
      DoReplace();
      break;
    default: break;
  }
}

TReplaceDialog::TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner, true) {}

}  // namespace ht
