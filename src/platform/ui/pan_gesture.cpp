#include "platform/ui/pan_gesture.h"

#include <gtk/gtk.h>

#include <cmath>

#include "platform/ui/controls.h"
#include "platform/ui/ui_internal.h"

namespace ht {

THtPanGesture::THtPanGesture(TWinControl& Host, TPanEvent OnPan) : FOnPan(std::move(OnPan)) {
  GtkWidget* widget = static_cast<GtkWidget*>(Host.NativeWidget());
  gtk_widget_add_events(widget, GDK_TOUCH_MASK);
  GtkGesture* gesture = gtk_gesture_drag_new(widget);
  FGesture = gesture;
  gtk_gesture_single_set_touch_only(GTK_GESTURE_SINGLE(gesture), TRUE);
  // Seen before the control turns the touch into pointer events, and never claimed: the presses still come.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
  g_signal_connect(gesture, "drag-begin", G_CALLBACK(+[](GtkGestureDrag* Drag, gdouble X, gdouble Y, gpointer p) {
                     auto* self = static_cast<THtPanGesture*>(p);
                     // A finger on a scroll bar or on a control that the host holds is that widget's: the
                     // capture phase sees it first, but the view must not pan under it.
                     GtkGesture* g = GTK_GESTURE(Drag);
                     GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(g));
                     const GdkEvent* event = gtk_gesture_get_last_event(g, sequence);
                     GtkWidget* target = event ? gtk_get_event_widget(const_cast<GdkEvent*>(event)) : nullptr;
                     GtkWidget* host = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(g));
                     if (target && target != host && !GTK_IS_DRAWING_AREA(target)) {
                       gtk_gesture_set_state(g, GTK_EVENT_SEQUENCE_DENIED);
                       return;
                     }
                     self->FStartX = X;
                     self->FStartY = Y;
                     self->Report(0, 0, 0);
                   }),
                   this);
  g_signal_connect(gesture, "drag-update", G_CALLBACK(+[](GtkGestureDrag*, gdouble DX, gdouble DY, gpointer p) {
                     static_cast<THtPanGesture*>(p)->Report(1, DX, DY);
                   }),
                   this);
  g_signal_connect(gesture, "drag-end", G_CALLBACK(+[](GtkGestureDrag*, gdouble DX, gdouble DY, gpointer p) {
                     static_cast<THtPanGesture*>(p)->Report(2, DX, DY);
                   }),
                   this);
}

THtPanGesture::~THtPanGesture() {
  g_signal_handlers_disconnect_by_data(FGesture, this);
  g_object_unref(FGesture);
}

void THtPanGesture::Report(Integer Phase, double OffsetX, double OffsetY) {
  // A pan that was refused at its beginning reports nothing, not even its end.
  if (Phase == 0)
    FActive = true;
  else if (!FActive)
    return;
  if (Phase == 2) FActive = false;
  const Integer x = static_cast<Integer>(std::lround(FStartX + OffsetX));
  const Integer y = static_cast<Integer>(std::lround(FStartY + OffsetY));
  ui_internal::GuardCallback([this, Phase, x, y] {
    if (FOnPan) FOnPan(Phase, x, y);
  });
}

}  // namespace ht
