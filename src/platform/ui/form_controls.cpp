/*
 * Puts native GTK widgets behind the program's form controls; the list box is the exception and
 * paints its own rows. A wrapped control builds its part, attaches a style sheet to it, places it
 * with PutPart and connects its signals. Those signals arrive in TFormControlSignals, which drops
 * changes the program makes itself, by a flag or counter in the control, and passes the others on
 * under a guard. Font and colour changes rewrite the sheet, and Resize hands the new size down.
 * Destructors cut the focus follower and the signals first, so that a dying part cannot call back.
 */
#include "platform/ui/form_controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/graphics_routines.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/system_colors.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/viewer_window.h"

namespace ht {

HT_DEFINE_CLASS(TEdit)
HT_DEFINE_CLASS(TNumberBox)
HT_DEFINE_CLASS(TDateTimePicker)
HT_DEFINE_CLASS(TComboBox)
HT_DEFINE_CLASS(TListBox)
HT_DEFINE_CLASS(TMemo)

Cardinal ControlColorToRGB(TColor Color, Cardinal Default) noexcept {
  // The two "no colour" values give the caller's default before system colours are resolved.
  if (Color == clNone || Color == clDefault) return Default;
  // A TColor keeps red in its lowest byte, so red and blue change places: 0x0000FF (red) becomes
  // 0xFF0000, while green stays in the middle.
  const Cardinal bgr = static_cast<Cardinal>(ResolveSysColor(Color)) & 0xFFFFFFu;
  return ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

namespace {

GtkWidget* W(void* p) { return static_cast<GtkWidget*>(p); }

constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;

// ---- Styling the native parts ----

std::string CssColor(TColor Color) {
  const Cardinal rgb = ControlColorToRGB(Color);
  // Room for "#", six hex digits and the terminating zero; the mask below keeps the number to six
  // digits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFFu);
  return buf;
}

// A CSS string: backslashes and quotes escaped, line breaks and other control characters left out.
std::string CssString(const String& Text) {
  // Works byte by byte on UTF-8. The bytes of a multi-byte character are 0x80 or above, so they
  // can't be mistaken for a quote, a backslash or a control character. The text a"b comes out as
  // "a\"b".
  std::string out = "\"";
  for (unsigned char c : Utf16ToUtf8(Text)) {
    if (c < 0x20 || c == 0x7F) continue;
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  out += '"';
  return out;
}

// The height's sign is dropped: -13 and 13 both mean 13 pixels.
Integer FontPixels(const TFont& Font) { return std::abs(Font.Height()); }

// A pango font for a control font.
PangoFontDescription* PangoFontOf(const TFont& Font) {
  // The caller owns the description and has to free it.
  PangoFontDescription* d = pango_font_description_new();
  const std::string family = Utf16ToUtf8(Font.Name());
  pango_font_description_set_family(d, family.empty() ? "sans-serif" : family.c_str());
  // Absolute sizes are in Pango units, 1024 to the pixel, so 13 pixels are 13312. A height of 0 is
  // raised to one pixel.
  pango_font_description_set_absolute_size(d, std::max(FontPixels(Font), 1) * static_cast<double>(PANGO_SCALE));
  pango_font_description_set_weight(d, Font.Style().Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, Font.Style().Contains(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// The height of a line of the font's text.
Integer FontLineHeight(const TFont& Font) {
  // Measured from Pango's default font map rather than from a widget, so the answer does not wait
  // for a widget's style to catch up. The map belongs to Pango and is not released; the context,
  // the description and the metrics are.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* font = PangoFontOf(Font);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
  // Ascent and descent are added first and rounded up once: 10.3 + 2.3 gives 13, where rounding
  // them one by one would give 14.
  const Integer line =
      PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  pango_font_description_free(font);
  g_object_unref(context);
  return line;
}

// The font and text colour as declarations.
std::string CssFont(const TFont& Font) {
  std::string css;
  // The name goes through CssString, so a quote in a font name cannot end the declaration early.
  // An empty name or a height of 0 leaves its declaration out, and the theme's value holds.
  if (!Font.Name().empty()) css += "font-family: " + CssString(Font.Name()) + ", sans-serif; ";
  if (const Integer px = FontPixels(Font); px > 0) css += "font-size: " + std::to_string(px) + "px; ";
  css += Font.Style().Contains(fsBold) ? "font-weight: bold; " : "font-weight: normal; ";
  css += Font.Style().Contains(fsItalic) ? "font-style: italic; " : "font-style: normal; ";
  if (Font.Color() != clNone && Font.Color() != clDefault) css += "color: " + CssColor(Font.Color()) + "; ";
  return css;
}

std::string CssBackground(TColor Color) {
  // Without a colour of its own the control keeps the theme's background. With one, the theme's
  // background image is switched off too, since it would be painted over the colour.
  if (Color == clNone || Color == clDefault) return std::string();
  return "background-color: " + CssColor(Color) + "; background-image: none; ";
}

std::string CssBorder(TFormBorderStyle Style) {
  // A style other than bsNone adds nothing here: the frame is then the theme's.
  if (Style != bsNone) return std::string();
  return "border-style: none; border-width: 0; border-radius: 0; box-shadow: none; outline-style: none; ";
}

// The provider goes to every part, internal ones included: a provider on a part styles that part only.
void AddProvider(GtkWidget* Widget, GtkCssProvider* Provider) {
  // Walks down the widget tree as it stands at the time of the call. A part created later has to
  // be given the provider on its own, which is why the combo box calls this again for each widget
  // it makes.
  gtk_style_context_add_provider(gtk_widget_get_style_context(Widget), GTK_STYLE_PROVIDER(Provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(Widget))
    gtk_container_forall(
        GTK_CONTAINER(Widget), +[](GtkWidget* child, gpointer p) { AddProvider(child, GTK_CSS_PROVIDER(p)); },
        Provider);
}

void* NewProvider() { return gtk_css_provider_new(); }

void LoadCss(void* Provider, const std::string& Css) {
  GError* error = nullptr;
  // Loading replaces what the provider held before, so the sheet passed in must be complete.
  // Widgets that carry the provider take the new rules without being attached again.
  gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(Provider), Css.c_str(), static_cast<gssize>(Css.size()), &error);
  if (error) g_error_free(error);  // the sheet is made here from escaped values: nothing to report
}

void FreeProvider(void*& Provider) {
  // The caller's pointer is cleared along with the reference, so a second call does nothing.
  if (Provider) g_object_unref(Provider);
  Provider = nullptr;
}

// Brings the part's style (and the font its text is measured with) up to date now: GTK would do it before the
// next frame, but a control's height is asked for at once.
void RefreshStyle(GtkWidget* Part) {
  // Invalidation does not cover a container's inner parts by itself here, so the call repeats for
  // the children, internal ones included.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_invalidate(gtk_widget_get_style_context(Part));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (GTK_IS_CONTAINER(Part))
    gtk_container_forall(
        GTK_CONTAINER(Part), +[](GtkWidget* child, gpointer) { RefreshStyle(child); }, nullptr);
}

// The part's natural height, whatever size it was asked to take.
Integer NaturalHeight(GtkWidget* Part) {
  RefreshStyle(Part);
  gint w = -1, h = -1;
  gtk_widget_get_size_request(Part, &w, &h);
  // A size request would raise the minimum the part reports, so it is lifted for the measurement
  // (-1 means unset) and put back afterwards.
  gtk_widget_set_size_request(Part, -1, -1);
  gint minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(Part, &minimum, &natural);
  gtk_widget_set_size_request(Part, w, h);
  return std::max(minimum, natural);
}

// A container with a window of its own counts its children's drawing areas, which lie in its window, as if they
// lay in its parent: the area it may draw in would reach from the parent's origin to its own far corner, and the
// control's background would be painted over its neighbours. Its own bounds are the area it draws in.
void ClipToBounds(TWinControl& Control) {
  // Connected after the other handlers, so that it has the last word on the clip.
  g_signal_connect_after(
      Control.NativeWidget(), "size-allocate",
      G_CALLBACK(+[](GtkWidget* widget, GdkRectangle* allocation, gpointer) { gtk_widget_set_clip(widget, allocation); }),
      nullptr);
}

// The part fills the control: it is asked for exactly the control's size (a theme minimum above it is clipped by
// the control's window).
void PutPart(TWinControl& Control, GtkWidget* Part) {
  // The control's native widget has to be a GtkFixed, and the part sits at its origin; its size
  // comes later through SizePart.
  ClipToBounds(Control);
  gtk_fixed_put(GTK_FIXED(Control.NativeWidget()), Part, 0, 0);
  gtk_widget_show_all(Part);
  // The window of the control itself takes no focus: its part does.
  gtk_widget_set_can_focus(W(Control.NativeWidget()), FALSE);
}

void SizePart(TWinControl& Control, void* Part) {
  // A missing part is passed over. The sides are kept at 1 or more, because a control can be 0
  // pixels wide while a request of -1 would mean "unset" to GTK.
  if (Part) gtk_widget_set_size_request(W(Part), std::max(Control.Width(), 1), std::max(Control.Height(), 1));
}

String TextOf(const char* Utf8) { return Utf8 ? Utf8ToUtf16(Utf8) : String(); }

// UTF-16 positions and the code point offsets GTK counts in.
Integer CodePointsToUtf16(const String& Text, Integer CodePoints) {
  // Walks the text and steps two units over a surrogate pair and one over anything else, a lone
  // surrogate included. For "a", a pair and "b" (4 units), 2 code points give position 3. A count
  // beyond the end stops at the text's length.
  Integer i = 0;
  const Integer n = static_cast<Integer>(Text.size());
  for (Integer k = 0; k < CodePoints && i < n; ++k)
    i += (IsHighSurrogate(Text[static_cast<size_t>(i)]) && i + 1 < n &&
          IsLowSurrogate(Text[static_cast<size_t>(i) + 1]))
             ? 2
             : 1;
  return i;
}

Integer Utf16ToCodePoints(const String& Text, Integer Index) {
  // The reverse walk. An index inside a pair counts the whole pair: in "a", a pair, "b", index 2
  // gives 2 code points, the same as index 3. A negative index gives 0 and one beyond the end
  // gives the full count.
  Integer k = 0;
  const Integer n = std::min(static_cast<Integer>(Text.size()), std::max(Index, 0));
  for (Integer i = 0; i < n; ++k)
    i += (IsHighSurrogate(Text[static_cast<size_t>(i)]) && i + 1 < static_cast<Integer>(Text.size()) &&
          IsLowSurrogate(Text[static_cast<size_t>(i) + 1]))
             ? 2
             : 1;
  return k;
}

Integer CodePointCount(const String& Text) { return Utf16ToCodePoints(Text, static_cast<Integer>(Text.size())); }

// GTK's alignment is a fraction of the free width: 0 left, 0.5 centred, 1 right.
gfloat AlignmentX(TAlignment A) { return A == taCenter ? 0.5f : A == taRightJustify ? 1.0f : 0.0f; }

TShiftState ShiftOf(guint state) {
  TShiftState shift;
  if (state & GDK_SHIFT_MASK) shift.Include(ssShift);
  if (state & GDK_CONTROL_MASK) shift.Include(ssCtrl);
  if (state & GDK_MOD1_MASK) shift.Include(ssAlt);
  if (state & GDK_BUTTON1_MASK) shift.Include(ssLeft);
  if (state & GDK_BUTTON2_MASK) shift.Include(ssMiddle);
  if (state & GDK_BUTTON3_MASK) shift.Include(ssRight);
  return shift;
}

}  // namespace

// ---- Focus through native parts ----
//
// The control has the focus while one of its parts is the focus widget of its window. Leaving a part for another
// part of the same control is no exit, and neither is the window losing the desktop's focus (an open drop-down
// list, another program): the part stays its window's focus widget then. Where the focus went is looked at once
// the move is over.

class TFocusFollower {
 public:
  TFocusFollower(std::function<void()> Enter, std::function<void()> Exit)
      : FEnter(std::move(Enter)), FExit(std::move(Exit)) {}
  // The pending check goes first, since it would run with a pointer to this freed object. The weak
  // references are taken back as well, or a part that outlives the follower would report its end
  // to it.
  ~TFocusFollower() {
    if (FCheck) g_source_remove(FCheck);
    for (GtkWidget* part : FParts) {
      g_signal_handlers_disconnect_by_data(part, this);
      g_object_weak_unref(G_OBJECT(part), PartGone, this);
    }
  }
  TFocusFollower(const TFocusFollower&) = delete;
  TFocusFollower& operator=(const TFocusFollower&) = delete;

  // The parts are held as plain pointers without a reference; the weak reference takes a pointer
  // off the list when its widget goes.
  void Watch(GtkWidget* Part) {
    FParts.push_back(Part);
    g_object_weak_ref(G_OBJECT(Part), PartGone, this);
    g_signal_connect(Part, "focus-in-event", G_CALLBACK(FocusIn), this);
    g_signal_connect(Part, "focus-out-event", G_CALLBACK(FocusOut), this);
  }
  bool AnyPartFocused() const {
    for (GtkWidget* part : FParts)
      if (gtk_widget_is_focus(part)) return true;
    return false;
  }

 private:
  static void PartGone(gpointer p, GObject* gone) {
    // The object is already being torn down, so its address is compared and nothing in it is read.
    // A checked GTK cast would look into it.
    auto* self = static_cast<TFocusFollower*>(p);
    self->FParts.erase(std::remove(self->FParts.begin(), self->FParts.end(), reinterpret_cast<GtkWidget*>(gone)),
                       self->FParts.end());
  }
  static gboolean FocusIn(GtkWidget*, GdkEventFocus*, gpointer p) {
    auto* self = static_cast<TFocusFollower*>(p);
    // Moving from one watched part to another finds FInside still set, so FEnter is called for the
    // first part entered and not again. The flag is set before the callback, which may itself move
    // the focus.
    if (!self->FInside) {
      self->FInside = true;
      ui_internal::GuardCallback([self] { self->FEnter(); });
    }
    return FALSE;
  }
  static gboolean FocusOut(GtkWidget*, GdkEventFocus*, gpointer p) {
    auto* self = static_cast<TFocusFollower*>(p);
    // One check is enough for several focus-out events in a row. It runs from the main loop, after
    // the part that takes the focus has become the window's focus widget.
    if (!self->FCheck) self->FCheck = g_idle_add_full(G_PRIORITY_HIGH_IDLE, Check, self, nullptr);
    return FALSE;
  }
  static gboolean Check(gpointer p) {
    auto* self = static_cast<TFocusFollower*>(p);
    // Cleared before the callback: the source ends with this call, so the destructor must not
    // remove it by its number, and a focus-out caused by FExit needs to be able to start a new
    // check.
    self->FCheck = 0;
    if (self->FInside && !self->AnyPartFocused()) {
      self->FInside = false;
      ui_internal::GuardCallback([self] { self->FExit(); });
    }
    return G_SOURCE_REMOVE;
  }

  std::function<void()> FEnter, FExit;
  std::vector<GtkWidget*> FParts;
  bool FInside = false;
  unsigned FCheck = 0;
};

// Watches every part below Widget that takes the focus, apart from entries (watched on their own).
static void WatchFocusableParts(TFocusFollower& Focus, GtkWidget* Widget, bool Top) {
  // The control's outer widget (Top) is left out and its parts are searched to the full depth. An
  // entry is skipped because its owner watches it already; a second watch would put it on the list
  // twice.
  if (!Top && gtk_widget_get_can_focus(Widget) && !GTK_IS_ENTRY(Widget)) Focus.Watch(Widget);
  if (!GTK_IS_CONTAINER(Widget)) return;
  // A C callback can capture nothing, so the follower travels through the data pointer.
  struct TData {
    TFocusFollower* F;
  } data{&Focus};
  gtk_container_forall(
      GTK_CONTAINER(Widget),
      +[](GtkWidget* part, gpointer p) { WatchFocusableParts(*static_cast<TData*>(p)->F, part, false); }, &data);
}

// The native signals of the form controls, each handler guarded.
struct TFormControlSignals {
  static gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer p) {
    auto* c = static_cast<TWinControl*>(p);
    // The event's own coordinates belong to whichever inner window received it. Root coordinates
    // less the control's origin give client coordinates wherever the pointer is: 250.4 on the
    // screen with an origin at 200 gives 50.
    const TPoint origin = c->ClientToScreen(TPoint{});
    const Integer x = static_cast<Integer>(std::lround(e->x_root)) - origin.X;
    const Integer y = static_cast<Integer>(std::lround(e->y_root)) - origin.Y;
    const TShiftState shift = ShiftOf(e->state);
    ui_internal::GuardCallback([=] {
      // Calls the event directly with the control as the sender; a control without a handler lets
      // the move pass.
      if (c->OnMouseMove) c->OnMouseMove(c, shift, x, y);
    });
    return FALSE;
  }
  static void WatchMotion(TWinControl* c, GtkWidget* part) {
    gtk_widget_add_events(part, GDK_POINTER_MOTION_MASK);
    g_signal_connect(part, "motion-notify-event", G_CALLBACK(Motion), c);
    // Reported once: the move goes no further up to the control's own window, which would report it again in the
    // part's coordinates.
    g_signal_connect_after(part, "motion-notify-event",
                           G_CALLBACK(+[](GtkWidget*, GdkEventMotion*, gpointer) -> gboolean { return TRUE; }),
                           nullptr);
  }

  static void EditChanged(GtkEditable*, gpointer p) {
    auto* c = static_cast<TEdit*>(p);
    // Set while SetText writes. GTK may report one replacement as a deletion and an insertion, and
    // the text between them must not reach OnChange.
    if (c->FSettingText) return;
    ui_internal::GuardCallback([c] { c->TextChanged(); });
  }

  static void NumberChanged(GtkEditable*, gpointer p) {
    auto* c = static_cast<TNumberBox*>(p);
    if (c->FSettingText) return;
    ui_internal::GuardCallback([c] { c->TextChanged(); });
  }
  static gint NumberInput(GtkSpinButton* spin, gdouble* value, gpointer p);
  static gboolean NumberOutput(GtkSpinButton* spin, gpointer p);

  static void PickerActivate(GtkEntry*, gpointer p) {
    auto* c = static_cast<TDateTimePicker*>(p);
    // Enter and leaving the field both commit. The second of the two finds the text unchanged and
    // does nothing, see CommitText.
    ui_internal::GuardCallback([c] { c->CommitText(); });
  }
  static gboolean PickerFocusOut(GtkWidget*, GdkEventFocus*, gpointer p) {
    auto* c = static_cast<TDateTimePicker*>(p);
    ui_internal::GuardCallback([c] { c->CommitText(); });
    return FALSE;
  }
  static void CalendarDay(GtkCalendar* cal, gpointer p) {
    auto* c = static_cast<TDateTimePicker*>(p);
    // ShowValue moves the calendar itself, which also raises "day-selected"; without this test,
    // showing a value would set it again.
    if (c->FShowing) return;
    guint y = 0, m = 0, d = 0;
    gtk_calendar_get_date(cal, &y, &m, &d);
    TDateTime day = 0;
    // GTK's months start at 0, hence m + 1. A combination that is no date is ignored and the value
    // stays.
    if (!TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m + 1), static_cast<Word>(d), day)) return;
    // The day changes; the time of day stays.
    ui_internal::GuardCallback([c, day] { c->UserSetDateTime(day < 0 ? day - c->Time() : day + c->Time()); });
  }
  static void CalendarDoubleClick(GtkCalendar*, gpointer p) {
    auto* c = static_cast<TDateTimePicker*>(p);
    // Closing is enough here: the day itself has been set by "day-selected".
    if (c->FPopover) gtk_popover_popdown(GTK_POPOVER(c->FPopover));
  }
  static void PopoverShown(GtkWidget*, gpointer p) {
    auto* c = static_cast<TDateTimePicker*>(p);
    ui_internal::GuardCallback([c] {
      // The calendar goes back to the current value before the handler runs, as the user may have
      // paged to another month the last time.
      c->ShowValue();
      if (c->OnDropDown) c->OnDropDown(c);
    });
  }
  static void PopoverClosed(GtkPopover*, gpointer p) {
    auto* c = static_cast<TDateTimePicker*>(p);
    ui_internal::GuardCallback([c] {
      if (c->OnCloseUp) c->OnCloseUp(c);
    });
  }

  static void ComboChanged(GtkComboBox*, gpointer p) {
    auto* c = static_cast<TComboBox*>(p);
    // FQuiet is a counter, not a flag, because quiet sections nest: MakeWidget and FillWidget both
    // raise it.
    if (c->FQuiet) return;
    ui_internal::GuardCallback([c] { c->UserChanged(); });
  }
  static void ComboEntryChanged(GtkEditable*, gpointer p) {
    auto* c = static_cast<TComboBox*>(p);
    if (c->FQuiet) return;
    // Choosing an item writes its text into the field too: that change is the choice's, reported once.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(c->FCombo)) >= 0) return;
    ui_internal::GuardCallback([c] {
      if (c->OnChange) c->OnChange(c);
    });
  }
  static void ComboPopup(GObject*, GParamSpec*, gpointer p) {
    auto* c = static_cast<TComboBox*>(p);
    gboolean shown = FALSE;
    // One notification serves opening and closing; the property tells which of the two it was. A
    // list opened by SetDroppedDown reports the same way.
    g_object_get(c->FCombo, "popup-shown", &shown, nullptr);
    ui_internal::GuardCallback([c, shown] {
      if (shown && c->OnDropDown) c->OnDropDown(c);
      if (!shown && c->OnCloseUp) c->OnCloseUp(c);
    });
  }

  static void MemoChanged(GtkTextBuffer*, gpointer p) {
    auto* c = static_cast<TMemo*>(p);
    if (c->FSettingText) return;
    ui_internal::GuardCallback([c] { c->TextChanged(); });
  }
  // Typing beyond MaxLength: only what fits goes in.
  static void MemoInsert(GtkTextBuffer* buffer, GtkTextIter* at, gchar* text, gint length, gpointer p) {
    auto* c = static_cast<TMemo*>(p);
    // FLimiting lets two kinds of insertion through: the shortened one made below, which raises
    // this signal again, and SetText's, which has cut its text beforehand. A limit of 0 means
    // none.
    if (c->FLimiting || c->FMaxLength <= 0) return;
    const gint have = gtk_text_buffer_get_char_count(buffer);
    const glong adding = g_utf8_strlen(text, length);
    // Counted in characters, not bytes. With a limit of 10 and 8 present the room is 2, so pasting
    // "hello" adds "he".
    const glong room = std::max<glong>(0, c->FMaxLength - have);
    if (adding <= room) return;
    // Stops the original insertion before GTK's default handler carries it out. The shorter
    // insertion below then runs that handler for its own text, which also keeps the iterator valid
    // for the caller.
    g_signal_stop_emission_by_name(buffer, "insert-text");
    if (room == 0) return;
    const gchar* end = g_utf8_offset_to_pointer(text, room);
    c->FLimiting = true;
    gtk_text_buffer_insert(buffer, at, text, static_cast<gint>(end - text));
    c->FLimiting = false;
  }
};

// ---- TEdit ----

namespace {
// A line of text, the padding the edit's style gives it (1 pixel above and below) and the frame. Counted here
// rather than asked of the entry, whose style catches up with a new font only before the next frame.
Integer EditHeight(const TFont& Font, TFormBorderStyle Border) {
  // With a line height of 15 this is 19 pixels with a frame and 17 without.
  return FontLineHeight(Font) + 2 + (Border == bsNone ? 0 : 2);
}

}  // namespace


TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  GtkWidget* entry = gtk_entry_new();
  FEntry = entry;
  // Without it the entry would ask for GTK's default width and could not become narrower than
  // that.
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
  FCss = NewProvider();
  AddProvider(entry, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, entry);
  g_signal_connect(entry, "changed", G_CALLBACK(TFormControlSignals::EditChanged), this);
  TFormControlSignals::WatchMotion(this, entry);
  // The follower is made once the entry exists and turns the entry's focus into the control's own
  // enter and exit events.
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(entry);
  // Comes after FCss is made, because ColorChanged writes the style sheet and skips it while there
  // is no provider. SetBounds comes last, when the entry is in place to be sized.
  SetColor(clWindow);
  ApplyStyle();
  SetBounds(0, 0, 121, EditHeight(Font(), FBorderStyle));
}

TEdit::~TEdit() {
  // The follower connected its handlers with itself as their data, so disconnecting those of this
  // object would not reach them; it has to take them off itself.
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(W(FEntry), this);
  FreeProvider(FCss);
}

String TEdit::Text() const { return TextOf(gtk_entry_get_text(GTK_ENTRY(FEntry))); }

void TEdit::SetText(const String& Value) {
  {
    // Setting the text may clear it first: the change is reported once, for the new text.
    FSettingText = true;
    // Puts the flag back when the block is left, by an exception from the conversion too. A flag
    // left set would silence the user's later changes.
    struct TBack {
      bool& F;
      ~TBack() { F = false; }
    } back{FSettingText};
    gtk_entry_set_text(GTK_ENTRY(FEntry), Utf16ToUtf8(Value).c_str());
  }
  TextChanged();
}

void TEdit::TextChanged() {
  // The one place that raises OnChange. The text is compared with the last one reported, so a
  // signal without a real change is dropped. FLastText is stored before the call: a handler that
  // sets the text again is then compared with the current text and not with the one before it.
  String text = Text();
  if (text == FLastText) return;
  FLastText = std::move(text);
  if (OnChange) OnChange(this);
}

void TEdit::SetMaxLength(Integer Value) {
  FMaxLength = std::max(Value, 0);
  // GTK holds at most 65535 characters in a limit; above that the limit is gone, as good as none.
  gtk_entry_set_max_length(GTK_ENTRY(FEntry), FMaxLength > 65535 ? 0 : FMaxLength);
  // A lower limit may have shortened the text; if it has not, the comparison in TextChanged keeps
  // this silent.
  TextChanged();
}

void TEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  gtk_editable_set_editable(GTK_EDITABLE(FEntry), !Value);
}

void TEdit::SetPasswordChar(Char Value) {
  FPasswordChar = Value;
  GtkEntry* entry = GTK_ENTRY(FEntry);
  if (Value == 0) {
    gtk_entry_set_visibility(entry, TRUE);
    gtk_entry_set_input_purpose(entry, GTK_INPUT_PURPOSE_FREE_FORM);
    return;
  }
  gtk_entry_set_visibility(entry, FALSE);
  // Half of a surrogate pair is no character by itself, so an asterisk is shown instead.
  gtk_entry_set_invisible_char(entry, IsSurrogate(Value) ? gunichar('*') : gunichar(Value));
  gtk_entry_set_input_purpose(entry, GTK_INPUT_PURPOSE_PASSWORD);
}

void TEdit::SetTextHint(const String& Value) {
  FTextHint = Value;
  gtk_entry_set_placeholder_text(GTK_ENTRY(FEntry), Value.empty() ? nullptr : Utf16ToUtf8(Value).c_str());
}

void TEdit::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  gtk_entry_set_alignment(GTK_ENTRY(FEntry), AlignmentX(Value));
}

void TEdit::SetBorderStyle(TFormBorderStyle Value) {
  // Whatever is not bsNone counts as bsSingle, so that the comparison below sees two values alone
  // and the frame counts for 2 pixels of height or none.
  if (Value != bsNone) Value = bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  gtk_entry_set_has_frame(GTK_ENTRY(FEntry), Value != bsNone);
  ApplyStyle();
  ApplyAutoSize();
}

void TEdit::SetAutoSize(bool Value) {
  FAutoSize = Value;
  ApplyAutoSize();
}

void TEdit::ApplyAutoSize() {
  if (FAutoSize) SetHeight(EditHeight(Font(), FBorderStyle));
}

void TEdit::ApplyStyle() {
  std::string css = "entry { " + CssFont(Font()) + CssBackground(Color()) + CssBorder(FBorderStyle) +
                    "min-height: 0; padding-top: 1px; padding-bottom: 1px; padding-left: 2px; padding-right: 2px; "
                    "}\n";
  // The more specific selector wins over the font colour in the first rule; without it a disabled
  // edit with a colour of its own would look enabled.
  css += "entry:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

Integer TEdit::SelStart() const {
  gint start = 0, end = 0;
  gtk_editable_get_selection_bounds(GTK_EDITABLE(FEntry), &start, &end);
  // With nothing selected the caret's position is the answer. GTK counts characters, so the result
  // is turned into a UTF-16 index.
  if (start == end) start = gtk_editable_get_position(GTK_EDITABLE(FEntry));
  return CodePointsToUtf16(Text(), std::min(start, end));
}

Integer TEdit::SelLength() const {
  gint start = 0, end = 0;
  if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(FEntry), &start, &end)) return 0;
  const String text = Text();
  // Both ends are converted before subtracting, since a selected surrogate pair is one character
  // to GTK but two units here.
  return CodePointsToUtf16(text, std::max(start, end)) - CodePointsToUtf16(text, std::min(start, end));
}

void TEdit::SetSelStart(Integer Value) {
  const gint pos = Utf16ToCodePoints(Text(), Value);
  // Drops the selection and places the caret. A caller that wants a selection therefore sets
  // SelStart first and SelLength after it.
  gtk_editable_select_region(GTK_EDITABLE(FEntry), pos, pos);
}

void TEdit::SetSelLength(Integer Value) {
  const String text = Text();
  const Integer start = SelStart();
  const gint from = Utf16ToCodePoints(text, start);
  // A negative length counts as 0, and an end beyond the text is held to it by the conversion.
  const gint to = Utf16ToCodePoints(text, start + std::max(Value, 0));
  gtk_editable_select_region(GTK_EDITABLE(FEntry), from, to);
}

String TEdit::SelText() const {
  const String text = Text();
  const Integer start = SelStart();
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
}

void TEdit::SelectAll() { gtk_editable_select_region(GTK_EDITABLE(FEntry), 0, -1); }

void TEdit::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  // The entry takes the focus itself: PutPart has made the control's own window unable to.
  gtk_widget_grab_focus(W(FEntry));
}

bool TEdit::Focused() const { return gtk_widget_is_focus(W(FEntry)); }

void TEdit::Resize() {
  SizePart(*this, FEntry);
  TWinControl::Resize();
}

void TEdit::FontChanged() {
  ApplyStyle();
  ApplyAutoSize();
  TWinControl::FontChanged();
}

void TEdit::ColorChanged() {
  // A colour set before the provider exists needs no sheet yet; the constructor writes one when it
  // is ready.
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

// ---- TNumberBox ----

namespace {

constexpr Double kExactRange = 9007199254740992.0;  // 2^53: every whole number up to it is a double

// The text as a number: "." or, without one, "," for the decimal point; blanks around ignored.
bool ReadNumber(const String& Text, Double& Value) {
  // Reads "1,5" as 1.5. With a point present a comma is refused, so "1,234.5" fails instead of
  // being taken for a thousands separator. "1,2,3" becomes "1.2.3" and fails too, because the
  // parser stops at the second point. Value is written on success alone, and callers rely on that.
  const String t = Trim(Text);
  if (t.empty() || t.size() > 64) return false;
  std::string ascii;
  const bool hasPoint = t.find(u'.') != String::npos;
  for (Char c : t) {
    if (c == u',' && !hasPoint) c = u'.';
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
    ascii += static_cast<char>(c);
  }
  const char* first = ascii.data();
  // std::from_chars accepts a leading minus but no plus.
  if (*first == '+') ++first;
  Double v = 0;
  const auto [end, ec] = std::from_chars(first, ascii.data() + ascii.size(), v);
  // The whole text has to be used up, and a number too large for a double is refused.
  if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

}  // namespace

gint TFormControlSignals::NumberInput(GtkSpinButton* spin, gdouble* value, gpointer p) {
  auto* c = static_cast<TNumberBox*>(p);
  Double v = 0;
  // The error makes the spin button keep the value it had. On success the TRUE below tells GTK
  // that the text has been read, so its own locale-bound parsing does not run.
  if (!ReadNumber(TextOf(gtk_entry_get_text(GTK_ENTRY(spin))), v)) return GTK_INPUT_ERROR;
  *value = c->Clamp(v);
  return TRUE;
}

gboolean TFormControlSignals::NumberOutput(GtkSpinButton* spin, gpointer p) {
  auto* c = static_cast<TNumberBox*>(p);
  const String text = c->FormatValue(gtk_spin_button_get_value(spin));
  const std::string utf8 = Utf16ToUtf8(text);
  if (std::strcmp(gtk_entry_get_text(GTK_ENTRY(spin)), utf8.c_str()) != 0) {
    // The output may be asked for inside SetValue, which has the flag set and reports the change
    // itself at its end. So the former state is restored, and the change is reported from here
    // when no such caller is waiting.
    const bool was = c->FSettingText;
    c->FSettingText = true;
    gtk_entry_set_text(GTK_ENTRY(spin), utf8.c_str());
    c->FSettingText = was;
    if (!was) ui_internal::GuardCallback([c] { c->TextChanged(); });
  }
  // Tells GTK that the text is written; otherwise it would put its own format over it.
  return TRUE;
}

TNumberBox::TNumberBox(TComponent* AOwner) : TWinControl(AOwner) {
  GtkAdjustment* adjustment = gtk_adjustment_new(0, -kExactRange, kExactRange, FSmallStep, FLargeStep, 0);
  GtkWidget* spin = gtk_spin_button_new(adjustment, 1, 0);
  FSpin = spin;
  gtk_entry_set_width_chars(GTK_ENTRY(spin), 1);
  // Typed text that is no number, or out of range, does not replace the value.
  gtk_spin_button_set_update_policy(GTK_SPIN_BUTTON(spin), GTK_UPDATE_IF_VALID);
  FCss = NewProvider();
  AddProvider(spin, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, spin);
  g_signal_connect(spin, "input", G_CALLBACK(TFormControlSignals::NumberInput), this);
  g_signal_connect(spin, "output", G_CALLBACK(TFormControlSignals::NumberOutput), this);
  g_signal_connect(spin, "changed", G_CALLBACK(TFormControlSignals::NumberChanged), this);
  TFormControlSignals::WatchMotion(this, spin);
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(spin);
  SetColor(clWindow);
  ApplyStyle();
  // The first "0" is written silently and noted as the last text, so that OnChange waits for a
  // real change.
  FSettingText = true;
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), 0);
  gtk_entry_set_text(GTK_ENTRY(spin), "0");
  FSettingText = false;
  FLastText = u"0";
  // What the box needs beyond a line of text (padding, frame, the buttons' least height), as measured with the
  // first font; a new font keeps it (the part's style catches up with a new font only before the next frame).
  FChrome = std::max(0, NaturalHeight(spin) - FontLineHeight(Font()));
  SetBounds(0, 0, 121, FontLineHeight(Font()) + FChrome);
}

TNumberBox::~TNumberBox() {
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(W(FSpin), this);
  FreeProvider(FCss);
}

Double TNumberBox::LowestValue() const noexcept {
  // Two zeros mean no limits. A minimum counts when it is not 0 or when the maximum lies above it:
  // 0..10 starts at 0, while minimum 5 with maximum 0 is "5 or more".
  return (FMinValue != 0 || FMaxValue > FMinValue) ? FMinValue : -kExactRange;
}

Double TNumberBox::HighestValue() const noexcept {
  if (FMaxValue > FMinValue) return FMaxValue;
  // The lower limit takes part so that the two can't cross, as std::clamp requires.
  return std::max(kExactRange, LowestValue());
}

Double TNumberBox::Clamp(Double Value) const {
  // A value that is not finite becomes 0 and is then held to the limits like another number: with
  // a minimum of 5 the result is 5.
  if (!std::isfinite(Value)) Value = 0;
  return std::clamp(Value, LowestValue(), HighestValue());
}

String TNumberBox::FormatValue(Double Value) const {
  Value = Clamp(Value);
  // Large enough for the longest result: a sign, 16 digits, the point and at most 15 decimals.
  // Both calls write the point whatever the locale.
  char buf[128];
  std::to_chars_result r{};
  if (FMode == nbmInteger) {
    // Halves go to the even neighbour in the default rounding mode: 2.5 is written as 2 and 3.5 as
    // 4.
    r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::nearbyint(Value)));
  } else {
    r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, FDecimal);
  }
  std::string s(buf, r.ptr);
  // In this mode 2.50 becomes 2.5 and 3.00 becomes 3. The test for a point protects whole numbers:
  // with no decimals, 100 would lose its zeros.
  if (FMode == nbmFloat && s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A negative number rounded to zero is written without its sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return Utf8ToUtf16(s);
}

String TNumberBox::Text() const { return TextOf(gtk_entry_get_text(GTK_ENTRY(FSpin))); }

void TNumberBox::SetText(const String& Value) {
  Double v = 0;
  // Text that reads as a number goes through SetValue and comes out in the box's own format. Other
  // text empties the field, and the value behind it becomes 0 held to the limits, which is what
  // Value answers for the empty field.
  if (ReadNumber(Value, v)) {
    SetValue(v);
    return;
  }
  FSettingText = true;
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(FSpin), Clamp(0));
  gtk_entry_set_text(GTK_ENTRY(FSpin), "");
  FSettingText = false;
  TextChanged();
}

Double TNumberBox::Value() const {
  Double v = 0;
  // The text comes before the spin button's value, so a number still being typed counts before GTK
  // has taken it over. The stored value answers when the text can't be read.
  if (ReadNumber(Text(), v)) {
    if (FMode == nbmInteger) v = std::nearbyint(v);
    return Clamp(v);
  }
  return Clamp(gtk_spin_button_get_value(GTK_SPIN_BUTTON(FSpin)));
}

void TNumberBox::SetValue(Double Value) {
  const Double v = Clamp(Value);
  const String text = FormatValue(v);
  // Setting the value and writing the text each raise signals; both stay quiet and one report
  // follows. The text is written on its own account, so a field that was emptied shows its number
  // again even when the value did not change.
  FSettingText = true;
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(FSpin), v);
  gtk_entry_set_text(GTK_ENTRY(FSpin), Utf16ToUtf8(text).c_str());
  FSettingText = false;
  TextChanged();
}

Integer TNumberBox::ValueInt() const {
  const Double v = std::nearbyint(Value());
  // The box can hold numbers up to 2^53, and converting one beyond the Integer range would be
  // undefined.
  return static_cast<Integer>(std::clamp(v, -2147483648.0, 2147483647.0));
}

void TNumberBox::TextChanged() {
  String text = Text();
  if (text == FLastText) return;
  FLastText = std::move(text);
  if (OnChange) OnChange(this);
}

void TNumberBox::ApplyRange() {
  // The shown value follows the new limits and mode.
  const bool empty = Text().empty();
  // The three GTK calls can rewrite the text while the settings are half changed, so they run
  // silently. SetValue then brings the value inside the new limits and reports the result once.
  FSettingText = true;
  gtk_spin_button_set_range(GTK_SPIN_BUTTON(FSpin), LowestValue(), HighestValue());
  gtk_spin_button_set_increments(GTK_SPIN_BUTTON(FSpin), FSmallStep, FLargeStep);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(FSpin), FMode == nbmInteger ? 0 : static_cast<guint>(FDecimal));
  FSettingText = false;
  if (!empty) SetValue(Value());
}

void TNumberBox::SetMode(TNumberBoxMode Value) {
  FMode = Value;
  ApplyRange();
}

void TNumberBox::SetDecimal(Integer Value) {
  // The upper bound of 15 also keeps FormatValue's buffer large enough.
  FDecimal = std::clamp(Value, 0, 15);
  ApplyRange();
}

void TNumberBox::SetMinValue(Double Value) {
  // A limit that is not finite is stored as 0. The others are held to the range in which a double
  // has each whole number.
  FMinValue = std::isfinite(Value) ? std::clamp(Value, -kExactRange, kExactRange) : 0;
  ApplyRange();
}

void TNumberBox::SetMaxValue(Double Value) {
  FMaxValue = std::isfinite(Value) ? std::clamp(Value, -kExactRange, kExactRange) : 0;
  ApplyRange();
}

void TNumberBox::SetSmallStep(Double Value) {
  // A step of 0 or less is ignored and the former step stays.
  if (std::isfinite(Value) && Value > 0) FSmallStep = Value;
  ApplyRange();
}

void TNumberBox::SetLargeStep(Double Value) {
  if (std::isfinite(Value) && Value > 0) FLargeStep = Value;
  ApplyRange();
}

void TNumberBox::SetReadOnly(bool Value) {
  FReadOnly = Value;
  gtk_editable_set_editable(GTK_EDITABLE(FSpin), !Value);
}

void TNumberBox::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  gtk_entry_set_alignment(GTK_ENTRY(FSpin), AlignmentX(Value));
}

void TNumberBox::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value == bsNone ? bsNone : bsSingle;
  ApplyStyle();
}

void TNumberBox::ApplyStyle() {
  // The entry and the buttons are style nodes of their own inside the spin button. They are named
  // one by one, since their theme minimum heights would otherwise keep the box from shrinking to
  // its font.
  const std::string font = CssFont(Font());
  std::string css = "spinbutton, spinbutton entry { " + font + CssBackground(Color()) + CssBorder(FBorderStyle) +
                    "min-height: 0; }\n";
  css += "spinbutton entry { padding-top: 1px; padding-bottom: 1px; }\n";
  css += "spinbutton button { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";
  css += "spinbutton:disabled, spinbutton entry:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

void TNumberBox::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FSpin));
}

bool TNumberBox::Focused() const { return gtk_widget_is_focus(W(FSpin)); }

void TNumberBox::Resize() {
  SizePart(*this, FSpin);
  TWinControl::Resize();
}

void TNumberBox::FontChanged() {
  ApplyStyle();
  // FChrome is the space around the line as measured in the constructor: a natural height of 34
  // with a line of 17 leaves 17, and a new line height of 20 gives 37.
  SetHeight(FontLineHeight(Font()) + FChrome);
  TWinControl::FontChanged();
}

void TNumberBox::ColorChanged() {
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

// ---- TDateTimePicker ----

namespace {
TDateTime DayOf(TDateTime v) { return std::trunc(v); }
TDateTime TimeOfDay(TDateTime v) { return std::abs(v - std::trunc(v)); }
TDateTime Compose(TDateTime day, TDateTime time) { return day < 0 ? day - time : day + time; }
}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* AOwner)
    : TWinControl(AOwner), FFormatSettings(ht::FormatSettings()) {
  FDateTime = Now();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), GTK_STYLE_CLASS_LINKED);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
  gtk_box_pack_start(GTK_BOX(box), entry, TRUE, TRUE, 0);
  GtkWidget* button = gtk_menu_button_new();
  // The button takes no focus, so clicking it leaves the focus with the field.
  gtk_widget_set_can_focus(button, FALSE);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  GtkWidget* calendar = gtk_calendar_new();
  GtkWidget* popover = gtk_popover_new(button);
  gtk_container_add(GTK_CONTAINER(popover), calendar);
  gtk_widget_show(calendar);
  gtk_menu_button_set_popover(GTK_MENU_BUTTON(button), popover);
  FEntry = entry;
  FButton = button;
  FCalendar = calendar;
  FPopover = popover;
  FCss = NewProvider();
  AddProvider(box, GTK_CSS_PROVIDER(FCss));
  // The calendar sits in the popover, outside the box, so the walk from the box does not reach it.
  AddProvider(calendar, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, box);
  g_signal_connect(entry, "activate", G_CALLBACK(TFormControlSignals::PickerActivate), this);
  g_signal_connect(entry, "focus-out-event", G_CALLBACK(TFormControlSignals::PickerFocusOut), this);
  g_signal_connect(calendar, "day-selected", G_CALLBACK(TFormControlSignals::CalendarDay), this);
  g_signal_connect(calendar, "day-selected-double-click", G_CALLBACK(TFormControlSignals::CalendarDoubleClick),
                   this);
  g_signal_connect(popover, "show", G_CALLBACK(TFormControlSignals::PopoverShown), this);
  g_signal_connect(popover, "closed", G_CALLBACK(TFormControlSignals::PopoverClosed), this);
  TFormControlSignals::WatchMotion(this, entry);
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(entry);
  // With the calendar watched as well, going from the field into it is no exit from the control.
  FFocus->Watch(calendar);
  SetColor(clWindow);
  ApplyStyle();
  Layout();
  ShowValue();
  FChrome = std::max(0, NaturalHeight(box) - FontLineHeight(Font()));
  SetBounds(0, 0, 186, FontLineHeight(Font()) + FChrome);
}

TDateTimePicker::~TDateTimePicker() {
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(W(FEntry), this);
  // The calendar and the popover are cut off before the popover is destroyed below, or its closing
  // would call into a control that is half gone.
  g_signal_handlers_disconnect_by_data(W(FCalendar), this);
  g_signal_handlers_disconnect_by_data(W(FPopover), this);
  // The popover hangs on the button, not inside it: it goes on its own.
  gtk_widget_destroy(W(FPopover));
  FreeProvider(FCss);
}

void TDateTimePicker::Layout() {
  // A time has no calendar.
  gtk_widget_set_visible(W(FButton), FKind != dtkTime);
  // A calendar that is open when the kind changes would be left hanging on a hidden button.
  if (FKind == dtkTime && FPopover) gtk_popover_popdown(GTK_POPOVER(FPopover));
}

void TDateTimePicker::SetKind(TDateTimeKind Value) {
  FKind = Value;
  Layout();
  ShowValue();
}

TDateTime TDateTimePicker::Limit(TDateTime Value) const {
  // A value that is not finite leaves the current one in place.
  if (!std::isfinite(Value)) return FDateTime;
  // Inside the calendar the rest of the program can write.
  Value = std::clamp(Value, -693593.0, 2958465.99999);
  // Limits count by whole days and the time of day is kept: with a maximum of 100.5, 100.75 passes
  // and 101.25 becomes 100.25. A limit of 0 is none. The maximum is applied last, so it wins if
  // the two cross.
  if (FMinDate != 0 && DayOf(Value) < DayOf(FMinDate)) Value = Compose(DayOf(FMinDate), TimeOfDay(Value));
  if (FMaxDate != 0 && DayOf(Value) > DayOf(FMaxDate)) Value = Compose(DayOf(FMaxDate), TimeOfDay(Value));
  return Value;
}

void TDateTimePicker::SetDateTime(TDateTime Value) {
  // The program's way in: the value is limited and shown, but OnChange stays silent. Changes by
  // the user go through UserSetDateTime, which reports them.
  FDateTime = Limit(Value);
  ShowValue();
}

TDateTime TDateTimePicker::Date() const { return DayOf(FDateTime); }

// Date and time are replaced independently: the new day is joined with the present time, and
// SetTime does the opposite.
void TDateTimePicker::SetDate(TDateTime Value) { SetDateTime(Compose(DayOf(Value), TimeOfDay(FDateTime))); }

TDateTime TDateTimePicker::Time() const { return TimeOfDay(FDateTime); }

void TDateTimePicker::SetTime(TDateTime Value) { SetDateTime(Compose(DayOf(FDateTime), TimeOfDay(Value))); }

void TDateTimePicker::SetMinDate(TDateTime Value) {
  FMinDate = std::isfinite(Value) ? Value : 0;
  // Setting the present value again moves it inside the new limit.
  SetDateTime(FDateTime);
}

void TDateTimePicker::SetMaxDate(TDateTime Value) {
  FMaxDate = std::isfinite(Value) ? Value : 0;
  SetDateTime(FDateTime);
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value) {
  FDateFormat = Value;
  ShowValue();
}

void TDateTimePicker::SetFormat(const String& Value) {
  FFormat = Value;
  ShowValue();
}

void TDateTimePicker::SetFormatSettings(const TFormatSettings& Value) {
  FFormatSettings = Value;
  ShowValue();
}

String TDateTimePicker::FormatValue(TDateTime Value) const {
  // A format of the control's own goes before the kind and the date format. Both the display and
  // the comparison in CommitText depend on this text.
  if (!FFormat.empty()) return FormatDateTime(FFormat, Value, FFormatSettings);
  const String& date = FDateFormat == dfLong ? FFormatSettings.LongDateFormat : FFormatSettings.ShortDateFormat;
  switch (FKind) {
    case dtkTime: return FormatDateTime(FFormatSettings.LongTimeFormat, Value, FFormatSettings);
    case dtkDateTime:
      return FormatDateTime(date, Value, FFormatSettings) + u" " +
             FormatDateTime(FFormatSettings.LongTimeFormat, Value, FFormatSettings);
    default: return FormatDateTime(date, Value, FFormatSettings);
  }
}

String TDateTimePicker::Text() const { return TextOf(gtk_entry_get_text(GTK_ENTRY(FEntry))); }

void TDateTimePicker::ShowValue() {
  // While set, "day-selected" is not taken for a choice by the user.
  FShowing = true;
  struct TBack {
    bool& F;
    ~TBack() { F = false; }
  } back{FShowing};
  gtk_entry_set_text(GTK_ENTRY(FEntry), Utf16ToUtf8(FormatValue(FDateTime)).c_str());
  Word y = 0, m = 0, d = 0;
  DecodeDate(FDateTime, y, m, d);
  // GTK's months start at 0, and a month of 0 here would wrap round to a huge unsigned number. The
  // month is selected before the day, so that the day is marked in the right month.
  if (m >= 1) {
    gtk_calendar_select_month(GTK_CALENDAR(FCalendar), static_cast<guint>(m - 1), y);
    gtk_calendar_select_day(GTK_CALENDAR(FCalendar), d);
  }
}

void TDateTimePicker::UserSetDateTime(TDateTime Value) {
  const TDateTime v = Limit(Value);
  const bool changed = v != FDateTime;
  FDateTime = v;
  // Shown even when the value is unchanged: typed text that was limited, or written another way,
  // has to return to the standard form.
  ShowValue();
  if (changed && OnChange) OnChange(this);
}

bool TDateTimePicker::EnterText(const String& Text) {
  // Puts the text in as if it had been typed and commits it at once; false means it could not be
  // read and the former value is back.
  FShowing = true;
  gtk_entry_set_text(GTK_ENTRY(FEntry), Utf16ToUtf8(Text).c_str());
  FShowing = false;
  return CommitText();
}

bool TDateTimePicker::CommitText() {
  const String text = Text();
  // Unchanged text is not parsed. Parsing would lose what the format does not show, such as the
  // seconds, merely because the focus left the field.
  if (text == FormatValue(FDateTime)) return true;
  TDateTime v = 0;
  bool ok = false;
  if (!FFormat.empty()) {
    ok = TryStrToDateTime(text, v, FFormatSettings);
    // A time read on its own carries day 0; the current day is put back under it.
    if (ok && FKind == dtkTime && DayOf(v) == 0) v = Compose(DayOf(FDateTime), TimeOfDay(v));
  } else if (FKind == dtkDate) {
    ok = TryStrToDate(text, v, FFormatSettings);
    // A typed date changes the day alone: with 45000.75 as the value, typing the date of day 45010
    // gives 45010.75. The time kind does the opposite and keeps the day.
    if (ok) v = Compose(v, TimeOfDay(FDateTime));
  } else if (FKind == dtkTime) {
    ok = TryStrToTime(text, v, FFormatSettings);
    if (ok) v = Compose(DayOf(FDateTime), v);
  } else {
    ok = TryStrToDateTime(text, v, FFormatSettings);
  }
  if (!ok) {
    ShowValue();  // the last value comes back
    return false;
  }
  UserSetDateTime(v);
  return true;
}

bool TDateTimePicker::DroppedDown() const { return FKind != dtkTime && gtk_widget_get_visible(W(FPopover)); }

void TDateTimePicker::SetDroppedDown(bool Value) {
  // Nothing to do when the state is already the one asked for. Opening further needs a kind that
  // has a calendar and a control that is showing.
  if (Value == DroppedDown()) return;
  if (!Value) {
    gtk_popover_popdown(GTK_POPOVER(FPopover));
    return;
  }
  if (FKind == dtkTime || !Showing()) return;
  gtk_popover_popup(GTK_POPOVER(FPopover));
}

void TDateTimePicker::ApplyStyle() {
  const std::string font = CssFont(Font());
  std::string css = "entry { " + font + CssBackground(Color()) +
                    "min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n";
  css += "button { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";
  css += "calendar { " + font + " }\n";
  css += "entry:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

void TDateTimePicker::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FEntry));
}

// The destructor resets the follower first, so it may be gone when this is asked.
bool TDateTimePicker::Focused() const { return FFocus && FFocus->AnyPartFocused(); }

void TDateTimePicker::Resize() {
  if (FEntry) {
    // The entry's parent is the box that holds the field and the button, and the box is what fills
    // the control.
    GtkWidget* box = gtk_widget_get_parent(W(FEntry));
    SizePart(*this, box);
  }
  TWinControl::Resize();
}

void TDateTimePicker::FontChanged() {
  ApplyStyle();
  SetHeight(FontLineHeight(Font()) + FChrome);
  TWinControl::FontChanged();
}

void TDateTimePicker::ColorChanged() {
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  // Changes to the item list are copied to the native list from here; until the widget exists
  // FillWidget returns at once.
  FItems->OnChange = [this](TObject*) { FillWidget(); };
  // The provider and the focus follower come before MakeWidget, which uses both.
  FCss = NewProvider();
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  SetColor(clWindow);
  MakeWidget();
  FChrome = std::max(0, NaturalHeight(W(FCombo)) - FontLineHeight(Font()));
  SetBounds(0, 0, 145, FontLineHeight(Font()) + FChrome);
}

TComboBox::~TComboBox() {
  // Tells a running UserChanged that the object is gone, so that it touches no member after its
  // handler returns.
  if (FFreed) *FFreed = true;
  FFocus.reset();
  if (FCombo) g_signal_handlers_disconnect_by_data(W(FCombo), this);
  if (FCombo)
    if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
      g_signal_handlers_disconnect_by_data(entry, this);
  // The list is destroyed after this body and must not call FillWidget any more.
  FItems->OnChange = nullptr;
  FreeProvider(FCss);
}

// The native list is made anew when the style changes between a list and a field that takes typing.
void TComboBox::MakeWidget() {
  const bool typed = FStyle == csDropDown || FStyle == csSimple;
  Integer index = -1;
  String text;
  if (FCombo) {
    // The choice and the text are read before the old widget goes and are put back at the end. The
    // signals are cut first, so that its destruction reports nothing.
    index = ItemIndex();
    text = Text();
    g_signal_handlers_disconnect_by_data(W(FCombo), this);
    if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
      g_signal_handlers_disconnect_by_data(entry, this);
    gtk_widget_destroy(W(FCombo));
    FCombo = nullptr;
  }
  GtkWidget* combo = typed ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
  FCombo = combo;
  AddProvider(combo, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, combo);
  SizePart(*this, combo);
  g_signal_connect(combo, "changed", G_CALLBACK(TFormControlSignals::ComboChanged), this);
  g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(TFormControlSignals::ComboPopup), this);
  TFormControlSignals::WatchMotion(this, combo);
  if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo)); entry && GTK_IS_ENTRY(entry)) {
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);
    g_signal_connect(entry, "changed", G_CALLBACK(TFormControlSignals::ComboEntryChanged), this);
    // A new entry comes with each rebuild. The old one took itself off the follower's list through
    // its weak reference.
    FFocus->Watch(entry);
  }
  // The parts that take the focus: the field, or the button that opens the list.
  WatchFocusableParts(*FFocus, combo, true);
  gtk_widget_set_can_focus(combo, FALSE);
  ApplyStyle();
  FillWidget();
  // Restoring is no choice by the user. The index goes first; free text is put back when no item
  // was chosen and the new widget has a field to hold it.
  ++FQuiet;
  if (index >= 0 && index < FItems->Count())
    gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), index);
  else if (typed && !text.empty())
    gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(FCombo))), Utf16ToUtf8(text).c_str());
  --FQuiet;
}

void TComboBox::FillWidget() {
  if (!FCombo) return;
  ++FQuiet;
  // Read before the list is emptied, which drops the choice. The choice is kept by position, not
  // by text: index 2 stays 2 while there are three items or more and becomes -1 when two are left.
  const Integer index = gtk_combo_box_get_active(GTK_COMBO_BOX(FCombo));
  GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(FCombo);
  gtk_combo_box_text_remove_all(combo);
  for (Integer i = 0; i < FItems->Count(); ++i)
    gtk_combo_box_text_append_text(combo, Utf16ToUtf8(FItems->Strings(i)).c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), index < FItems->Count() ? index : -1);
  --FQuiet;
}

Integer TComboBox::ItemIndex() const { return FCombo ? gtk_combo_box_get_active(GTK_COMBO_BOX(FCombo)) : -1; }

void TComboBox::SetItemIndex(Integer Value) {
  // An index outside the list means no choice.
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  ++FQuiet;
  gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), Value);
  // Taking the choice away leaves the old text in the field, so it is cleared here.
  if (Value < 0)
    if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
      gtk_entry_set_text(GTK_ENTRY(entry), "");
  --FQuiet;
}

String TComboBox::Text() const {
  if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry))
    return TextOf(gtk_entry_get_text(GTK_ENTRY(entry)));
  const Integer index = ItemIndex();
  return index >= 0 && index < FItems->Count() ? FItems->Strings(index) : String();
}

void TComboBox::SetText(const String& Value) {
  // The item of exactly that text, if there is one, is the chosen one.
  Integer index = -1;
  // Compared character by character, upper and lower case apart; the first of equal items is
  // taken.
  for (Integer i = 0; i < FItems->Count(); ++i)
    if (FItems->Strings(i) == Value) {
      index = i;
      break;
    }
  GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo));
  if (entry && GTK_IS_ENTRY(entry)) {
    ++FQuiet;
    // The item comes first because choosing it writes its text into the field; the given text is
    // written afterwards and also stays when no item matches.
    gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), index);
    gtk_entry_set_text(GTK_ENTRY(entry), Utf16ToUtf8(Value).c_str());
    --FQuiet;
    return;
  }
  // Without a field there is nowhere for free text: if no item matches, nothing is chosen.
  SetItemIndex(index);
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  const bool typedBefore = FStyle == csDropDown || FStyle == csSimple;
  FStyle = Value;
  const bool typedNow = FStyle == csDropDown || FStyle == csSimple;
  // csDropDown and csSimple use the same native widget, so going from one to the other rebuilds
  // nothing.
  if (typedBefore != typedNow) MakeWidget();
}

void TComboBox::SetDropDownCount(Integer Value) { FDropDownCount = std::max(Value, 1); }

void TComboBox::SetBevelKind(TBevelKind Value) {
  FBevelKind = Value;
  ApplyStyle();
}

bool TComboBox::DroppedDown() const {
  gboolean shown = FALSE;
  g_object_get(FCombo, "popup-shown", &shown, nullptr);
  return shown;
}

void TComboBox::SetDroppedDown(bool Value) {
  if (Value == DroppedDown()) return;
  if (!Value) {
    gtk_combo_box_popdown(GTK_COMBO_BOX(FCombo));
    return;
  }
  if (Showing()) gtk_combo_box_popup(GTK_COMBO_BOX(FCombo));
}

void TComboBox::AddItem(const String& Item) { FItems->Add(Item); }

void TComboBox::Clear() {
  FItems->Clear();
  // Emptying the items removes the choice but may leave typed text in the field; this call clears
  // it.
  SetItemIndex(-1);
}

void TComboBox::PickItem(Integer Index) {
  if (Index < 0 || Index >= FItems->Count()) return;
  if (Index == ItemIndex()) {
    // Choosing the chosen item again is still the user's choice.
    UserChanged();
    return;
  }
  // FQuiet is not raised here: the native "changed" signal runs UserChanged, just as a choice made
  // with the mouse does.
  gtk_combo_box_set_active(GTK_COMBO_BOX(FCombo), Index);
}

void TComboBox::UserChanged() {
  // Each handler may free the combo box: the flag lives on this frame, and a nested report passes its end on.
  bool freed = false;
  bool* const outer = FFreed;
  FFreed = &freed;
  // A copy runs: the handler's own closure lives in the combo box that it may free.
  const auto run = [&](const TNotifyEvent& Event) {
    if (const TNotifyEvent e = Event; e) e(this);
    return !freed;
  };
  // The events come in the order click, change, select, and the chain ends as soon as one of them
  // has freed the control.
  if (run(OnClick) && run(OnChange)) (void)run(OnSelect);
  if (freed) {
    // The destructor marks the innermost flag alone. If a handler picked another item and that
    // inner report ended with the control freed, each outer report learns it from the one it
    // called, and none of them uses a member again.
    if (outer) *outer = true;
    return;
  }
  FFreed = outer;
}

void TComboBox::ApplyStyle() {
  const std::string font = CssFont(Font());
  const std::string back = CssBackground(Color());
  // The font goes to the whole widget, but background and padding to the button and the field
  // alone, because those two make up the visible box.
  std::string css = "combobox, combobox button, combobox cellview, combobox entry { " + font + "}\n";
  css += "combobox button, combobox entry { " + back + "min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n";
  if (FBevelKind == bkNone) css += "combobox button.combo { border-radius: 0; }\n";
  css += "combobox *:disabled { color: " + CssColor(clGrayText) + "; }\n";
  LoadCss(FCss, css);
}

void TComboBox::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (GtkWidget* entry = gtk_bin_get_child(GTK_BIN(FCombo)); entry && GTK_IS_ENTRY(entry)) {
    gtk_widget_grab_focus(entry);
    return;
  }
  // The combo box hands the focus to the part that takes it (the button that opens the list).
  gtk_widget_grab_focus(W(FCombo));
}

bool TComboBox::Focused() const { return FFocus && FFocus->AnyPartFocused(); }

void TComboBox::Resize() {
  SizePart(*this, FCombo);
  TWinControl::Resize();
}

void TComboBox::FontChanged() {
  ApplyStyle();
  SetHeight(FontLineHeight(Font()) + FChrome);
  TWinControl::FontChanged();
}

void TComboBox::ColorChanged() {
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

// ---- TListBox ----

namespace {

void SetSource(cairo_t* cr, TColor Color) {
  const Cardinal rgb = ControlColorToRGB(Color);
  // Each channel goes from 0..255 to cairo's 0..1.
  cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0);
}

void FillRect(cairo_t* cr, const TRect& R, TColor Color) {
  // An empty or inverted rectangle and the colour clNone paint nothing.
  if (R.Right <= R.Left || R.Bottom <= R.Top || Color == clNone) return;
  SetSource(cr, Color);
  cairo_rectangle(cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  cairo_fill(cr);
}

constexpr Integer kMaxItemHeight = 32767;

}  // namespace

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
  TabStop = true;
  SetColor(clWindow);
  ClipToBounds(*this);
  FScrollBar = HtCreateControlScrollBar(*this, sbVertical);
  FScrollBar->OnChange = [this](IHtScrollBar* bar) {
    // A move of the bar is taken over as the scroll offset, in pixels of content; the rows are
    // painted from it.
    FScrollY = bar->Position();
    Invalidate();
  };
  // Called by hand to work out the first item height, before SetBounds lays the list out with it.
  FontChanged();
  SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox() {
  if (FFreed) *FFreed = true;
  // The waiting layout would run with a pointer to the freed list.
  if (FLayoutIdle) g_source_remove(FLayoutIdle);
  FLayoutIdle = 0;
  FItems->OnChange = nullptr;
  FScrollBar.reset();
}

void TListBox::AddItem(const String& Item) { FItems->Add(Item); }

void TListBox::Clear() { FItems->Clear(); }

void TListBox::ItemsChanged() {
  const size_t n = static_cast<size_t>(FItems->Count());
  if (n == 0) FSelected.clear();
  // The flags have to match the item count, as the selection methods index them by item. They go
  // by position: added places start unselected, and flags beyond the end are cut off.
  FSelected.resize(n, false);
  // The current item and the anchor for range selection must not point past a shortened list.
  if (FItemIndex >= FItems->Count()) FItemIndex = -1;
  if (FAnchor >= FItems->Count()) FAnchor = -1;
  FHeightsValid = false;
  ScheduleLayout();
  Invalidate();
}

// Heights and the scroll bar are brought up to date once the changes of this round are made, before the next
// paint: a list filled item by item is measured once.
void TListBox::ScheduleLayout() {
  if (FLayoutIdle) return;
  // A higher number runs later in GLib: this comes before GDK redraws, at +20.
  FLayoutIdle = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 10,
      +[](gpointer p) -> gboolean {
        auto* self = static_cast<TListBox*>(p);
        // Cleared before the work, so that a measuring handler that changes the list can ask for
        // another round.
        self->FLayoutIdle = 0;
        ui_internal::GuardCallback([self] { self->UpdateScrollBar(); });
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void TListBox::SetStyle(TListBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  RecreateWnd();
}

void TListBox::SetItemHeight(Integer Value) {
  // Noted even when the value is the same as before: from now on a new font no longer changes the
  // height.
  FItemHeightSet = true;
  Value = std::clamp(Value, 1, kMaxItemHeight);
  if (Value == FItemHeight) return;
  FItemHeight = Value;
  RecreateWnd();
}

void TListBox::RecreateWnd() {
  // No window is made here; the measured heights are dropped and worked out again before the next
  // use.
  FHeightsValid = false;
  ScheduleLayout();
  Invalidate();
}

void TListBox::SetItemIndex(Integer Value) {
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  if (Value == FItemIndex) return;
  FItemIndex = Value;
  // A range selected with Shift starts from here afterwards. The selection flags stay as they are
  // and OnClick is not raised: this is the program's way in, while UserChoose is the user's.
  FAnchor = Value;
  if (Value >= 0) MakeVisible(Value);
  Invalidate();
}

void TListBox::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  // Flags from an earlier multiple selection are cleared; when switching it on, the current item
  // becomes the one selected.
  std::fill(FSelected.begin(), FSelected.end(), false);
  if (Value && FItemIndex >= 0) FSelected[static_cast<size_t>(FItemIndex)] = true;
  Invalidate();
}

bool TListBox::Selected(Integer Index) const {
  if (Index < 0 || Index >= FItems->Count()) return false;
  return FMultiSelect ? static_cast<bool>(FSelected[static_cast<size_t>(Index)]) : Index == FItemIndex;
}

void TListBox::SetSelected(Integer Index, bool Value) {
  if (Index < 0 || Index >= FItems->Count()) return;
  if (FMultiSelect) {
    FSelected[static_cast<size_t>(Index)] = Value;
  } else if (Value) {
    FItemIndex = Index;
  } else if (Index == FItemIndex) {
    FItemIndex = -1;
  }
  Invalidate();
}

Integer TListBox::SelCount() const {
  if (!FMultiSelect) return FItemIndex >= 0 ? 1 : 0;
  return static_cast<Integer>(std::count(FSelected.begin(), FSelected.end(), true));
}

Integer TListBox::Border() const { return FBorderStyle == bsNone ? 0 : 1; }

// The client area inside the border, less the scroll bar when it shows.
TRect TListBox::ItemsArea() const {
  const Integer b = Border();
  // Each far side is held to its near side, so a list narrower than its border gives an empty area
  // and no inverted one. At width 121 with a border of 1 and a bar of 15 the rows run from 1 to
  // 105.
  TRect r{b, b, std::max(b, Width() - b), std::max(b, Height() - b)};
  if (FScrollBar && FScrollBar->Visible()) r.Right = std::max(r.Left, r.Right - FScrollBar->Thickness());
  return r;
}

void TListBox::EnsureHeights() {
  // The width without regard to the scroll bar: if it counted, showing the bar would change the
  // width and set off another measurement.
  const Integer width = std::max(0, Width() - 2 * Border());
  // Heights depend on the width in the variable style alone; the other styles give each row the
  // same height.
  if (FHeightsValid && (FStyle != lbOwnerDrawVariable || width == FMeasuredWidth)) return;
  // A measuring handler may ask for an item's rectangle, which leads back here. It gets the
  // heights as they stand, which is why they are filled with the default before the first handler
  // runs.
  if (FMeasuring) return;
  FMeasuring = true;
  struct TBack {
    bool& F;
    ~TBack() { F = false; }
  } back{FMeasuring};
  const Integer n = FItems->Count();
  if (n == 0) FScrollY = 0;
  FHeights.assign(static_cast<size_t>(n), FItemHeight);
  FMeasuredWidth = width;
  if (FStyle == lbOwnerDrawVariable && n > 0) {
    // Items are measured on a scratch context: the window may not be on the screen yet.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    struct TFree {
      cairo_surface_t* S;
      cairo_t* C;
      ~TFree() {
        cairo_destroy(C);
        cairo_surface_destroy(S);
      }
    } freeing{surface, cr};
    // The handler may add or remove items, so the count is asked again in each round, and the
    // write below checks the vector's size.
    for (Integer i = 0; i < n && i < FItems->Count(); ++i) {
      Integer h = FItemHeight;
      TListItemCanvas canvas;
      canvas.FHandle = cr;
      canvas.FItemRect = TRect{0, 0, width, h};
      cairo_save(cr);
      MeasureItem(i, h, canvas);
      cairo_restore(cr);
      if (static_cast<size_t>(i) < FHeights.size()) FHeights[static_cast<size_t>(i)] = std::clamp(h, 0, kMaxItemHeight);
    }
  }
  // Brings the vector to the count that holds now, whatever the handlers did; added rows take the
  // default height.
  FHeights.resize(static_cast<size_t>(FItems->Count()), FItemHeight);
  // Has to be set before UpdateScrollBar, which comes back here through ContentHeight and would
  // measure again without end.
  FHeightsValid = true;
  back.F = false;
  // New heights: the scroll position and the bar follow.
  UpdateScrollBar();
}

Integer TListBox::ContentHeight() {
  EnsureHeights();
  // Added in 64 bits, as many rows at the largest height exceed an Integer. The cap leaves room
  // for later sums with offsets and area heights.
  Int64 total = 0;
  for (Integer h : FHeights) total += h;
  return static_cast<Integer>(std::min<Int64>(total, 0x3FFFFFFF));
}

void TListBox::UpdateScrollBar() {
  if (!FScrollBar) return;
  const Integer content = ContentHeight();
  const Integer b = Border();
  const Integer areaHeight = std::max(0, Height() - 2 * b);
  // The bar needs content higher than the area and a list wider than the bar itself, so that some
  // room is left for the rows.
  const bool show = content > areaHeight && Width() - 2 * b > FScrollBar->Thickness();
  if (show) {
    FScrollBar->SetBounds(TRect{Width() - b - FScrollBar->Thickness(), b, Width() - b, Height() - b});
    FScrollBar->SetParams(0, content, areaHeight);
  }
  // With 300 pixels of content in an area of 95 the offset ends at 205. A list that shrank, or a
  // window that grew, pulls the offset back here.
  FScrollY = std::clamp(FScrollY, 0, std::max(0, content - areaHeight));
  if (show) FScrollBar->SetPositionSilently(FScrollY);
  if (show != FScrollBar->Visible()) FScrollBar->SetVisible(show);
}

void TListBox::ScrollTo(Integer Y) {
  const Integer areaHeight = std::max(0, Height() - 2 * Border());
  // Callers may pass an offset out of range, and several do: it is brought inside here, and
  // nothing is repainted when it does not change.
  Y = std::clamp(Y, 0, std::max(0, ContentHeight() - areaHeight));
  if (Y == FScrollY) return;
  FScrollY = Y;
  if (FScrollBar && FScrollBar->Visible()) FScrollBar->SetPositionSilently(Y);
  Invalidate();
}

TRect TListBox::ItemRect(Integer Index) {
  EnsureHeights();
  if (Index < 0 || Index >= static_cast<Integer>(FHeights.size())) return TRect{};
  const TRect area = ItemsArea();
  // In client coordinates, so an item scrolled out of sight has a rectangle outside the area. With
  // the area at 1, an offset of 20 and rows of 17, item 2 begins at 1 - 20 + 34 = 15 and ends at
  // 32.
  Int64 top = area.Top - FScrollY;
  for (Integer i = 0; i < Index; ++i) top += FHeights[static_cast<size_t>(i)];
  top = std::clamp<Int64>(top, -0x3FFFFFFF, 0x3FFFFFFF);
  const Integer t = static_cast<Integer>(top);
  return TRect{area.Left, t, area.Right, t + FHeights[static_cast<size_t>(Index)]};
}

Integer TListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
  EnsureHeights();
  const TRect area = ItemsArea();
  const Integer n = static_cast<Integer>(FHeights.size());
  if (Pos.X >= area.Left && Pos.X < area.Right && Pos.Y >= area.Top && Pos.Y < area.Bottom) {
    Int64 top = area.Top - FScrollY;
    for (Integer i = 0; i < n; ++i) {
      const Int64 bottom = top + FHeights[static_cast<size_t>(i)];
      // The lower edge belongs to the next row, so a row of height 0 can't be hit.
      if (Pos.Y >= top && Pos.Y < bottom) return i;
      top = bottom;
    }
  }
  // Beside or below the rows the answer is -1 or, with Existing off, the number of items.
  return Existing ? -1 : n;
}

Integer TListBox::TopIndex() const {
  Int64 top = 0;
  for (size_t i = 0; i < FHeights.size(); ++i) {
    top += FHeights[i];
    // The first row whose end lies below the offset: with rows of 17 and an offset of 20 that is
    // row 1, which ends at 34. Uses the heights last measured and does not measure by itself.
    if (top > FScrollY) return static_cast<Integer>(i);
  }
  return 0;
}

void TListBox::SetTopIndex(Integer Value) {
  EnsureHeights();
  Value = std::clamp(Value, 0, std::max(0, static_cast<Integer>(FHeights.size()) - 1));
  Int64 y = 0;
  for (Integer i = 0; i < Value; ++i) y += FHeights[static_cast<size_t>(i)];
  // ScrollTo holds the offset to the content's end, so one of the last items may stay below the
  // top.
  ScrollTo(static_cast<Integer>(std::min<Int64>(y, 0x3FFFFFFF)));
}

void TListBox::MakeVisible(Integer Index) {
  const TRect r = ItemRect(Index);
  if (r.Bottom <= r.Top && Index < 0) return;
  const TRect area = ItemsArea();
  // Scrolls by the smallest distance that helps. Going down, the second term of the minimum stops
  // an item taller than the area with its top in view. For an area of 1..96 and an item at 90..107
  // the step is min(11, 89) = 11.
  if (r.Top < area.Top)
    ScrollTo(FScrollY - (area.Top - r.Top));
  else if (r.Bottom > area.Bottom)
    ScrollTo(FScrollY + std::min(r.Bottom - area.Bottom, r.Top - area.Top));
}

void TListBox::SetBorderStyle(TFormBorderStyle Value) {
  Value = Value == bsNone ? bsNone : bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TListBox::SetBevelKind(TBevelKind Value) {
  FBevelKind = Value;
  Invalidate();
}

void TListBox::MeasureItem(Integer Index, Integer& Height, const TListItemCanvas& Canvas) {
  // Height arrives holding the default row height, and a handler changes it in place; without a
  // handler the default stays.
  if (OnMeasureItem) OnMeasureItem(this, Index, Height, Canvas);
}

void TListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas) {
  // A drawing handler counts in the owner-drawn styles alone; the standard style, and an
  // owner-drawn list without a handler, get the default look.
  if (FStyle != lbStandard && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State, Canvas);
    return;
  }
  DrawDefaultItem(Index, Rect, State, Canvas);
}

void TListBox::DrawDefaultItem(Integer Index, const TRect& Rect, TOwnerDrawState State,
                               const TListItemCanvas& Canvas) {
  cairo_t* cr = static_cast<cairo_t*>(Canvas.Handle());
  if (!cr || Index < 0 || Index >= FItems->Count()) return;
  const bool selected = State.Contains(odSelected);
  FillRect(cr, Rect, selected ? clHighlight : Color());
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = PangoFontOf(Font());
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // The item's text as it is: never markup.
  const std::string text = Utf16ToUtf8(FItems->Strings(Index));
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  // Two pixels stay free on either side, and longer text ends in an ellipsis. Pango wants the
  // width in its own units.
  pango_layout_set_width(layout, std::max(0, Rect.Right - Rect.Left - 4) * PANGO_SCALE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  SetSource(cr, State.Contains(odDisabled) ? clGrayText : selected ? clHighlightText : Font().Color());
  // Centred from top to bottom: a text 15 pixels high in a row of 17 starts one pixel down.
  cairo_move_to(cr, Rect.Left + 2, Rect.Top + (Rect.Bottom - Rect.Top - h) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  if (State.Contains(odFocused)) {
    SetSource(cr, selected ? clHighlightText : clWindowText);
    const double dash = 1;
    cairo_set_dash(cr, &dash, 1, 0);
    cairo_set_line_width(cr, 1);
    // Lines one pixel wide are centred on the half pixel, so that they cover whole pixels instead
    // of blurring over two.
    cairo_rectangle(cr, Rect.Left + 0.5, Rect.Top + 0.5, Rect.Right - Rect.Left - 1, Rect.Bottom - Rect.Top - 1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

void TListBox::Paint() {
  cairo_t* cr = static_cast<cairo_t*>(Canvas().Handle());
  if (!cr) return;
  EnsureHeights();
  const TRect area = ItemsArea();
  const TRect clip = Canvas().ClipRect();
  const bool focused = Focused();
  Int64 top = area.Top - FScrollY;
  Integer below = area.Top;  // where the items end
  // The drawing handler may change the list, so both the heights and the item count are checked
  // again for each row.
  for (Integer i = 0; i < static_cast<Integer>(FHeights.size()) && i < FItems->Count(); ++i) {
    const Int64 bottom = top + FHeights[static_cast<size_t>(i)];
    // Rows outside the area and rows of height 0 are passed over, but their height still moves the
    // position on.
    if (bottom > area.Top && top < area.Bottom && bottom > top) {
      const TRect r{area.Left, static_cast<Integer>(top), area.Right, static_cast<Integer>(bottom)};
      // The part of the row inside both the list's area and the region to be repainted. Without
      // the clip a row cut off at the edge would be drawn over the border.
      const TRect visible{r.Left, std::max(r.Top, std::max(area.Top, clip.Top)), r.Right,
                          std::min(r.Bottom, std::min(area.Bottom, clip.Bottom))};
      if (visible.Bottom > visible.Top) {
        TOwnerDrawState state;
        if (Selected(i)) state.Include(odSelected);
        if (focused && i == FItemIndex) state.Include(odFocused);
        if (!Enabled()) state.Include(odDisabled);
        TListItemCanvas canvas;
        canvas.FHandle = cr;
        canvas.FItemRect = r;
        cairo_save(cr);
        cairo_rectangle(cr, visible.Left, visible.Top, visible.Right - visible.Left, visible.Bottom - visible.Top);
        cairo_clip(cr);
        // The item is drawn by a callback: the context comes back as it was, whatever the callback did.
        struct TRestore {
          cairo_t* C;
          ~TRestore() { cairo_restore(C); }
        } restore{cr};
        DrawItem(i, r, state, canvas);
      }
    }
    top = bottom;
    if (top >= area.Bottom) break;
  }
  // Where the rows ended, held to the area: a full list leaves nothing to fill below.
  below = static_cast<Integer>(std::clamp<Int64>(top, area.Top, area.Bottom));
  // Below the last item: the list's colour.
  FillRect(cr, TRect{area.Left, below, area.Right, area.Bottom}, Color());
  // The border is drawn last, over what the rows left at the edge.
  if (FBorderStyle != bsNone) {
    SetSource(cr, clBtnShadow);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, std::max(0, Width() - 1), std::max(0, Height() - 1));
    cairo_stroke(cr);
  }
}

void TListBox::Resize() {
  // A change of height alone keeps the measured rows; a new width makes the variable style measure
  // again.
  if (FStyle == lbOwnerDrawVariable) FHeightsValid = FHeightsValid && Width() - 2 * Border() == FMeasuredWidth;
  UpdateScrollBar();
  Invalidate();
  TWinControl::Resize();
}

void TListBox::FontChanged() {
  if (!FItemHeightSet) {
    // A line of the font, as the list shows its text.
    FItemHeight = std::clamp(FontLineHeight(Font()) + 2, 1, kMaxItemHeight);
  }
  FHeightsValid = false;
  ScheduleLayout();
  TWinControl::FontChanged();
}

void TListBox::PickItem(Integer Index, TShiftState Shift) { UserChoose(Index, Shift); }

void TListBox::UserChoose(Integer Index, TShiftState Shift) {
  if (Index < 0 || Index >= FItems->Count()) return;
  if (FMultiSelect) {
    // Shift selects from the anchor to the item and leaves the anchor in place: with the anchor at
    // 2, Shift and item 5 select 2..5, and Shift and item 3 then select 2..3. With Ctrl held as
    // well the range is added to what is already selected.
    if (Shift.Contains(ssShift) && FAnchor >= 0) {
      if (!Shift.Contains(ssCtrl)) std::fill(FSelected.begin(), FSelected.end(), false);
      for (Integer i = std::min(FAnchor, Index); i <= std::max(FAnchor, Index); ++i)
        FSelected[static_cast<size_t>(i)] = true;
    } else if (Shift.Contains(ssCtrl)) {
      // Ctrl turns this one item round and moves the anchor to it; the other flags stay.
      FSelected[static_cast<size_t>(Index)] = !FSelected[static_cast<size_t>(Index)];
      FAnchor = Index;
    } else {
      std::fill(FSelected.begin(), FSelected.end(), false);
      FSelected[static_cast<size_t>(Index)] = true;
      FAnchor = Index;
    }
  } else {
    FAnchor = Index;
  }
  FItemIndex = Index;
  MakeVisible(Index);
  Invalidate();
  // Comes last because the handler may free the list; nothing of the object is used after it.
  if (OnClick) OnClick(this);
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const Integer index = ItemAtPos(TPoint{X, Y});
  if (index < 0) return;
  // The flag lives on this frame, so it can still be read when OnClick has freed the list. A freed
  // list passes the news to an enclosing call and raises no double-click.
  bool freed = false;
  bool* const outer = FFreed;
  FFreed = &freed;
  UserChoose(index, Shift);
  if (freed) {
    if (outer) *outer = true;
    return;
  }
  FFreed = outer;
  if (Shift.Contains(ssDouble) && OnDblClick) OnDblClick(this);
}

void TListBox::KeyDown(Word& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const Integer n = FItems->Count();
  // The inherited handler may have used the key up by setting it to 0.
  if (n == 0 || Key == 0) return;
  const Integer current = FItemIndex;
  Integer next = current;
  // A page is one row less than fits, so a row of the old page stays in sight: 95 pixels with rows
  // of 17 hold 5, and the step is 4.
  const Integer pageRows = std::max(1, (ItemsArea().Bottom - ItemsArea().Top) / std::max(1, FItemHeight) - 1);
  switch (Key) {
    // Without a current item (-1) the first press of Up or Down leads to item 0.
    case VK_UP: next = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: next = current + 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    case VK_PRIOR: next = current - pageRows; break;
    case VK_NEXT: next = (current < 0 ? 0 : current) + pageRows; break;
    case VK_SPACE:
      if (FMultiSelect && current >= 0) {
        // Space in a multiple selection acts like a click with Ctrl and turns the current item
        // round.
        UserChoose(current, TShiftState{ssCtrl});
        Key = 0;
      }
      return;
    default: return;
  }
  // The key counts as used even when the list is at its end and nothing moves.
  Key = 0;
  next = std::clamp(next, 0, n - 1);
  if (next == current) return;
  // Ctrl is taken away so that moving selects the new item instead of turning it round; Shift
  // stays and extends the range.
  UserChoose(next, Shift - TShiftState{ssCtrl});
}

bool TListBox::DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  if (TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Three rows of the item height a notch, as lists scroll.
  ScrollTo(FScrollY - static_cast<Integer>(static_cast<Int64>(WheelDelta) * 3 * FItemHeight / 120));
  return true;
}

void TListBox::DoEnter() {
  // The focus frame of the current item appears or goes with the focus, so the rows are painted
  // again.
  Invalidate();
  TWinControl::DoEnter();
}

void TListBox::DoExit() {
  Invalidate();
  TWinControl::DoExit();
}

// ---- TMemo ----

namespace {
// Line breaks as the memo keeps them: "\n" alone.
String WithLineFeeds(const String& Text) {
  String out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'\r') {
      // A carriage return gives a line feed, and a line feed right after it is skipped as part of
      // the same break: "a\r\nb\rc" becomes "a\nb\nc".
      out += u'\n';
      if (i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    } else {
      out += Text[i];
    }
  }
  return out;
}

GtkTextBuffer* BufferOf(void* View) { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(View)); }
}  // namespace

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* view = gtk_text_view_new();
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  FScrolled = scrolled;
  FView = view;
  // Bars that are asked for take their own room and don't float over the text.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  // Until SetWantTabs changes it, Tab moves the focus on instead of going into the text.
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 2);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 2);
  FCss = NewProvider();
  AddProvider(scrolled, GTK_CSS_PROVIDER(FCss));
  PutPart(*this, scrolled);
  GtkTextBuffer* buffer = BufferOf(view);
  // Text changes are signalled by the buffer, not by the view, so the destructor disconnects from
  // both.
  g_signal_connect(buffer, "changed", G_CALLBACK(TFormControlSignals::MemoChanged), this);
  g_signal_connect(buffer, "insert-text", G_CALLBACK(TFormControlSignals::MemoInsert), this);
  TFormControlSignals::WatchMotion(this, view);
  FFocus = std::make_unique<TFocusFollower>([this] { DoEnter(); }, [this] { DoExit(); });
  FFocus->Watch(view);
  SetColor(clWindow);
  SetScrollBars(ssNone);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  ApplyStyle();
  SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() {
  FFocus.reset();
  g_signal_handlers_disconnect_by_data(BufferOf(FView), this);
  g_signal_handlers_disconnect_by_data(W(FView), this);
  FreeProvider(FCss);
}

String TMemo::Text() const {
  GtkTextBuffer* buffer = BufferOf(FView);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // GTK allocates the returned text, and it is freed once converted.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  String result = TextOf(text);
  g_free(text);
  return result;
}

void TMemo::SetText(const String& Value) {
  std::string utf8 = Utf16ToUtf8(WithLineFeeds(Value));
  if (FMaxLength > 0) {
    const glong n = g_utf8_strlen(utf8.c_str(), static_cast<gssize>(utf8.size()));
    // The limit counts characters, and the pointer found for it lies between two of them, so no
    // UTF-8 sequence is cut: a limit of 2 on a text of one two-byte and two one-byte letters keeps
    // 3 bytes.
    if (n > FMaxLength) utf8.resize(static_cast<size_t>(g_utf8_offset_to_pointer(utf8.c_str(), FMaxLength) - utf8.c_str()));
  }
  {
    FSettingText = true;
    // The text is already cut to the limit. Without this flag MemoInsert would count the insertion
    // again.
    FLimiting = true;
    struct TBack {
      TMemo& M;
      ~TBack() {
        M.FSettingText = false;
        M.FLimiting = false;
      }
    } back{*this};
    gtk_text_buffer_set_text(BufferOf(FView), utf8.c_str(), static_cast<gint>(utf8.size()));
  }
  TextChanged();
}

void TMemo::TextChanged() {
  String text = Text();
  if (text == FLastText) return;
  FLastText = std::move(text);
  if (OnChange) OnChange(this);
}

// Counts the lines between line breaks, not the rows that wrapping makes; an empty memo has one.
Integer TMemo::LineCount() const { return gtk_text_buffer_get_line_count(BufferOf(FView)); }

String TMemo::Lines(Integer Index) const {
  GtkTextBuffer* buffer = BufferOf(FView);
  if (Index < 0 || Index >= LineCount()) return String();
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_line(buffer, &start, Index);
  end = start;
  // At the end of a line GTK's step would go on to the end of the next one, so an empty line would
  // bring back the text of the line after it.
  if (!gtk_text_iter_ends_line(&end)) gtk_text_iter_forward_to_line_end(&end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  String result = TextOf(text);
  g_free(text);
  return result;
}

void TMemo::SetMaxLength(Integer Value) {
  FMaxLength = std::max(Value, 0);
  // Existing text that is too long is cut by setting it again, which also reports the change. The
  // count is in code points, the same unit MemoInsert uses.
  if (FMaxLength > 0 && CodePointCount(Text()) > FMaxLength) SetText(Text());
}

void TMemo::SetReadOnly(bool Value) {
  FReadOnly = Value;
  gtk_text_view_set_editable(GTK_TEXT_VIEW(FView), !Value);
}

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(FView), Value ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
  // Whether there is a bar across depends on wrapping, so the bars are worked out again from the
  // style last asked for.
  SetScrollBars(FScrollBars);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  // Without a bar the text still scrolls with the caret; a wrapped memo never needs one across.
  const bool h = (Value == scroll_style::ssHorizontal || Value == ssBoth) && !FWordWrap;
  const bool v = Value == ssVertical || Value == ssBoth;
  // The external policy hides a bar without making the widget grow to the size of its text, as
  // having no scrolling at all would.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(FScrolled), h ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL,
                                 v ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL);
}

void TMemo::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  gtk_text_view_set_justification(GTK_TEXT_VIEW(FView), Value == taCenter         ? GTK_JUSTIFY_CENTER
                                                        : Value == taRightJustify ? GTK_JUSTIFY_RIGHT
                                                                                  : GTK_JUSTIFY_LEFT);
}

void TMemo::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value == bsNone ? bsNone : bsSingle;
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(FScrolled),
                                      FBorderStyle == bsNone ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
  ApplyStyle();
}

void TMemo::SetWantTabs(bool Value) {
  FWantTabs = Value;
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(FView), Value);
}

void TMemo::SelectAll() {
  GtkTextBuffer* buffer = BufferOf(FView);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gtk_text_buffer_select_range(buffer, &start, &end);
}

void TMemo::ApplyStyle() {
  std::string css = "textview, textview text { " + CssFont(Font()) + "}\n";
  // The background belongs to the inner text node, which paints over the view's own; set on the
  // outer node alone it would stay hidden.
  css += "textview text { " + CssBackground(Color()) + "}\n";
  css += "textview text:disabled { color: " + CssColor(clGrayText) + "; }\n";
  if (FBorderStyle == bsNone) css += "scrolledwindow { " + CssBorder(bsNone) + "}\n";
  LoadCss(FCss, css);
}

void TMemo::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  gtk_widget_grab_focus(W(FView));
}

bool TMemo::Focused() const { return gtk_widget_is_focus(W(FView)); }

void TMemo::Resize() {
  SizePart(*this, FScrolled);
  TWinControl::Resize();
}

void TMemo::FontChanged() {
  ApplyStyle();
  TWinControl::FontChanged();
}

void TMemo::ColorChanged() {
  // The sheet can be written once the provider exists; the constructor creates it before it sets
  // the first colour.
  if (FCss) ApplyStyle();
  TWinControl::ColorChanged();
}

}  // namespace ht
