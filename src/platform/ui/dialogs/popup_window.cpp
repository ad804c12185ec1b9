/*
 * Runs a borderless popup that takes no keyboard focus, can be resized by dragging its edges, can
 * have a non-rectangular shape and can slide into view. A capture-phase drag gesture asks
 * NCHitTest about each press on the popup's own pixels and turns an edge code into new bounds
 * through PopupResizedBounds. Shape and slide share one path: SetShape stores a pixel mask, the
 * slide timer moves FSlideFraction, and ApplyShape combines both into the window's region.
 * FSlideSource is nonzero only while a slide timer is pending, so ShowNoActivate, a new slide and
 * the destructor can cancel it.
 */
#include "platform/ui/dialogs/popup_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/system_info.h"
#include "platform/ui/ui_internal.h"

namespace ht {

HT_DEFINE_CLASS(THtPopupForm)

Integer PopupEdgeHitTest(const TRect& Bounds, const TPoint& P, Integer Inherited, Integer Margin) {
  // Both margins are half-open like the rectangle: with Left 0, Right 100 and Margin 4, X 3 is on
  // the left edge and 4 is not, 96 is on the right edge and 95 is not. Points beyond Bounds count
  // as edge too.
  const bool top = P.Y < Bounds.Top + Margin, bottom = P.Y >= Bounds.Bottom - Margin;
  const bool left = P.X < Bounds.Left + Margin, right = P.X >= Bounds.Right - Margin;
  // Corners go first, since a corner point also satisfies both single-edge tests.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (top) return HTTOP;
  if (left) return HTLEFT;
  if (bottom) return HTBOTTOM;
  if (right) return HTRIGHT;
  return Inherited;
}

// Moves only the sides named by Code and stops them MinSide short of the opposite side, which
// stays put. Dragging the left edge of 100..300 by DX 250 with MinSide 50 gives min(350, 250) =
// 250, so the width ends at 50. A code that names no edge returns Bounds unchanged.
TRect PopupResizedBounds(const TRect& Bounds, Integer Code, Integer DX, Integer DY, Integer MinSide) {
  TRect r = Bounds;
  const bool left = Code == HTLEFT || Code == HTTOPLEFT || Code == HTBOTTOMLEFT;
  const bool right = Code == HTRIGHT || Code == HTTOPRIGHT || Code == HTBOTTOMRIGHT;
  const bool top = Code == HTTOP || Code == HTTOPLEFT || Code == HTTOPRIGHT;
  const bool bottom = Code == HTBOTTOM || Code == HTBOTTOMLEFT || Code == HTBOTTOMRIGHT;
  if (left) r.Left = std::min(Bounds.Left + DX, Bounds.Right - MinSide);
  if (right) r.Right = std::max(Bounds.Right + DX, Bounds.Left + MinSide);
  if (top) r.Top = std::min(Bounds.Top + DY, Bounds.Bottom - MinSide);
  if (bottom) r.Bottom = std::max(Bounds.Bottom + DY, Bounds.Top + MinSide);
  return r;
}

namespace {
GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

// Screen coordinates are used because a left or top drag moves the window itself, which would
// shift window-relative ones. The cursor position stands in when the event has none.
TPoint RootPointOf(GtkGesture* gesture) {
  const GdkEvent* e = gtk_gesture_get_last_event(gesture, gtk_gesture_single_get_current_sequence(
                                                              GTK_GESTURE_SINGLE(gesture)));
  gdouble x = 0, y = 0;
  if (!e || !gdk_event_get_root_coords(e, &x, &y)) return GetCursorPos();
  return TPoint{static_cast<Integer>(std::lround(x)), static_cast<Integer>(std::lround(y))};
}
}  // namespace

// The edge drag: a press is looked at before the window's children see it, and taken only on an edge.
struct TPopupSignals {
  static void Begin(GtkGestureDrag* drag, gdouble, gdouble, gpointer p) {
    auto* form = static_cast<THtPopupForm*>(p);
    GtkGesture* gesture = GTK_GESTURE(drag);
    const TPoint pointer = RootPointOf(gesture);
    // Only a press on the popup's own pixels is a press on its frame: one on a control inside belongs to it.
    const GdkEvent* e =
        gtk_gesture_get_last_event(gesture, gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture)));
    GtkWidget* target = e ? gtk_get_event_widget(const_cast<GdkEvent*>(e)) : nullptr;
    const bool own = target == W(form->NativeWidget()) || target == W(form->ClientWidget());
    Integer code = HTCLIENT;
    if (own) ui_internal::GuardCallback([&] { code = form->EdgeResize ? form->NCHitTest(pointer) : HTCLIENT; });
    // The range test relies on the edge and corner codes lying together between HTLEFT and
    // HTBOTTOMRIGHT. Denying the sequence lets the press go on to the controls.
    if (code < HTLEFT || code > HTBOTTOMRIGHT) {
      gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_DENIED);
      return;
    }
    gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
    // The starting bounds and pointer stay fixed for the whole drag; Update applies the total
    // distance to them, so a side held at the minimum follows the pointer again once it comes
    // back.
    form->FResizeCode = code;
    form->FResizeStart = form->BoundsRect();
    form->FResizePointer = pointer;
  }
  static void Update(GtkGestureDrag* drag, gdouble, gdouble, gpointer p) {
    auto* form = static_cast<THtPopupForm*>(p);
    if (form->FResizeCode == HTNOWHERE) return;
    const TPoint pointer = RootPointOf(GTK_GESTURE(drag));
    const TRect r = PopupResizedBounds(form->FResizeStart, form->FResizeCode, pointer.X - form->FResizePointer.X,
                                       pointer.Y - form->FResizePointer.Y);
    ui_internal::GuardCallback([&] { form->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); });
  }
  static void End(GtkGestureDrag*, gdouble, gdouble, gpointer p) {
    static_cast<THtPopupForm*>(p)->FResizeCode = HTNOWHERE;
  }
};

THtPopupForm::THtPopupForm(TComponent* AOwner) : TCustomForm(AOwner, TPopupKind{}) {
  GtkWidget* window = W(NativeWidget());
  gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
  gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  GtkGesture* drag = gtk_gesture_drag_new(window);
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
  // Capture runs from the window down, so Begin decides before a child handles the press.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drag), GTK_PHASE_CAPTURE);
  g_signal_connect(drag, "drag-begin", G_CALLBACK(TPopupSignals::Begin), this);
  g_signal_connect(drag, "drag-update", G_CALLBACK(TPopupSignals::Update), this);
  g_signal_connect(drag, "drag-end", G_CALLBACK(TPopupSignals::End), this);
  FGesture = drag;
}

THtPopupForm::~THtPopupForm() {
  // The controls on the popup go while its window is whole.
  BeginDestruction();
  // The timer and the gesture handlers hold a bare pointer to this form, so both must be cut off
  // before it is gone.
  if (FSlideSource) g_source_remove(FSlideSource);
  FSlideSource = 0;
  if (FGesture) {
    g_signal_handlers_disconnect_by_data(FGesture, this);
    g_object_unref(FGesture);
  }
}

// Cuts a running slide short: the fraction must be 1.0 before ApplyShape, or the window would stay
// clipped at the last step.
void THtPopupForm::ShowNoActivate() {
  if (FSlideSource) {
    g_source_remove(FSlideSource);
    FSlideSource = 0;
    FSlideFraction = 1.0;
    ApplyShape();
  }
  Show();
}

Byte THtPopupForm::Opacity() const {
  const double o = gtk_widget_get_opacity(W(NativeWidget()));
  return static_cast<Byte>(std::clamp<long>(std::lround(o * 255.0), 0, 255));
}

// With this answer Begin denies the press even when EdgeResize is set; a drag starts only where an
// edge code is returned.
Integer THtPopupForm::NCHitTest(const TPoint&) { return HTCLIENT; }

// Inside holds one byte per pixel, row by row, nonzero meaning visible. A nonpositive size or too
// few bytes drops the shape, which makes the whole rectangle visible again.
void THtPopupForm::SetShape(Integer AWidth, Integer AHeight, const std::vector<Byte>& Inside) {
  if (AWidth <= 0 || AHeight <= 0 || Inside.size() < static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight)) {
    FShapeWidth = FShapeHeight = 0;
    FShape.clear();
  } else {
    FShapeWidth = AWidth;
    FShapeHeight = AHeight;
    FShape = Inside;
  }
  ApplyShape();
}

// The visible part: the shape (or the whole window) cut to the part a slide has revealed so far.
void THtPopupForm::ApplyShape() {
  GtkWidget* window = W(NativeWidget());
  const bool sliding = FSlideFraction < 1.0;
  if (FShape.empty() && !sliding) {
    // A null region removes the clipping. The input shape is always set along with the visible
    // one, so that hidden pixels take no clicks.
    gtk_widget_shape_combine_region(window, nullptr);
    gtk_widget_input_shape_combine_region(window, nullptr);
    return;
  }
  cairo_region_t* region = cairo_region_create();
  if (FShape.empty()) {
    const cairo_rectangle_int_t all{0, 0, std::max(Width(), 1), std::max(Height(), 1)};
    cairo_region_union_rectangle(region, &all);
  } else {
    for (Integer y = 0; y < FShapeHeight; ++y) {
      const Byte* row = FShape.data() + static_cast<size_t>(y) * FShapeWidth;
      // Each stretch of nonzero bytes becomes one rectangle instead of one per pixel: the row 0 1
      // 1 0 1 adds x 1 width 2 and x 4 width 1.
      for (Integer x = 0; x < FShapeWidth;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        Integer end = x;
        while (end < FShapeWidth && row[end]) ++end;
        const cairo_rectangle_int_t run{x, y, end - x, 1};
        cairo_region_union_rectangle(region, &run);
        x = end;
      }
    }
  }
  if (sliding) {
    const Integer h = std::max(Height(), 1);
    // At least one pixel row is kept, even at fraction 0. For height 200 and fraction 0.25, 50
    // rows show, starting at y 0 from the top or y 150 from the bottom.
    const Integer shown = std::clamp<Integer>(static_cast<Integer>(std::lround(h * FSlideFraction)), 1, h);
    const cairo_rectangle_int_t part{0, FSlideFromTop ? 0 : h - shown, std::max(Width(), 1), shown};
    cairo_region_intersect_rectangle(region, &part);
  }
  gtk_widget_shape_combine_region(window, region);
  gtk_widget_input_shape_combine_region(window, region);
  cairo_region_destroy(region);
}

void THtPopupForm::ShowSliding(bool FromTop, Cardinal Ms) {
  if (FSlideSource) g_source_remove(FSlideSource);
  FSlideSource = 0;
  FSlideFromTop = FromTop;
  // At least 1, because SlideStep divides by it.
  FSlideMs = std::max<Cardinal>(Ms, 1);
  FSlideStart = GetTickCount64();
  FSlideFraction = 0.0;
  // Clipping comes before Show, so the full window does not flash up first.
  ApplyShape();
  Show();
  FSlideSource = g_timeout_add(10, +[](gpointer p) -> gboolean {
    auto* form = static_cast<THtPopupForm*>(p);
    form->SlideStep();
    return form->FSlideSource ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }, this);
}

// Progress follows the clock rather than the number of ticks, so late ticks do not lengthen the
// slide: 50 ms into 200 gives 0.25.
void THtPopupForm::SlideStep() {
  const double elapsed = static_cast<double>(GetTickCount64() - FSlideStart);
  FSlideFraction = std::min(1.0, elapsed / FSlideMs);
  // Clearing the id makes the timer callback return G_SOURCE_REMOVE and keeps later code from
  // removing a source that has already ended.
  if (FSlideFraction >= 1.0) FSlideSource = 0;
  ApplyShape();
}

}  // namespace ht
