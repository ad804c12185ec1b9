/*
 * Lays a small black GTK widget over a host control and decides when it is on screen. The owner's
 * calls, the host's focus signals and the blink timer change or re-read the same few fields, and
 * their paths end in Apply, which places or hides the bar accordingly. SetPos and Show go through
 * RestartBlink, so a moved caret starts with a full on phase; the timer then flips the phase until
 * the caret is hidden or the desktop's timeout has passed. The host must outlive the caret, whose
 * destructor still uses the host's widget.
 */
#include "platform/ui/control_caret.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"

namespace ht {

namespace {

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

// The desktop's blink settings: the whole period in milliseconds (0: no blinking) and how long a caret that was not
// moved keeps blinking, in milliseconds.
void BlinkSettings(Integer& Period, UInt64& Timeout) {
  gboolean blink = TRUE;
  gint time = 1200, timeout = 10;
  g_object_get(gtk_settings_get_default(), "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &time,
               "gtk-cursor-blink-timeout", &timeout, nullptr);
  Period = blink && time > 0 ? time : 0;
  // The desktop gives this in seconds: 10 becomes 10000 ms. With 0 the blinking has no end, since
  // BlinkTick tests for a positive timeout first.
  Timeout = timeout > 0 ? static_cast<UInt64>(timeout) * 1000 : 0;
}

gboolean DrawBar(GtkWidget* widget, cairo_t* cr, gpointer) {
  (void)widget;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

}  // namespace

THtControlCaret::THtControlCaret(TWinControl& Host) : FHost(Host) {
  HtRequireDisplay();
  // A window of its own without input events: it lies above the control's drawing and lets the pointer through.
  GtkWidget* bar = gtk_drawing_area_new();
  // Takes over the floating reference, so the bar stays alive while it is in no container; Apply
  // puts it into the host when it is first shown.
  g_object_ref_sink(bar);
  gtk_widget_set_events(bar, 0);
  gtk_widget_set_can_focus(bar, FALSE);
  gtk_widget_set_size_request(bar, 1, 1);
  g_signal_connect(bar, "draw", G_CALLBACK(DrawBar), nullptr);
  FWidget = bar;
  GtkWidget* host = W(FHost.NativeWidget());
  FFocusIn = g_signal_connect_swapped(host, "focus-in-event", G_CALLBACK(+[](gpointer self) {
                                        static_cast<THtControlCaret*>(self)->Apply();
                                        return FALSE;
                                      }),
                                      this);
  FFocusOut = g_signal_connect_swapped(host, "focus-out-event", G_CALLBACK(+[](gpointer self) {
                                         static_cast<THtControlCaret*>(self)->Apply();
                                         return FALSE;
                                       }),
                                       this);
}

THtControlCaret::~THtControlCaret() {
  // The timer and both focus handlers carry this pointer, so they go before the widget does.
  StopBlink();
  GtkWidget* host = W(FHost.NativeWidget());
  if (FFocusIn) g_signal_handler_disconnect(host, FFocusIn);
  if (FFocusOut) g_signal_handler_disconnect(host, FFocusOut);
  if (gtk_widget_get_parent(W(FWidget))) gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(W(FWidget))), W(FWidget));
  gtk_widget_destroy(W(FWidget));
  g_object_unref(W(FWidget));
}

void THtControlCaret::Create(Integer Width, Integer Height) {
  FExists = true;
  // A timer still running is left alone: its next tick finds Shown() False and ends itself.
  // Destroy and Hide rely on the same.
  FShown = false;
  FWidth = std::max(Width, 1);
  FHeight = std::max(Height, 1);
  gtk_widget_set_size_request(W(FWidget), FWidth, FHeight);
  Apply();
}

void THtControlCaret::Destroy() {
  FExists = false;
  FShown = false;
  Apply();
}

void THtControlCaret::SetPos(Integer X, Integer Y) {
  FX = X;
  FY = Y;
  RestartBlink();
}

void THtControlCaret::Show() {
  if (!FExists) return;
  FShown = true;
  RestartBlink();
}

void THtControlCaret::Hide() {
  FShown = false;
  Apply();
}

bool THtControlCaret::Visible() const { return Shown() && FHost.Focused(); }

void THtControlCaret::RestartBlink() {
  FBlinkOn = true;
  FLastMove = GetTickCount64();
  StopBlink();
  Integer period = 0;
  UInt64 timeout = 0;
  BlinkSettings(period, timeout);
  // One tick per half period: 1200 ms gives 600 ms on and 600 ms off. A period of 1 would halve to
  // 0, hence the lower limit.
  if (period > 0 && Shown()) FTimer = g_timeout_add(static_cast<guint>(std::max(period / 2, 1)),
                                                    reinterpret_cast<GSourceFunc>(BlinkTick), this);
  Apply();
}

void THtControlCaret::StopBlink() {
  if (FTimer) g_source_remove(FTimer);
  // Cleared so that the same source is not removed twice.
  FTimer = 0;
}

int THtControlCaret::BlinkTick(void* Self) {
  auto* c = static_cast<THtControlCaret*>(Self);
  Integer period = 0;
  UInt64 timeout = 0;
  BlinkSettings(period, timeout);
  // A caret left alone long enough stops blinking, on.
  if (period == 0 || !c->Shown() || (timeout > 0 && GetTickCount64() - c->FLastMove >= timeout)) {
    c->FBlinkOn = true;
    // Returning G_SOURCE_REMOVE destroys the source, so its id must be forgotten here or StopBlink
    // would remove it again.
    c->FTimer = 0;
    c->Apply();
    return G_SOURCE_REMOVE;
  }
  c->FBlinkOn = !c->FBlinkOn;
  c->Apply();
  return G_SOURCE_CONTINUE;
}

void THtControlCaret::Apply() {
  GtkWidget* bar = W(FWidget);
  GtkWidget* host = W(FHost.NativeWidget());
  const bool show = Visible() && FBlinkOn;
  if (show) {
    // The bar joins the host once and stays its child while hidden; later calls only move it.
    if (!gtk_widget_get_parent(bar)) {
      gtk_fixed_put(GTK_FIXED(host), bar, FX, FY);
    } else {
      gtk_fixed_move(GTK_FIXED(host), bar, FX, FY);
    }
    gtk_widget_set_size_request(bar, FWidth, FHeight);
    gtk_widget_show(bar);
    // Above the drawing area and the bars made before it.
    if (GdkWindow* window = gtk_widget_get_window(bar))
      if (gtk_widget_get_realized(bar)) gdk_window_raise(window);
  } else {
    gtk_widget_hide(bar);
  }
}

}  // namespace ht
