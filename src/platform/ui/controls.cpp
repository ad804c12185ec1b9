/*
 * Gives controls and forms their native GTK widgets and carries calls and events between the two
 * sides. A setter such as SetBounds stores the value and then pushes it to the widget; GTK's
 * signals come in through TWidgetSignals, which converts their data and calls the control's
 * handlers, whose base versions fire the On events. A plain control is a single HtFixed, while a
 * form has an outer window with an HtFixed client inside, and child controls are placed in their
 * parent's client. Both directions share the stored bounds and compare before acting, so a size
 * set by the program does not come back as a second Resize.
 */
#include "platform/ui/controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "base/graphics_routines.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"
#include "platform/ui/ui_internal.h"

// ---- HtFixed: a GtkFixed with a window of its own whose size is the size its control asks for ----
//
// GtkFixed asks for the box around its children and places each child at its minimum size. A control's window
// must have exactly the size its control sets, whatever its children do: children (Exact) report that size as
// minimum and natural size; the client area of a top-level window (not Exact) reports it as natural size only,
// so that the user can still make the window smaller.

struct HtFixed {
  // Must stay the first member: GObject treats a pointer to this struct as a pointer to its parent
  // type.
  GtkFixed Parent;
  gint Width;
  gint Height;
  gboolean Exact;
};
struct HtFixedClass {
  GtkFixedClass ParentClass;
};

// Also defines ht_fixed_get_type and ht_fixed_parent_class, which the focus code uses to reach
// GtkFixed's own behaviour.
G_DEFINE_TYPE(HtFixed, ht_fixed, GTK_TYPE_FIXED)

namespace {
HtFixed* AsHtFixed(GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_CAST(w, ht_fixed_get_type(), HtFixed); }

// With Width 200 an exact widget reports 200 for both sizes, and a form's client reports minimum 1
// and natural 200. A width of 0 gives 0 for both. The height works the same way.
void HtFixedPreferredWidth(GtkWidget* w, gint* minimum, gint* natural) {
  HtFixed* f = AsHtFixed(w);
  *natural = std::max(f->Width, 0);
  *minimum = f->Exact ? *natural : std::min(*natural, 1);
}
void HtFixedPreferredHeight(GtkWidget* w, gint* minimum, gint* natural) {
  HtFixed* f = AsHtFixed(w);
  *natural = std::max(f->Height, 0);
  *minimum = f->Exact ? *natural : std::min(*natural, 1);
}
}  // namespace

namespace ht {
namespace {
// Declared ahead because the class setup needs its address, while its body needs ControlOf,
// defined further down.
gboolean HtFixedFocus(GtkWidget* w, GtkDirectionType direction);
}  // namespace
}  // namespace ht

static void ht_fixed_class_init(HtFixedClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_width = HtFixedPreferredWidth;
  widget->get_preferred_height = HtFixedPreferredHeight;
  widget->focus = ht::HtFixedFocus;
}

static void ht_fixed_init(HtFixed* self) {
  self->Width = 0;
  self->Height = 0;
  self->Exact = TRUE;
  // GtkFixed has no window by default; with one, the control gets its own events, in coordinates
  // that start at its own corner.
  gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
}

namespace ht {

HT_DEFINE_CLASS(TWinControl)
HT_DEFINE_CLASS(TCustomForm)

namespace {

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

// The control whose client area the widget is (set when its signals are connected); nullptr for others.
TWinControl* ControlOf(GtkWidget* w) { return static_cast<TWinControl*>(g_object_get_data(G_OBJECT(w), "ht-control")); }

// The focus chain (Tab and Shift+Tab): a control takes the focus itself when it is a tab stop, and its child controls
// come after it (before it going backwards). GTK's containers walk their children only when they cannot take the
// focus themselves, and every control's window can, so the walk over the children runs with that switched off.
gboolean HtFixedChildFocus(GtkWidget* w, GtkDirectionType direction) {
  const gboolean can = gtk_widget_get_can_focus(w);
  gtk_widget_set_can_focus(w, FALSE);
  const gboolean moved = GTK_WIDGET_CLASS(ht_fixed_parent_class)->focus(w, direction);
  // Put back whatever the walk returned; otherwise the control could no longer take the focus.
  gtk_widget_set_can_focus(w, can);
  return moved;
}

// For a tab stop P with the tab stops A and B inside, going forward visits P, A, B and going
// backwards B, A, P. Returning FALSE means that the focus found no place here, so the container
// around this one carries on.
gboolean HtFixedFocus(GtkWidget* w, GtkDirectionType direction) {
  // A window showing without a focus gives it to its client area as before, not to the first tab stop.
  GtkWidget* top = gtk_widget_get_toplevel(w);
  if (!GTK_IS_WINDOW(top) || !gtk_window_get_focus(GTK_WINDOW(top)))
    return GTK_WIDGET_CLASS(ht_fixed_parent_class)->focus(w, direction);
  const bool backward = direction == GTK_DIR_TAB_BACKWARD;
  // Going backwards from the control itself leaves it, as its children come after it in the chain.
  if (gtk_widget_has_focus(w)) return backward ? FALSE : HtFixedChildFocus(w, direction);
  const TWinControl* c = ControlOf(w);
  // Decides only about the control itself: the children of a control that is no tab stop are still
  // walked.
  const bool stop = c && c->TabStop && gtk_widget_is_sensitive(w);
  if (gtk_container_get_focus_child(GTK_CONTAINER(w))) {
    // The focus is inside: the children move it on, and going back past the first one lands on this control.
    if (HtFixedChildFocus(w, direction)) return TRUE;
    if (backward && stop) {
      gtk_widget_grab_focus(w);
      return TRUE;
    }
    return FALSE;
  }
  // Entering from behind, the children get their turn before the control. Going forward they are
  // tried last, below.
  if (backward && HtFixedChildFocus(w, direction)) return TRUE;
  if (stop) {
    gtk_widget_grab_focus(w);
    return TRUE;
  }
  return backward ? FALSE : HtFixedChildFocus(w, direction);
}

constexpr gint kEventMask = GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                            GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                            GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                            GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK;

// The result still has its floating reference; the TWinControl constructor or the form's window
// takes it over.
GtkWidget* NewHtFixed(bool exact) {
  GtkWidget* w = GTK_WIDGET(g_object_new(ht_fixed_get_type(), nullptr));
  AsHtFixed(w)->Exact = exact;
  gtk_widget_add_events(w, kEventMask);
  gtk_widget_set_can_focus(w, TRUE);
  return w;
}

// Reports False for other buttons, such as the side buttons of a mouse; the press and release
// handlers then swallow the event without calling the control.
bool ButtonOf(guint button, TMouseButton& result) {
  switch (button) {
    case 1: result = mbLeft; return true;
    case 2: result = mbMiddle; return true;
    case 3: result = mbRight; return true;
    default: return false;
  }
}

TShiftStateItem ShiftOfButton(TMouseButton button) {
  return button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle;
}

}  // namespace

// The native signals, turned into the control's virtual handlers. Every handler runs guarded: an exception waits
// for the loop runner instead of crossing GTK's frames.
struct TWidgetSignals {
  // Valid only for a pointer that was a TWinControl* when it was turned into gpointer, which is
  // why InitForm casts before connecting.
  static TWinControl* Self(gpointer p) { return static_cast<TWinControl*>(p); }

  static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer p) {
    TWinControl* c = Self(p);
    GdkRectangle clip;
    // An empty clip means that nothing needs drawing, so Paint is not called.
    if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return FALSE;
    // The canvas holds a cairo context only while Paint runs. It is GTK's context, so keeping it
    // longer would leave a dangling handle.
    c->FCanvas.FHandle = cr;
    c->FCanvas.FClipRect = TRect{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height};
    // Child windows are drawn with the same context afterwards; the save and restore keep Paint's
    // clip, transformation and colours away from them.
    cairo_save(cr);
    ui_internal::GuardCallback([c] { c->Paint(); });
    cairo_restore(cr);
    c->FCanvas.FHandle = nullptr;
    return FALSE;  // child windows draw next
  }

  static void SizeAllocate(GtkWidget*, GdkRectangle* a, gpointer p) {
    TWinControl* c = Self(p);
    ui_internal::GuardCallback([c, a] { c->NoteAllocation(a->width, a->height); });
  }

  // A cursor belongs to the GDK window, which exists only from here on, so one chosen earlier is
  // applied now.
  static void Realize(GtkWidget*, gpointer p) { Self(p)->ApplyCursor(); }

  static gboolean ButtonPress(GtkWidget*, GdkEventButton* e, gpointer p) {
    TWinControl* c = Self(p);
    TMouseButton button;
    // Double clicks are told by the desktop's time and distance at each press; GTK's own double-press events
    // would repeat the press.
    if (e->type != GDK_BUTTON_PRESS || !ButtonOf(e->button, button)) return TRUE;
    const Integer x = static_cast<Integer>(std::lround(e->x)), y = static_cast<Integer>(std::lround(e->y));
    TShiftState shift = ui_internal::ShiftFromState(e->state) + c->ClickShift(button, x, y, e->time);
    // The event's state describes the moment before the press, so the button now going down is not
    // in it yet.
    shift.Include(ShiftOfButton(button));
    // GTK turns a finger's touch into pointer events: such a press says that it came from touch.
    GdkDevice* source = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(e));
    if (source && gdk_device_get_source(source) == GDK_SOURCE_TOUCHSCREEN) shift.Include(ssTouch);
    ui_internal::GuardCallback([=] { c->MouseDown(button, shift, x, y); });
    return TRUE;
  }

  static gboolean ButtonRelease(GtkWidget*, GdkEventButton* e, gpointer p) {
    TWinControl* c = Self(p);
    TMouseButton button;
    if (!ButtonOf(e->button, button)) return TRUE;
    TShiftState shift = ui_internal::ShiftFromState(e->state);
    // In a release the state still holds the button being let go, so it is taken out.
    shift.Exclude(ShiftOfButton(button));
    const Integer x = static_cast<Integer>(std::lround(e->x)), y = static_cast<Integer>(std::lround(e->y));
    ui_internal::GuardCallback([=] { c->MouseUp(button, shift, x, y); });
    return TRUE;
  }

  static gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer p) {
    TWinControl* c = Self(p);
    const TShiftState shift = ui_internal::ShiftFromState(e->state);
    const Integer x = static_cast<Integer>(std::lround(e->x)), y = static_cast<Integer>(std::lround(e->y));
    ui_internal::GuardCallback([=] { c->MouseMove(shift, x, y); });
    return TRUE;
  }

  static gboolean Scroll(GtkWidget*, GdkEventScroll* e, gpointer p) {
    TWinControl* c = Self(p);
    Integer dy = 0, dx = 0;
    switch (e->direction) {
      case GDK_SCROLL_UP: dy = 120; break;
      case GDK_SCROLL_DOWN: dy = -120; break;
      case GDK_SCROLL_LEFT: dx = -120; break;
      case GDK_SCROLL_RIGHT: dx = 120; break;
      case GDK_SCROLL_SMOOTH:
        // A full step counts as 120 and upward is positive, while GTK's delta_y grows downward: a
        // delta_y of 0.5 gives -60. Tiny deltas are lost: 0.004 gives 0.48, which rounds to 0 and
        // sends nothing.
        dy = static_cast<Integer>(std::lround(-e->delta_y * 120));
        dx = static_cast<Integer>(std::lround(e->delta_x * 120));
        break;
    }
    const TShiftState shift = ui_internal::ShiftFromState(e->state);
    const TPoint pos{static_cast<Integer>(std::lround(e->x_root)), static_cast<Integer>(std::lround(e->y_root))};
    ui_internal::GuardCallback([=] {
      if (dy != 0) c->QueueMouseWheel(shift, dy, pos);
      if (dx != 0) {
        constexpr Cardinal WM_MOUSEHWHEEL = 0x020E;
        // The turn sits in the upper word as a signed 16-bit value: -120 becomes 0xFF88, so the
        // parameter is 0xFF880000. The screen position is packed with Y in the upper word and X in
        // the lower one, so a reader must sign-extend both to get negative coordinates back.
        TMessage m{WM_MOUSEHWHEEL, static_cast<UInt64>(static_cast<Word>(static_cast<SmallInt>(dx))) << 16,
                   (static_cast<Int64>(static_cast<Word>(pos.Y)) << 16) | static_cast<Word>(pos.X), 0};
        c->WndProc(m);
      }
    });
    return TRUE;
  }

  static gboolean Crossing(GtkWidget*, GdkEventCrossing* e, gpointer p) {
    // Grabs and releases of the pointer also produce crossing events although the pointer has not
    // moved; those are left out.
    if (e->mode != GDK_CROSSING_NORMAL) return FALSE;
    TWinControl* c = Self(p);
    const bool enter = e->type == GDK_ENTER_NOTIFY;
    ui_internal::GuardCallback([=] {
      if (enter)
        c->MouseEnter();
      else
        c->MouseLeave();
    });
    return FALSE;
  }

  static gboolean Key(GtkWidget*, GdkEventKey* e, gpointer p) {
    TWinControl* c = Self(p);
    const THtKeyStroke stroke{e->keyval, static_cast<unsigned>(e->state), e->type != GDK_KEY_PRESS,
                              e->hardware_keycode};
    const Word vk = KeyCodeOf(e->keyval);
    const TShiftState shift = ShiftOfStroke(stroke);
    // Tab and Return rise through the parents of the focused control, which let them pass on as that control did.
    if (!stroke.Release && (vk == VK_TAB || vk == VK_RETURN) && !(shift.Contains(ssCtrl) || shift.Contains(ssAlt)) &&
        !gtk_widget_is_focus(W(c->FClient)))
      return FALSE;
    // Stays True if the delivery throws, so a key whose handler failed counts as handled and GTK
    // does not pass it on.
    bool delivered = true;
    ui_internal::GuardCallback([&] { delivered = DeliverKeyStroke(*c, stroke); });
    return delivered;
  }

  static gboolean Focus(GtkWidget*, GdkEventFocus* e, gpointer p) {
    TWinControl* c = Self(p);
    const bool in = e->in;
    ui_internal::GuardCallback([=] {
      if (in)
        c->DoEnter();
      else
        c->DoExit();
    });
    return FALSE;
  }

  // The text is asked for each time GTK wants to show the tooltip, so it is not stored in the
  // widget. FALSE shows none.
  static gboolean QueryTooltip(GtkWidget*, gint, gint, gboolean, GtkTooltip* tooltip, gpointer p) {
    TWinControl* c = Self(p);
    bool show = false;
    String text;
    ui_internal::GuardCallback([&] { show = c->HintShow(text); });
    if (!show || text.empty()) return FALSE;
    gtk_tooltip_set_text(tooltip, Utf16ToUtf8(text).c_str());
    return TRUE;
  }

  static gboolean Delete(GtkWidget*, GdkEvent*, gpointer p) {
    // The cast holds because only InitForm connects this handler, and it passes a form.
    auto* form = static_cast<TCustomForm*>(Self(p));
    ui_internal::GuardCallback([form] { form->Close(); });
    return TRUE;  // the owner frees forms; the window only hides
  }

  static gboolean Configure(GtkWidget*, GdkEventConfigure* e, gpointer p) {
    TWinControl* c = Self(p);
    // Written straight to the fields: going through SetBounds would send the window another move
    // request in answer to its own report.
    c->FLeft = e->x;
    c->FTop = e->y;
    return FALSE;
  }

  static void Connect(TWinControl* c, GtkWidget* client) {
    // Lets ControlOf find the control from the bare widget during the focus walk.
    g_object_set_data(G_OBJECT(client), "ht-control", c);
    g_signal_connect(client, "draw", G_CALLBACK(Draw), c);
    g_signal_connect(client, "size-allocate", G_CALLBACK(SizeAllocate), c);
    g_signal_connect(client, "realize", G_CALLBACK(Realize), c);
    g_signal_connect(client, "button-press-event", G_CALLBACK(ButtonPress), c);
    g_signal_connect(client, "button-release-event", G_CALLBACK(ButtonRelease), c);
    g_signal_connect(client, "motion-notify-event", G_CALLBACK(Motion), c);
    g_signal_connect(client, "scroll-event", G_CALLBACK(Scroll), c);
    g_signal_connect(client, "enter-notify-event", G_CALLBACK(Crossing), c);
    g_signal_connect(client, "leave-notify-event", G_CALLBACK(Crossing), c);
    g_signal_connect(client, "key-press-event", G_CALLBACK(Key), c);
    g_signal_connect(client, "key-release-event", G_CALLBACK(Key), c);
    g_signal_connect(client, "focus-in-event", G_CALLBACK(Focus), c);
    g_signal_connect(client, "focus-out-event", G_CALLBACK(Focus), c);
    g_signal_connect(client, "query-tooltip", G_CALLBACK(QueryTooltip), c);
  }
};

// ---- TWinControl ----

namespace {
// Both roles go to the same widget; FWidget == FClient is how the constructor and destructor tell
// a plain control from a form.
TWinControl::TNativeWindow NewChildWindow() {
  HtRequireDisplay();
  GtkWidget* w = NewHtFixed(true);
  return {w, w};
}
}  // namespace

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, NewChildWindow()) {}

TWinControl::TWinControl(TComponent* AOwner, TNativeWindow Window)
    : TComponent(AOwner), FWidget(Window.Widget), FClient(Window.Client) {
  // This reference keeps the widget alive between parents and until the destructor drops it.
  g_object_ref_sink(W(FWidget));
  FFont.SetPixelsPerInch(ScreenPixelsPerInch());
  FFont.OnChange = [this](TObject*) { FontChanged(); };
  TWidgetSignals::Connect(this, W(FClient));
  gtk_widget_show(W(FClient));
  // For a form only the client is shown here; the outer window stays hidden until SetVisible shows
  // it.
  if (FWidget == FClient) gtk_widget_set_visible(W(FWidget), FVisible);
  FHandle = HtAllocateWindowId(this);
}

TWinControl::~TWinControl() {
  // Owned components (child controls among them) go first, while this control is still whole.
  BeginDestruction();
  HtReleaseWindowId(FHandle);
  FHandle = 0;
  // The pending idle call carries this pointer and would otherwise run on a freed control.
  if (FWheelIdle) g_source_remove(FWheelIdle);
  FWheelIdle = 0;
  // Disconnected before the widget is destroyed, so that no signal sent on the way down reaches a
  // half-destroyed control. The children left in the list are not owned here: they are only
  // detached, and each SetParent(nullptr) takes its child off the list, which ends the loop.
  g_signal_handlers_disconnect_by_data(W(FClient), this);
  if (FWidget != FClient) g_signal_handlers_disconnect_by_data(W(FWidget), this);
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  // Only the parent's list is corrected; destroying the widget below takes it out of the GTK
  // container.
  if (FParent) FParent->RemoveControl(this);
  FFont.OnChange = nullptr;
  gtk_widget_destroy(W(FWidget));
  g_object_unref(W(FWidget));
}

void* TWinControl::NativeWidget() const noexcept { return FWidget; }
void* TWinControl::ClientWidget() const noexcept { return FClient; }

TWinControl* TWinControl::Controls(Integer Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FControls[static_cast<size_t>(Index)];
}

void TWinControl::AddControl(TWinControl* Child) { FControls.push_back(Child); }

// A child that is not in the list is no error; the order of the others stays.
void TWinControl::RemoveControl(TWinControl* Child) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), Child), FControls.end());
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // Walks from the new parent up to the root, so placing a control inside itself or one of its
  // descendants is refused. This comes before the detaching, so a refused call changes nothing.
  for (TWinControl* p = AParent; p; p = p->FParent)
    if (p == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (FParent) {
    // The container drops its reference here; the constructor's own one keeps the widget alive
    // until it is placed again.
    gtk_container_remove(GTK_CONTAINER(FParent->FClient), W(FWidget));
    FParent->RemoveControl(this);
    FParent = nullptr;
  }
  if (AParent) {
    FParent = AParent;
    AParent->AddControl(this);
    // Uses the stored position, so bounds set before there was a parent take effect now.
    gtk_fixed_put(GTK_FIXED(AParent->FClient), W(FWidget), FLeft, FTop);
  }
}

TRect TWinControl::ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Clamped before the comparison: asking for -5 when the width is already 0 counts as no change.
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // The fields are set first. The resize queued here later arrives in NoteAllocation, which finds
  // the same size and returns, so Resize runs once per change.
  ApplyBounds();
  if (resized) Resize();
}

// The size is not set on the widget directly: it is stored in the HtFixed, which reports it when
// GTK next measures.
void TWinControl::ApplyBounds() {
  HtFixed* client = AsHtFixed(W(FClient));
  client->Width = FWidth;
  client->Height = FHeight;
  if (FParent) gtk_fixed_move(GTK_FIXED(FParent->FClient), W(FWidget), FLeft, FTop);
  gtk_widget_queue_resize(W(FClient));
}

void TWinControl::NoteAllocation(Integer AWidth, Integer AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  // The desktop resized the window (a user dragging a form's frame): the control takes the new size.
  FWidth = AWidth;
  FHeight = AHeight;
  HtFixed* client = AsHtFixed(W(FClient));
  // Without this the next measuring would ask for the old size again. No resize is queued, as GTK
  // is in the middle of an allocation.
  client->Width = FWidth;
  client->Height = FHeight;
  Resize();
}

TPoint TWinControl::ClientToScreen(const TPoint& P) const {
  GdkWindow* window = gtk_widget_get_window(W(FClient));
  // Before the window exists there is no origin, and the point comes back unchanged;
  // ScreenToClient then does the same.
  if (!window || !gtk_widget_get_realized(W(FClient))) return P;
  gint x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  return TPoint{P.X + x, P.Y + y};
}

TPoint TWinControl::ScreenToClient(const TPoint& P) const {
  // Converting the point 0,0 yields the origin: with a client at 100,50 the screen point 110,60
  // becomes 10,10.
  const TPoint origin = ClientToScreen(TPoint{});
  return TPoint{P.X - origin.X, P.Y - origin.Y};
}

void TWinControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // Called while FVisible still has the old value, and only for a real change.
  VisibleChanging();
  FVisible = Value;
  gtk_widget_set_visible(W(FWidget), Value);
}

// FVisible is only this control's own setting; GTK adds whether its ancestors are visible and
// whether the client is mapped.
bool TWinControl::Showing() const {
  return FVisible && gtk_widget_is_visible(W(FWidget)) && gtk_widget_get_mapped(W(FClient));
}

void TWinControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  gtk_widget_set_sensitive(W(FWidget), Value);
}

bool TWinControl::CanFocus() const {
  const TWinControl* top = this;
  // One hidden or disabled ancestor is enough to refuse. When the loop ends, top is the outermost
  // control.
  for (const TWinControl* c = this; c; c = c->FParent) {
    if (!c->FVisible || !c->FEnabled) return false;
    top = c;
  }
  // Keys reach a control through its window: one that is on no form cannot take the focus.
  return Is<TCustomForm>(top);
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FClient));
  // Focusing a control of an inactive window activates the window, so that the control hears its focus event (and
  // keys reach it); without a window manager the desktop gives the window the keyboard focus directly.
  GtkWidget* top = gtk_widget_get_toplevel(W(FClient));
  if (GTK_IS_WINDOW(top) && gtk_widget_get_visible(top) && !gtk_window_is_active(GTK_WINDOW(top)))
    gtk_window_present(GTK_WINDOW(top));
}

// True for the focus widget of its window, even while that window is not the active one.
bool TWinControl::Focused() const { return gtk_widget_is_focus(W(FClient)); }

void TWinControl::Invalidate() { gtk_widget_queue_draw(W(FClient)); }

void TWinControl::InvalidateRect(const TRect& R) {
  // Right and Bottom are exclusive: 10,10,30,20 queues an area of 20 by 10. Empty and inverted
  // rectangles are dropped.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  gtk_widget_queue_draw_area(W(FClient), R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

// Draws what is already queued at once instead of waiting for the main loop, child windows
// included. It does nothing for an unmapped control, and it invalidates nothing itself, which is
// why Repaint calls Invalidate first.
void TWinControl::Update() {
  GdkWindow* window = gtk_widget_get_window(W(FClient));
  if (!window || !gtk_widget_get_mapped(W(FClient))) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(window, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  ColorChanged();
}

void TWinControl::SetHint(const String& Value) {
  FHint = Value;
  gtk_widget_set_has_tooltip(W(FClient), FShowHint);
}

void TWinControl::SetShowHint(bool Value) {
  FShowHint = Value;
  gtk_widget_set_has_tooltip(W(FClient), Value);
}

void TWinControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  ApplyCursor();
}

void TWinControl::ApplyCursor() {
  GdkWindow* window = gtk_widget_get_window(W(FClient));
  if (!window) return;  // applied when the window is made
  const char* name = CursorThemeName(FCursor);
  GdkCursor* cursor = name ? gdk_cursor_new_from_name(gdk_window_get_display(window), name) : nullptr;
  // A null cursor makes the window use its parent's. GDK keeps its own reference, so the one made
  // here is released afterwards.
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

// Must be called once per press, since it records the press for the next comparison. With a limit
// of 400 ms, presses in one place at 1000, 1200, 1350 and 1500 come out as single, double, single,
// double.
TShiftState TWinControl::ClickShift(TMouseButton Button, Integer X, Integer Y, UInt64 Time) {
  const Integer distance = DoubleClickDistance();
  // Time is checked against the last press before subtracting, because the unsigned difference
  // would wrap if the event clock went back.
  const bool isDouble = !FLastClickWasDouble && Button == FLastClickButton && Time >= FLastClickTime &&
                        Time - FLastClickTime <= DoubleClickTime() && std::abs(X - FLastClickPos.X) <= distance &&
                        std::abs(Y - FLastClickPos.Y) <= distance;
  FLastClickButton = Button;
  FLastClickPos = TPoint{X, Y};
  FLastClickTime = Time;
  // A third press starts over: it is a single press again.
  FLastClickWasDouble = isDouble;
  TShiftState shift;
  if (isDouble) shift.Include(ssDouble);
  return shift;
}

void TWinControl::QueueMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  // Three turns of -120 read before the idle call go out as one of -360, with the shift state and
  // position of the last. Opposite turns that add up to 0 are not reported.
  FWheelSum += WheelDelta;
  FWheelShift = Shift;
  FWheelPos = MousePos;
  if (FWheelIdle) return;
  // Idle priority: the turns the display server has already sent are all read before the sum goes out.
  FWheelIdle = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer p) -> gboolean {
        auto* c = static_cast<TWinControl*>(p);
        // The id and the sum are cleared before the handler runs, so a turn queued from inside it
        // starts a new idle call and is not counted twice.
        c->FWheelIdle = 0;
        const Integer delta = c->FWheelSum;
        c->FWheelSum = 0;
        if (delta != 0) {
          const TShiftState shift = c->FWheelShift;
          const TPoint pos = c->FWheelPos;
          ui_internal::GuardCallback([=] { c->DoMouseWheel(shift, delta, pos); });
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

// Horizontal wheel turns arrive here as messages; the base control ignores them.
void TWinControl::WndProc(TMessage&) {}

void TWinControl::Paint() {
  // clNone leaves the background unpainted. Without a handle, outside a draw signal, there is
  // nothing to paint on.
  if (FColor == clNone || !FCanvas.Handle()) return;
  const Cardinal bgr = static_cast<Cardinal>(ResolveSysColor(FColor));
  cairo_t* cr = static_cast<cairo_t*>(FCanvas.Handle());
  // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128/255 and blue 1.
  cairo_set_source_rgb(cr, (bgr & 255) / 255.0, (bgr >> 8 & 255) / 255.0, (bgr >> 16 & 255) / 255.0);
  cairo_paint(cr);
}

void TWinControl::Resize() {
  if (OnResize) OnResize(this);
}

void TWinControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TWinControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TWinControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TWinControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  // Stays False when no handler is attached. The idle call in QueueMouseWheel ignores the result.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

void TWinControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TWinControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  // Key goes on by reference, so a handler's change to it reaches the caller. KeyUp and KeyPress
  // do the same.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::VisibleChanging() {}

// Runs at each change the font reports, through the OnChange set in the constructor.
void TWinControl::FontChanged() { Invalidate(); }

void TWinControl::ColorChanged() { Invalidate(); }

bool TWinControl::HintShow(String& HintStr) {
  // The text is filled in even when the result is False, so callers must look at the result first.
  HintStr = FHint;
  return FShowHint && !FHint.empty();
}

// ---- TCustomForm ----

namespace {
// The client is not exact, so the user can shrink the form below the size it asks for.
TWinControl::TNativeWindow NewFormWindow(GtkWindowType type = GTK_WINDOW_TOPLEVEL) {
  HtRequireDisplay();
  GtkWidget* window = gtk_window_new(type);
  GtkWidget* client = NewHtFixed(false);
  gtk_container_add(GTK_CONTAINER(window), client);
  return {window, client};
}
GtkWindow* WindowOf(void* widget) { return GTK_WINDOW(widget); }
}  // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner, NewFormWindow()) { InitForm(); }

// The second parameter only selects this constructor. A popup window is not handled by the window
// manager, so it gets no frame from it.
TCustomForm::TCustomForm(TComponent* AOwner, TPopupKind) : TWinControl(AOwner, NewFormWindow(GTK_WINDOW_POPUP)) {
  InitForm();
}

void TCustomForm::InitForm() {
  GtkWidget* window = W(NativeWidget());
  g_signal_connect(window, "delete-event", G_CALLBACK(TWidgetSignals::Delete), static_cast<TWinControl*>(this));
  g_signal_connect(window, "configure-event", G_CALLBACK(TWidgetSignals::Configure),
                   static_cast<TWinControl*>(this));
  // Forms start hidden, at the size the classic form designer gives a new form.
  gtk_widget_set_visible(window, FALSE);
  // SetVisible returns early if FVisible is already False, so the widget is hidden separately
  // above; this call brings the field in line with it.
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  // The controls inside go before the window that holds them.
  BeginDestruction();
}

// Passing nullptr is accepted and does nothing; a form stays the root that CanFocus looks for.
void TCustomForm::SetParent(TWinControl* AParent) {
  if (AParent) throw EInvalidOperation(u"A form cannot have a parent window");
}

void TCustomForm::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  GtkWindow* window = WindowOf(NativeWidget());
  // Sent even when the bounds are unchanged, because the base method's early return does not reach
  // this far. The getters are used so that the clamped sizes count, and GTK accepts only sizes
  // above 0, so an empty form asks for 1 by 1.
  gtk_window_move(window, Left(), Top());
  gtk_window_resize(window, std::max(Width(), 1), std::max(Height(), 1));
}

TRect TCustomForm::ClientRect() const { return TRect{0, 0, Width(), Height()}; }

void TCustomForm::SetCaption(const String& Value) {
  FCaption = Value;
  gtk_window_set_title(WindowOf(NativeWidget()), Utf16ToUtf8(Value).c_str());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  GtkWindow* window = WindowOf(NativeWidget());
  // Three independent traits come from one style: bsSizeToolWin is decorated, resizable and a
  // utility window, while bsNone has no frame, a fixed size and the normal type.
  gtk_window_set_decorated(window, Value != bsNone);
  gtk_window_set_resizable(window, Value == bsSizeable || Value == bsSizeToolWin);
  gtk_window_set_type_hint(window, (Value == bsToolWindow || Value == bsSizeToolWin) ? GDK_WINDOW_TYPE_HINT_UTILITY
                                   : Value == bsDialog                              ? GDK_WINDOW_TYPE_HINT_DIALOG
                                                                                    : GDK_WINDOW_TYPE_HINT_NORMAL);
}

void TCustomForm::SetPopupParent(TCustomForm* Value) {
  // nullptr removes the tie to the former parent window.
  gtk_window_set_transient_for(WindowOf(NativeWidget()), Value ? WindowOf(Value->NativeWidget()) : nullptr);
}

void TCustomForm::SetAcceptFocus(bool Value) {
  GtkWindow* window = WindowOf(NativeWidget());
  gtk_window_set_accept_focus(window, Value);
  // Set along with the first flag so that showing the form does not take the focus from the window
  // in use.
  gtk_window_set_focus_on_map(window, Value);
}

void TCustomForm::SetAlphaBlendValue(Byte Value) {
  FAlphaBlendValue = Value;
  // Maps 0 to fully transparent and 255 to opaque; 128 gives about 0.5.
  gtk_widget_set_opacity(W(NativeWidget()), Value / 255.0);
}

bool TCustomForm::Active() const { return gtk_window_is_active(WindowOf(NativeWidget())); }

void TCustomForm::Close() {
  // Hiding is the default, which OnClose may change. Every action except caNone only hides the
  // form here; nothing is freed.
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action != caNone) Hide();
}

// Several flags can be set at once, so each bit is tested by itself. Alt and AltGr are read from
// the modifiers they usually have on the desktop, Mod1 and Mod5.
TShiftState ui_internal::ShiftFromState(unsigned state) {
  TShiftState shift;
  if (state & GDK_SHIFT_MASK) shift.Include(ssShift);
  if (state & GDK_CONTROL_MASK) shift.Include(ssCtrl);
  if (state & GDK_MOD1_MASK) shift.Include(ssAlt);
  if (state & GDK_MOD5_MASK) shift.Include(ssAltGr);
  if (state & GDK_BUTTON1_MASK) shift.Include(ssLeft);
  if (state & GDK_BUTTON2_MASK) shift.Include(ssMiddle);
  if (state & GDK_BUTTON3_MASK) shift.Include(ssRight);
  return shift;
}

}  // namespace ht
