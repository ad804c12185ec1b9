#include "platform/ui/controls/form_control_parts.h"

#include <gtk/gtk.h>

#include <cmath>

#include "base/graphics_routines.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"

namespace ht {

Cardinal ControlColorToRGB(TColor Color, Cardinal Default) noexcept {
  if (Color == clNone || Color == clDefault) return Default;
  const Cardinal bgr = static_cast<Cardinal>(ResolveSysColor(Color)) & 0xFFFFFFu;
  return ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

namespace form_parts {

// ---- Styling the native parts ----

std::string CssColor(TColor Color) {
  const Cardinal rgb = ControlColorToRGB(Color);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFFu);
  return buf;
}

// A CSS string: backslashes and quotes escaped, line breaks and other control characters left out.
std::string CssString(const String& Text) {
  std::string out = "\"";
  for (unsigned char c : Utf16ToUtf8(Text)) {
    if (c < 0x20 || c == 0x7F) continue;
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  out += '"';
  return out;
}

Integer FontPixels(const TFont& Font) { return std::abs(Font.Height()); }

// A pango font for a control font.
PangoFontDescription* PangoFontOf(const TFont& Font) {
  PangoFontDescription* d = pango_font_description_new();
  const std::string family = Utf16ToUtf8(Font.Name());
  pango_font_description_set_family(d, family.empty() ? "sans-serif" : family.c_str());
  pango_font_description_set_absolute_size(d, std::max(FontPixels(Font), 1) * static_cast<double>(PANGO_SCALE));
  pango_font_description_set_weight(d, Font.Style().Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, Font.Style().Contains(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// The height of a line of the font's text.
Integer FontLineHeight(const TFont& Font) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* font = PangoFontOf(Font);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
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
  if (!Font.Name().empty()) css += "font-family: " + CssString(Font.Name()) + ", sans-serif; ";
  if (const Integer px = FontPixels(Font); px > 0) css += "font-size: " + std::to_string(px) + "px; ";
  css += Font.Style().Contains(fsBold) ? "font-weight: bold; " : "font-weight: normal; ";
  css += Font.Style().Contains(fsItalic) ? "font-style: italic; " : "font-style: normal; ";
  if (Font.Color() != clNone && Font.Color() != clDefault) css += "color: " + CssColor(Font.Color()) + "; ";
  return css;
}

std::string CssBackground(TColor Color) {
  if (Color == clNone || Color == clDefault) return std::string();
  return "background-color: " + CssColor(Color) + "; background-image: none; ";
}

std::string CssBorder(TFormBorderStyle Style) {
  if (Style != bsNone) return std::string();
  return "border-style: none; border-width: 0; border-radius: 0; box-shadow: none; outline-style: none; ";
}

// The provider goes to every part, internal ones included: a provider on a part styles that part only.
void AddProvider(GtkWidget* Widget, GtkCssProvider* Provider) {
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
  gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(Provider), Css.c_str(), static_cast<gssize>(Css.size()), &error);
  if (error) g_error_free(error);  // the sheet is made here from escaped values: nothing to report
}

void FreeProvider(void*& Provider) {
  if (Provider) g_object_unref(Provider);
  Provider = nullptr;
}

// Brings the part's style (and the font its text is measured with) up to date now: GTK would do it before the
// next frame, but a control's height is asked for at once.
void RefreshStyle(GtkWidget* Part) {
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
  g_signal_connect_after(
      Control.NativeWidget(), "size-allocate",
      G_CALLBACK(+[](GtkWidget* widget, GdkRectangle* allocation, gpointer) { gtk_widget_set_clip(widget, allocation); }),
      nullptr);
}

// The part fills the control: it is asked for exactly the control's size (a theme minimum above it is clipped by
// the control's window).
void PutPart(TWinControl& Control, GtkWidget* Part) {
  ClipToBounds(Control);
  gtk_fixed_put(GTK_FIXED(Control.NativeWidget()), Part, 0, 0);
  gtk_widget_show_all(Part);
  // The window of the control itself takes no focus: its part does.
  gtk_widget_set_can_focus(W(Control.NativeWidget()), FALSE);
}

void SizePart(TWinControl& Control, void* Part) {
  if (Part) gtk_widget_set_size_request(W(Part), std::max(Control.Width(), 1), std::max(Control.Height(), 1));
}

String TextOf(const char* Utf8) { return Utf8 ? Utf8ToUtf16(Utf8) : String(); }

// UTF-16 positions and the code point offsets GTK counts in.
Integer CodePointsToUtf16(const String& Text, Integer CodePoints) {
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

gfloat AlignmentX(TAlignment A) { return A == taCenter ? 0.5f : A == taRightJustify ? 1.0f : 0.0f; }

}  // namespace form_parts

using namespace form_parts;

// Watches every part below Widget that takes the focus, apart from entries (watched on their own).
void WatchFocusableParts(TFocusFollower& Focus, GtkWidget* Widget, bool Top) {
  if (!Top && gtk_widget_get_can_focus(Widget) && !GTK_IS_ENTRY(Widget)) Focus.Watch(Widget);
  if (!GTK_IS_CONTAINER(Widget)) return;
  struct TData {
    TFocusFollower* F;
  } data{&Focus};
  gtk_container_forall(
      GTK_CONTAINER(Widget),
      +[](GtkWidget* part, gpointer p) { WatchFocusableParts(*static_cast<TData*>(p)->F, part, false); }, &data);
}

gboolean TFormControlSignals::Motion(GtkWidget*, GdkEventMotion* e, gpointer p) {
  auto* c = static_cast<TWinControl*>(p);
  const TPoint origin = c->ClientToScreen(TPoint{});
  const Integer x = static_cast<Integer>(std::lround(e->x_root)) - origin.X;
  const Integer y = static_cast<Integer>(std::lround(e->y_root)) - origin.Y;
  const TShiftState shift = ui_internal::ShiftFromState(e->state);
  ui_internal::GuardCallback([=] {
    if (c->OnMouseMove) c->OnMouseMove(c, shift, x, y);
  });
  return FALSE;
}

void TFormControlSignals::WatchMotion(TWinControl* c, GtkWidget* part) {
  gtk_widget_add_events(part, GDK_POINTER_MOTION_MASK);
  g_signal_connect(part, "motion-notify-event", G_CALLBACK(Motion), c);
  // Reported once: the move goes no further up to the control's own window, which would report it again in the
  // part's coordinates.
  g_signal_connect_after(part, "motion-notify-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventMotion*, gpointer) -> gboolean { return TRUE; }),
                         nullptr);
}

}  // namespace ht
