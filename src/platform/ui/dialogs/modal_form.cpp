/*
 * Runs a form in a nested GLib main loop until a result is accepted. Keys, buttons and the close
 * box all lead to SetModalResult, which puts the result to the close query and quits the loop if
 * it is allowed; ShowModal then undoes its setup and returns the result. The loop pointer doubles
 * as the modal flag, so it is set before the form is shown and cleared before it is hidden.
 * Mapping the window queues one idle call that reports the form to the shown hook.
 */
#include "platform/ui/dialogs/modal_form.h"

#include <gtk/gtk.h>

#include "platform/ui/controls/push_button.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"

namespace ht {

HT_DEFINE_CLASS(TModalForm)

namespace {

TModalFormShownHook& ShownHook() {
  static TModalFormShownHook hook;
  return hook;
}

gboolean KeyPressed(GtkWidget* Window, GdkEventKey* Event, gpointer Data) {
  auto* form = static_cast<TModalForm*>(Data);
  if (!form->Modal()) return FALSE;
  if (Event->keyval == GDK_KEY_Escape && form->CancelButton) {
    form->CancelButton->Click();
    return TRUE;
  }
  if ((Event->keyval == GDK_KEY_Return || Event->keyval == GDK_KEY_KP_Enter) && form->DefaultButton) {
    // A focused button takes Return as its own press.
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(Window));
    // FALSE passes the key on, so the focused button is pressed instead of the default one.
    if (focus && GTK_IS_BUTTON(focus)) return FALSE;
    form->DefaultButton->Click();
    return TRUE;
  }
  return FALSE;
}

gboolean Mapped(GtkWidget*, GdkEvent*, gpointer Data) {
  static_cast<TModalForm*>(Data)->ScheduleShown();
  return FALSE;
}

}  // namespace

TModalForm::TModalForm(TComponent* AOwner) : TCustomForm(AOwner) {
  FKeyHandler = g_signal_connect(NativeWidget(), "key-press-event", G_CALLBACK(KeyPressed), this);
  // The close box asks for Cancel: the close query decides, and the form never just hides under its loop.
  OnClose = [this](TObject*, TCloseAction& Action) {
    if (!Modal()) return;
    Action = caNone;
    SetModalResult(mrCancel);
  };
}

TModalForm::~TModalForm() {
  // The queued call holds a bare pointer to this form and must not outlive it.
  if (FShownIdle) g_source_remove(FShownIdle);
  if (FLoop && g_main_loop_is_running(static_cast<GMainLoop*>(FLoop))) g_main_loop_quit(static_cast<GMainLoop*>(FLoop));
  if (FKeyHandler) g_signal_handler_disconnect(NativeWidget(), FKeyHandler);
}

Boolean TModalForm::CloseQuery(TModalResult Result) {
  // The handler can read the proposed result from ModalResult() while it decides; the earlier
  // value is put back whatever the answer, and SetModalResult stores the final one.
  const TModalResult saved = FModalResult;
  FModalResult = Result;
  Boolean canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  FModalResult = saved;
  return canClose;
}

void TModalForm::SetModalResult(TModalResult Value) {
  if (Value == mrNone || !Modal()) {
    FModalResult = Value;
    return;
  }
  if (!CloseQuery(Value)) {
    FModalResult = mrNone;
    return;
  }
  FModalResult = Value;
  auto* loop = static_cast<GMainLoop*>(FLoop);
  // A result given while the form is still being shown finds the loop not yet running; ShowModal
  // sees the stored result and never starts it.
  if (g_main_loop_is_running(loop)) g_main_loop_quit(loop);
}

TModalResult TModalForm::ShowModal() {
  if (Modal()) return mrCancel;
  HtRequireDisplay();
  FModalResult = mrNone;
  GtkWindow* window = GTK_WINDOW(NativeWidget());
  if (CenterOnScreen)
    SetBounds((ScreenWidth() - Width()) / 2, (ScreenHeight() - Height()) / 2, Width(), Height());
  gtk_window_set_modal(window, TRUE);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  FLoop = loop;
  FShownReported = false;
  const gulong mapped = g_signal_connect(window, "map-event", G_CALLBACK(Mapped), this);
  Show();
  // A hook (or a handler run while showing) may already have given the result.
  if (FModalResult == mrNone) g_main_loop_run(loop);
  g_signal_handler_disconnect(window, mapped);
  // A form answered before the idle call ran still has it queued; removing it keeps the hook from
  // hearing a finished form.
  if (FShownIdle) g_source_remove(FShownIdle);
  FShownIdle = 0;
  FLoop = nullptr;
  g_main_loop_unref(loop);
  gtk_window_set_modal(window, FALSE);
  Hide();
  (void)HtProcessMessages();
  return FModalResult;
}

void TModalForm::ScheduleShown() {
  if (FShownReported || FShownIdle || !Modal()) return;
  // Heard from the main loop once the window's own handlers of this round have run.
  FShownIdle = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer D) -> gboolean {
        auto* form = static_cast<TModalForm*>(D);
        // Cleared before the hook runs: the source ends with this call, and its id must not be
        // removed again by ShowModal once the hook has set a result.
        form->FShownIdle = 0;
        form->FShownReported = true;
        if (form->Modal() && ShownHook()) ShownHook()(*form);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void SetModalFormShownHook(TModalFormShownHook Hook) { ShownHook() = std::move(Hook); }

}  // namespace ht
