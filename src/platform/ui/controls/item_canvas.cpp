// Painting an owner-drawn item on the cairo context it is given (list boxes, the rows of a combo box).
#include <gtk/gtk.h>

#include "platform/rtl/unicode.h"
#include "platform/ui/controls/form_control_internal.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/graphics.h"

namespace ht {

using namespace form_parts;

namespace {

// ControlColorToRGB has already resolved system colours and swapped the bytes to 0x00RRGGBB, so
// red is the high byte here. Cairo takes each channel from 0 to 1: the control colour 0x000000FF
// becomes 0xFF0000 and is set as 1, 0, 0.
void SetSourceColor(cairo_t* cr, TColor Color) {
  const Cardinal rgb = ControlColorToRGB(Color);
  cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0);
}

// The caller owns the layout and must unref it. Pango copies the font description, so it can be
// freed at once. Single paragraph mode keeps text with line breaks on one line.
PangoLayout* LayoutFor(cairo_t* cr, const String& Text, const TFont& Font) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = PangoFontOf(Font);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const std::string text = Utf16ToUtf8(Text);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  return layout;
}

}  // namespace

// Right and Bottom are exclusive: a rectangle from 2 to 5 fills three pixels. Without a context,
// with an empty or reversed rectangle or with clNone nothing is drawn.
void TListItemCanvas::FillRect(const TRect& R, TColor Color) const {
  auto* cr = static_cast<cairo_t*>(FHandle);
  if (!cr || R.Right <= R.Left || R.Bottom <= R.Top || Color == clNone) return;
  SetSourceColor(cr, Color);
  cairo_rectangle(cr, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  cairo_fill(cr);
}

void TListItemCanvas::Line(Integer X1, Integer Y1, Integer X2, Integer Y2, TColor Color) const {
  auto* cr = static_cast<cairo_t*>(FHandle);
  if (!cr || Color == clNone) return;
  SetSourceColor(cr, Color);
  cairo_set_line_width(cr, 1);
  // Through the middle of the pixels, so that a straight line covers whole ones.
  cairo_move_to(cr, X1 + 0.5, Y1 + 0.5);
  cairo_line_to(cr, X2 + 0.5, Y2 + 0.5);
  cairo_stroke(cr);
}

// X and Y are the top left corner of the text's layout, not its baseline.
void TListItemCanvas::TextOut(Integer X, Integer Y, const String& Text, const TFont& Font, TColor Color) const {
  auto* cr = static_cast<cairo_t*>(FHandle);
  if (!cr || Text.empty() || Color == clNone) return;
  PangoLayout* layout = LayoutFor(cr, Text, Font);
  SetSourceColor(cr, Color);
  cairo_move_to(cr, X, Y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// Measures with the same layout that TextOut draws, so the two agree for the same font. Without a
// context the result is 0.
Integer TListItemCanvas::TextWidth(const String& Text, const TFont& Font) const {
  auto* cr = static_cast<cairo_t*>(FHandle);
  if (!cr || Text.empty()) return 0;
  PangoLayout* layout = LayoutFor(cr, Text, Font);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return w;
}

}  // namespace ht
