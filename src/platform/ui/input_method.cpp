/*
 * Ties a GTK input-method context to one control's widget and turns the context's signals into
 * calls of the four handlers. Key events of the widget are fed to the context first, and the
 * context may emit its signals while it reads a key. FStroke and FStrokePending carry the press
 * being read from the event handler to TakeKeyStroke, which a commit handler can call. The context
 * also depends on being told the widget's window and its focus changes, so both are passed on from
 * the constructor onwards.
 */
#include "platform/ui/input_method.h"

#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/ui_internal.h"

namespace ht {

namespace {

// The header holds both GTK pointers as void* and so needs no GTK include; these casts restore the
// types without a run-time check.
GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }
GtkIMContext* C(void* p) { return static_cast<GtkIMContext*>(p); }

THtInputMethod* Self(gpointer p) { return static_cast<THtInputMethod*>(p); }

}  // namespace

THtInputMethod::THtInputMethod(TWinControl& Control) {
  HtRequireDisplay();
  FWidget = Control.ClientWidget();
  GtkIMContext* context = gtk_im_multicontext_new();
  FContext = context;
  // The context's signals, each passed on to its handler (an exception stays on this side of GTK).
  g_signal_connect(context, "preedit-start", G_CALLBACK(+[](GtkIMContext*, gpointer p) {
                     THtInputMethod* m = Self(p);
                     if (m->OnPreeditStart) ui_internal::GuardCallback([m] { m->OnPreeditStart(); });
                   }),
                   this);
  // The signal carries no text, so the current composition is read back from the context, and only
  // when a handler is set.
  g_signal_connect(context, "preedit-changed", G_CALLBACK(+[](GtkIMContext*, gpointer p) {
                     THtInputMethod* m = Self(p);
                     if (!m->OnPreeditChanged) return;
                     const String text = m->PreeditText();
                     ui_internal::GuardCallback([m, &text] { m->OnPreeditChanged(text); });
                   }),
                   this);
  g_signal_connect(context, "commit", G_CALLBACK(+[](GtkIMContext*, gchar* str, gpointer p) {
                     THtInputMethod* m = Self(p);
                     if (!m->OnCommit || !str) return;
                     const String text = Utf8ToUtf16(str);
                     ui_internal::GuardCallback([m, &text] { m->OnCommit(text); });
                   }),
                   this);
  g_signal_connect(context, "preedit-end", G_CALLBACK(+[](GtkIMContext*, gpointer p) {
                     THtInputMethod* m = Self(p);
                     if (m->OnPreeditEnd) ui_internal::GuardCallback([m] { m->OnPreeditEnd(); });
                   }),
                   this);
  // Key events reach the context before the control's key handling: the "event" signal comes first.
  // A press's stroke stays at hand while the context reads it: a result committed on it types as that key.
  FEventHandler = g_signal_connect(W(FWidget), "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* e, gpointer p) -> gboolean {
                                     // "event" fires for every kind of event; FALSE lets the
                                     // others go on to their own signals.
                                     if (e->type != GDK_KEY_PRESS && e->type != GDK_KEY_RELEASE) return FALSE;
                                     THtInputMethod* m = Self(p);
                                     const bool press = e->type == GDK_KEY_PRESS;
                                     m->FStroke.KeyVal = e->key.keyval;
                                     m->FStroke.State = static_cast<unsigned>(e->key.state);
                                     m->FStroke.Release = !press;
                                     m->FStroke.HardwareKeycode = e->key.hardware_keycode;
                                     // Must be set before the context reads the key, since a
                                     // commit can arrive inside that call. A release is never
                                     // pending, so it cannot be taken as typing.
                                     m->FStrokePending = press;
                                     const gboolean taken = gtk_im_context_filter_keypress(C(m->FContext), &e->key);
                                     // A stroke whose result was typed is the control's no more, whatever the
                                     // context answered.
                                     const bool typed = press && !m->FStrokePending;
                                     // Ends the offer, so a commit that arrives later is not tied
                                     // to this key.
                                     m->FStrokePending = false;
                                     // TRUE stops GTK from emitting the specific key signal.
                                     // Example: a press sets the flag, the commit handler takes
                                     // the stroke and clears it, so typed is true and the control
                                     // does not get the key a second time, even with taken FALSE.
                                     return taken || typed;
                                   }),
                                   this);
  FFocusIn = g_signal_connect_swapped(W(FWidget), "focus-in-event", G_CALLBACK(+[](gpointer p) -> gboolean {
                                        gtk_im_context_focus_in(C(Self(p)->FContext));
                                        return FALSE;
                                      }),
                                      this);
  FFocusOut = g_signal_connect_swapped(W(FWidget), "focus-out-event", G_CALLBACK(+[](gpointer p) -> gboolean {
                                         gtk_im_context_focus_out(C(Self(p)->FContext));
                                         return FALSE;
                                       }),
                                       this);
  FRealize = g_signal_connect_swapped(W(FWidget), "realize", G_CALLBACK(+[](gpointer p) { Self(p)->AttachWindow(); }),
                                      this);
  // Covers a widget realized before this point, for which the signal above has already passed.
  AttachWindow();
  // A widget that already has the focus sends no focus-in event now, so the context is told
  // directly.
  if (gtk_widget_has_focus(W(FWidget))) gtk_im_context_focus_in(context);
}

THtInputMethod::~THtInputMethod() {
  GtkWidget* w = W(FWidget);
  // The widget outlives this object, so handlers left on it would be called with a dangling
  // pointer.
  for (unsigned long h : {FEventHandler, FFocusIn, FFocusOut, FRealize})
    if (h) g_signal_handler_disconnect(w, h);
  // Cut before the calls below, so that nothing the context emits while it is taken down, or
  // afterwards if GTK still holds a reference, reaches this object.
  g_signal_handlers_disconnect_by_data(C(FContext), this);
  gtk_im_context_set_client_window(C(FContext), nullptr);
  g_object_unref(C(FContext));
}

void THtInputMethod::AttachWindow() {
  // An unrealized widget has no window yet; the "realize" handler calls this again once there is
  // one.
  if (gtk_widget_get_realized(W(FWidget))) gtk_im_context_set_client_window(C(FContext), gtk_widget_get_window(W(FWidget)));
}

void THtInputMethod::SetCursorLocation(Integer X, Integer Y, Integer Wd, Integer H) {
  GdkRectangle r{X, Y, Wd, H};
  gtk_im_context_set_cursor_location(C(FContext), &r);
}

bool THtInputMethod::TakeKeyStroke(THtKeyStroke& Stroke) {
  if (!FStrokePending) return false;
  // Clearing the flag also tells the event handler that this press was typed.
  FStrokePending = false;
  Stroke = FStroke;
  return true;
}

void THtInputMethod::Reset() { gtk_im_context_reset(C(FContext)); }

String THtInputMethod::PreeditText() const {
  gchar* str = nullptr;
  // GTK allocates the string and the caller frees it; the attributes and the cursor position are
  // not asked for.
  gtk_im_context_get_preedit_string(C(FContext), &str, nullptr, nullptr);
  String text = str ? Utf8ToUtf16(str) : String();
  g_free(str);
  return text;
}

}  // namespace ht
