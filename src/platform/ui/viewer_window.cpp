/*
 * Drives the GTK widgets behind a control that paints its own client area, with cairo helpers and
 * screen queries beside them. GTK signals arrive in static functions whose user data is the owning
 * object; these convert GTK's values and call the host's handlers inside GuardCallback. Changes
 * from the host go the other way: they are stored in fields first and then pushed to the widget.
 * The context handed to OnDraw is the cairo_t that HtPaintPixels and HtFillRect cast back. Both
 * widget classes need a host whose native widget is already a GtkFixed, since they place
 * themselves in it on construction.
 */
#include "platform/ui/viewer_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/controls.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/ui_internal.h"

namespace ht {

namespace {
// Widgets are kept as void* where no GTK type may show; this restores the type without any
// run-time check.
GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }
}  // namespace

// ---- Drawing area ---------------------------------------------------------------------------------------------

THtDrawingArea::THtDrawingArea(TWinControl& Host, TDrawEvent OnDraw) : FOnDraw(std::move(OnDraw)) {
  GtkWidget* area = gtk_drawing_area_new();
  FWidget = area;
  // A new widget's reference is floating. Sinking it makes it this object's own, so FWidget stays
  // a valid pointer even if the host's container is destroyed first.
  g_object_ref_sink(area);
  // No input of its own: presses, moves and the wheel reach the host's window below.
  gtk_widget_set_events(area, 0);
  gtk_widget_set_can_focus(area, FALSE);
  gtk_widget_set_size_request(area, 0, 0);
  g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t* cr, gpointer self) -> gboolean {
                     return THtDrawingArea::Draw(w, cr, self);
                   }),
                   this);
  gtk_fixed_put(GTK_FIXED(Host.NativeWidget()), area, 0, 0);
  gtk_widget_show(area);
}

THtDrawingArea::~THtDrawingArea() {
  // The handler goes first, so that no draw can reach a half-destroyed object. Destroying then
  // takes the area out of its parent, and the unref gives up the reference held since
  // construction.
  g_signal_handlers_disconnect_by_data(W(FWidget), this);
  gtk_widget_destroy(W(FWidget));
  g_object_unref(W(FWidget));
}

int THtDrawingArea::Draw(void*, void* Context, void* Self) {
  auto* self = static_cast<THtDrawingArea*>(Self);
  cairo_t* cr = static_cast<cairo_t*>(Context);
  GdkRectangle clip;
  // FALSE means the clip is empty, so there is nothing to draw and OnDraw is not called.
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return TRUE;
  // GDK gives a size, TRect wants edges: x 10 with width 30 becomes Left 10, Right 40.
  const TRect r{clip.x, clip.y, clip.x + clip.width, clip.y + clip.height};
  cairo_save(cr);
  // The guard swallows a handler's exception here, so the restore below always matches the save. A
  // handler may therefore leave the context's clip, source or operator changed.
  ui_internal::GuardCallback([&] {
    if (self->FOnDraw) self->FOnDraw(cr, r);
  });
  cairo_restore(cr);
  return TRUE;
}

void THtDrawingArea::SetBounds(const TRect& R) {
  // Inverted rectangles shrink to nothing: Left 10, Right 4 gives w 0 and a stored Right of 10.
  // The comparison uses the clamped size, so repeating the same inverted rectangle also returns
  // early and causes no new layout.
  const Integer w = std::max(0, R.Right - R.Left), h = std::max(0, R.Bottom - R.Top);
  if (R.Left == FBounds.Left && R.Top == FBounds.Top && w == FBounds.Right - FBounds.Left &&
      h == FBounds.Bottom - FBounds.Top)
    return;
  FBounds = TRect{R.Left, R.Top, R.Left + w, R.Top + h};
  GtkWidget* parent = gtk_widget_get_parent(W(FWidget));
  // The parent is null once the host's container has let go of the area; the size request is still
  // valid then.
  if (parent) gtk_fixed_move(GTK_FIXED(parent), W(FWidget), R.Left, R.Top);
  gtk_widget_set_size_request(W(FWidget), w, h);
}

void THtDrawingArea::Invalidate() { gtk_widget_queue_draw(W(FWidget)); }

void THtDrawingArea::InvalidateRect(const TRect& R) {
  if (R.Right <= R.Left || R.Bottom <= R.Top) return;
  gtk_widget_queue_draw_area(W(FWidget), R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

TPoint THtDrawingArea::AllocatedSize() const {
  // Before it is realized a widget has no meaningful allocation, so 0 x 0 is reported instead of
  // GTK's placeholder size.
  if (!gtk_widget_get_realized(W(FWidget))) return TPoint{0, 0};
  return TPoint{gtk_widget_get_allocated_width(W(FWidget)), gtk_widget_get_allocated_height(W(FWidget))};
}

Integer THtDrawingArea::ScaleFactor() const { return std::max(1, gtk_widget_get_scale_factor(W(FWidget))); }

// ---- Pixels onto a paint --------------------------------------------------------------------------------------

void HtPaintPixels(void* Context, const void* TopRow, Integer Width, Integer Height, std::ptrdiff_t Stride, Integer X,
                   Integer Y) {
  if (!Context || !TopRow || Width <= 0 || Height <= 0) return;
  cairo_t* cr = static_cast<cairo_t*>(Context);
  // cairo wants the first row's address and a positive or negative stride; it only reads.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(const_cast<void*>(TopRow)), CAIRO_FORMAT_ARGB32, Width, Height,
      static_cast<int>(Stride));
  // cairo reports failure, such as a stride it does not accept, through an error surface and not a
  // null pointer; that surface has to be released too.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, image, X, Y);
  // The filter belongs to the pattern that the call above has just installed, so it must be set
  // after it. On a context scaled by 2, each pixel becomes a sharp 2 x 2 block.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, X, Y, Width, Height);
  cairo_fill(cr);
  cairo_restore(cr);
  // The surface only borrows the caller's pixels, so it is released before returning and the
  // caller may then reuse the memory.
  cairo_surface_destroy(image);
}

void HtFillRect(void* Context, const TRect& R, uint32_t RGB, bool Clear) {
  if (!Context || R.Right <= R.Left || R.Bottom <= R.Top) return;
  cairo_t* cr = static_cast<cairo_t*>(Context);
  cairo_save(cr);
  if (Clear) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  } else {
    // SOURCE replaces what is there instead of blending. For RGB 0xFF8000 the channels are 255,
    // 128 and 0, which gives 1.0, about 0.502 and 0.0.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, (RGB >> 16 & 255) / 255.0, (RGB >> 8 & 255) / 255.0, (RGB & 255) / 255.0);
  }
  cairo_rectangle(cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  cairo_fill(cr);
  cairo_restore(cr);
}

// ---- Screen facts ---------------------------------------------------------------------------------------------

Integer HtScreenWidth() {
  if (!HtDisplayAvailable()) return 0;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return gdk_screen_get_width(screen);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

bool HtMultiTouchScreen() {
  if (!HtDisplayAvailable()) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  if (!seat) return false;
  GList* devices = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_TOUCH);
  const bool found = devices != nullptr;
  // The list belongs to the caller but its devices belong to GDK, so only the list cells are
  // freed.
  g_list_free(devices);
  return found;
}

// ---- Scroll bars ----------------------------------------------------------------------------------------------

namespace {

// A GtkScrollbar inside an event box with a window of its own, so that it lies above a drawing area that covers
// the place it is put.
class THtControlScrollBar : public IHtScrollBar {
 public:
  THtControlScrollBar(TWinControl& Host, TScrollBarKind AKind) : FKind(AKind) {
    FAdjustment = gtk_adjustment_new(0, 0, 0, 1, 0, 0);
    g_object_ref_sink(FAdjustment);
    FBar = gtk_scrollbar_new(AKind == sbHorizontal ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL,
                             FAdjustment);
    FBox = gtk_event_box_new();
    // The box and the adjustment each get a reference of their own; the bar needs none, because
    // the box holds it as its child.
    g_object_ref_sink(FBox);
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(FBox), TRUE);
    gtk_container_add(GTK_CONTAINER(FBox), FBar);
    gtk_widget_show(FBar);
    gtk_widget_set_can_focus(FBar, FALSE);
    gint minimum = 0, natural = 0;
    if (AKind == sbHorizontal)
      gtk_widget_get_preferred_height(FBar, &minimum, &natural);
    else
      gtk_widget_get_preferred_width(FBar, &minimum, &natural);
    // At least 1, so that a theme reporting no minimum still gives a bar that takes up room.
    FThickness = std::max(1, minimum);
    g_signal_connect(FAdjustment, "value-changed", G_CALLBACK(ValueChanged), this);
    g_signal_connect(FBar, "change-value", G_CALLBACK(ChangeValue), this);
    gtk_fixed_put(GTK_FIXED(Host.NativeWidget()), FBox, 0, 0);
    gtk_widget_set_visible(FBox, FALSE);
  }
  ~THtControlScrollBar() override {
    // The adjustment is referenced separately from the bar, so its handler is disconnected by hand
    // before anything is torn down.
    g_signal_handlers_disconnect_by_data(FAdjustment, this);
    gtk_widget_destroy(FBox);
    g_object_unref(FBox);
    g_object_unref(FAdjustment);
  }

  TScrollBarKind Kind() const override { return FKind; }
  Integer Thickness() const override { return FThickness; }
  Integer Min() const override { return FMin; }
  Integer Max() const override { return FMax; }
  Integer PageSize() const override { return FPageSize; }
  Integer Position() const override { return FPosition; }
  void SetParams(Integer AMin, Integer AMax, Integer APageSize) override {
    FMin = AMin;
    // The limits are settled before the position is clamped, since Clamp reads all three. A
    // reversed range collapses to AMin, and a position moved by the new range raises no OnChange.
    FMax = std::max(AMin, AMax);
    FPageSize = std::max(0, APageSize);
    FPosition = Clamp(FPosition);
    Apply();
  }
  void SetPositionSilently(Integer Value) override {
    FPosition = Clamp(Value);
    Apply();
  }
  TRect Bounds() const override { return FBounds; }
  void SetBounds(const TRect& R) override {
    FBounds = R;
    GtkWidget* parent = gtk_widget_get_parent(FBox);
    if (parent) gtk_fixed_move(GTK_FIXED(parent), FBox, R.Left, R.Top);
    gtk_widget_set_size_request(FBox, std::max(0, R.Right - R.Left), std::max(0, R.Bottom - R.Top));
  }
  Boolean Visible() const override { return FVisible; }
  void SetVisible(Boolean Value) override {
    FVisible = Value;
    gtk_widget_set_visible(FBox, Value);
    // Only a realized box has a window to raise. Raising it puts the bar back above sibling
    // windows, such as a drawing area's.
    if (Value)
      if (GdkWindow* window = gtk_widget_get_window(FBox))
        if (gtk_widget_get_realized(FBox)) gdk_window_raise(window);
  }

 private:
  // The last position leaves one page visible: 0 to 100 with a page of 20 allows 0 to 80. A page
  // of 150 would give -50, so the inner max keeps the upper limit at FMin, as std::clamp requires.
  Integer Clamp(Integer Value) const { return std::clamp(Value, FMin, std::max(FMin, FMax - FPageSize)); }
  void Apply() {
    // Configuring the adjustment emits "value-changed" at once, inside the call; the flag makes
    // ValueChanged ignore this echo of the host's own change.
    FSilent = true;
    // The adjustment's upper end is the range's end: a page of PageSize fits below it.
    gtk_adjustment_configure(FAdjustment, FPosition, FMin, FMax, 1, std::max(1, FPageSize),
                             FPageSize);
    FSilent = false;
  }
  // The kind of change as the host's code: 0/1 line back/forward, 2/3 page back/forward, 5 thumb, 6 start, 7 end.
  static Integer ScrollCode(GtkScrollType Type) {
    switch (Type) {
      case GTK_SCROLL_STEP_BACKWARD:
      case GTK_SCROLL_STEP_UP:
      case GTK_SCROLL_STEP_LEFT:
        return 0;
      case GTK_SCROLL_STEP_FORWARD:
      case GTK_SCROLL_STEP_DOWN:
      case GTK_SCROLL_STEP_RIGHT:
        return 1;
      case GTK_SCROLL_PAGE_BACKWARD:
      case GTK_SCROLL_PAGE_UP:
      case GTK_SCROLL_PAGE_LEFT:
        return 2;
      case GTK_SCROLL_PAGE_FORWARD:
      case GTK_SCROLL_PAGE_DOWN:
      case GTK_SCROLL_PAGE_RIGHT:
        return 3;
      case GTK_SCROLL_START:
        return 6;
      case GTK_SCROLL_END:
        return 7;
      default:
        // Jumps, which include dragging the thumb, and any other type count as thumb movement.
        return 5;
    }
  }
  static gboolean ChangeValue(GtkRange*, GtkScrollType Type, gdouble Value, gpointer p) {
    auto* self = static_cast<THtControlScrollBar*>(p);
    // FALSE lets GTK move the bar itself, which then leads to ValueChanged.
    if (!self->OnScrollCode) return FALSE;
    // GTK may propose a value beyond the range: with a last position of 80, 80.6 rounds to 81 and
    // is clamped to 80.
    const Integer value = self->Clamp(static_cast<Integer>(std::lround(Value)));
    Boolean handled = false;
    ui_internal::GuardCallback([&] { handled = self->OnScrollCode(self, ScrollCode(Type), value); });
    // TRUE stops GTK's own move, so a host that handles the code must set the position itself. If
    // the handler throws, handled stays false and GTK moves the bar.
    return handled ? TRUE : FALSE;
  }
  static void ValueChanged(GtkAdjustment* a, gpointer p) {
    auto* self = static_cast<THtControlScrollBar*>(p);
    if (self->FSilent) return;
    const Integer value = static_cast<Integer>(std::lround(gtk_adjustment_get_value(a)));
    // Smooth movement yields fractions: going from 10 to 10.3 still rounds to 10 and raises
    // nothing.
    if (value == self->FPosition) return;
    // Stored before OnChange, so a handler that reads Position sees the new value.
    self->FPosition = self->Clamp(value);
    ui_internal::GuardCallback([self] {
      if (self->OnChange) self->OnChange(self);
    });
  }

  TScrollBarKind FKind;
  GtkAdjustment* FAdjustment = nullptr;
  GtkWidget* FBar = nullptr;
  GtkWidget* FBox = nullptr;
  Integer FThickness = 1;
  Integer FMin = 0, FMax = 0, FPageSize = 0, FPosition = 0;
  TRect FBounds;
  Boolean FVisible = false;
  bool FSilent = false;
};

}  // namespace

std::unique_ptr<IHtScrollBar> HtCreateControlScrollBar(TWinControl& Host, TScrollBarKind Kind) {
  return std::make_unique<THtControlScrollBar>(Host, Kind);
}

void HtUseControlScrollBars(bool On) {
  if (!On) {
    SetScrollBarFactory(nullptr);
    return;
  }
  SetScrollBarFactory([](TObject* Host, TScrollBarKind Kind) -> std::unique_ptr<IHtScrollBar> {
    auto* control = dynamic_cast<TWinControl*>(Host);
    // A null host or one that is not a window control gets no native bar.
    if (!control) return nullptr;
    return HtCreateControlScrollBar(*control, Kind);
  });
}

// ---- Reading the screen ---------------------------------------------------------------------------------------

void HtSyncDisplay() {
  if (!HtDisplayAvailable()) return;
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

std::vector<uint32_t> HtReadScreenPixels(const TRect& R) {
  std::vector<uint32_t> result;
  const Integer w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (w <= 0 || h <= 0 || !HtDisplayAvailable()) return result;
  GdkWindow* root = gdk_get_default_root_window();
  if (!root) return result;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, R.Left, R.Top, w, h);
  if (!pixbuf) return result;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // A pixbuf of another size would not line up with R, so the result stays empty instead.
  if (gdk_pixbuf_get_width(pixbuf) == w && gdk_pixbuf_get_height(pixbuf) == h && channels >= 3) {
    result.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (Integer y = 0; y < h; ++y) {
      // Rows may be padded: 5 pixels of 3 channels take 15 bytes, yet the stride may be 16.
      // Widening y first keeps the offset from overflowing an int.
      const guchar* p = pixels + static_cast<ptrdiff_t>(y) * stride;
      // Stepping by channels skips an alpha byte if there is one; bytes 12, 34, 56 (hex) become
      // 0x00123456.
      for (Integer x = 0; x < w; ++x, p += channels)
        result.push_back(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
    }
  }
  g_object_unref(pixbuf);
  return result;
}

}  // namespace ht
