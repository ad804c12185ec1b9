// litehtml's document container for the benchmarks that run it beside the engine (litehtml is a peer linked into
// those programs only): pango for fonts and text, cairo for drawing, a client area of ViewWidth x ViewHeight; and a
// small default style sheet for it (the package ships none): block display and the usual margins of the elements
// the pages use, headings, lists, tables, preformatted text.
#pragma once

#include <cairo.h>
#include <litehtml.h>
#include <pango/pangocairo.h>

namespace htbench {

// Answers litehtml's callbacks with pango and cairo. A font handle is a PangoFontDescription
// pointer cast to an integer: create_font makes it, text_width and draw_text cast it back, and
// delete_font frees it, so a handle must not be used after that. Measuring goes through one layout
// kept for the container's whole life, while drawing goes to the cairo_t that the caller passes as
// hdc. Images, clipping, links and text transforms are left out, so their callbacks do nothing or
// report nothing.
class TPangoContainer final : public litehtml::document_container {
 public:
  explicit TPangoContainer(int ViewWidth = 800, int ViewHeight = 600) : FViewWidth(ViewWidth), FViewHeight(ViewHeight) {
    // One pixel is enough, because nothing is drawn here; the surface only gives the measuring
    // layout a cairo context to start from.
    FMeasure = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(FMeasure);
    FLayout = pango_cairo_create_layout(cr);
    // The layout has already taken its settings from cr and does not need it any longer.
    cairo_destroy(cr);
  }
  ~TPangoContainer() {
    g_object_unref(FLayout);
    cairo_surface_destroy(FMeasure);
  }

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int, litehtml::font_metrics* fm) override {
    PangoFontDescription* desc = pango_font_description_from_string(faceName);
    // An absolute size is in device units, so 16 becomes 16 * 1024 and means 16 pixels; the plain
    // size setter would take it as points and scale it by the resolution.
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    // CSS weights and PangoWeight share one numeric scale (400 normal, 700 bold), so a cast is
    // enough.
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(desc,
                                     italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    if (fm) {
      PangoContext* context = pango_layout_get_context(FLayout);
      PangoFontMetrics* m = pango_context_get_metrics(context, desc, nullptr);
      // Ascent and descent are rounded to whole pixels before they are added, so that height is
      // exactly their sum: 14.6 and 3.4 give 15 + 3 = 18.
      fm->ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
      fm->descent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
      fm->height = fm->ascent + fm->descent;
      // An estimate from the line height, not the font's own value: a height of 18 gives 9.
      fm->x_height = fm->height / 2;
      fm->draw_spaces = true;
      pango_font_metrics_unref(m);
    }
    // Ownership passes to the caller with the handle, until delete_font.
    return reinterpret_cast<litehtml::uint_ptr>(desc);
  }
  void delete_font(litehtml::uint_ptr hFont) override {
    pango_font_description_free(reinterpret_cast<PangoFontDescription*>(hFont));
  }
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
    // Pango copies the description, so the shared layout stays valid after the font is deleted.
    pango_layout_set_font_description(FLayout, reinterpret_cast<PangoFontDescription*>(hFont));
    pango_layout_set_text(FLayout, text, -1);
    int w = 0, h = 0;
    // This is the logical size, which counts the advance of spaces, not just the inked area.
    pango_layout_get_pixel_size(FLayout, &w, &h);
    return w;
  }
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override {
    cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
    // The layout is made from the target's own context, so it follows that surface's font options
    // and transformation; it lives for this call only.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, reinterpret_cast<PangoFontDescription*>(hFont));
    pango_layout_set_text(layout, text, -1);
    SetColor(cr, color);
    // Pango puts the layout's top left corner at the current point, so pos.y is the top of the
    // text and not its baseline.
    cairo_move_to(cr, pos.x, pos.y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  }
  // Multiplying first matters in integers, where 96 / 72 would be 1: 12 pt gives 16 px, and 10 pt
  // gives 13, the fraction dropped.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "Times New Roman"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
    SetColor(cr, marker.color);
    // The marker's type is not looked at: a disc and a number both come out as a filled box.
    cairo_rectangle(cr, marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height);
    cairo_fill(cr);
  }
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = sz.height = 0;
  }
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    // A fully transparent colour would leave the pixels as they are, so the fill is skipped.
    if (bg.color.alpha == 0) return;
    cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
    SetColor(cr, bg.color);
    cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
    cairo_fill(cr);
  }
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p, bool) override {
    cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
    const auto side = [&](const litehtml::border& s, double x, double y, double w, double h) {
      // The comparison covers both none and hidden, the lowest style values; every other style is
      // painted as a solid bar.
      if (s.width <= 0 || s.style <= litehtml::border_style_hidden) return;
      SetColor(cr, s.color);
      cairo_rectangle(cr, x, y, w, h);
      cairo_fill(cr);
    };
    // The bars overlap at the corners, where the left and right ones, painted later, lie on top.
    // The far sides are set back by their own width: a right edge at 110 with a 2 pixel border
    // fills 108 to 110.
    side(b.top, p.x, p.y, p.width, b.top.width);
    side(b.bottom, p.x, p.bottom() - b.bottom.width, p.width, b.bottom.width);
    side(b.left, p.x, p.y, b.left.width, p.height);
    side(b.right, p.right() - b.right.width, p.y, b.right.width, p.height);
  }
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override { client = {0, 0, FViewWidth, FViewHeight}; }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // Null tells litehtml to create its built-in element for the tag.
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    // Viewport and device are given the same size, so width and device-width queries agree.
    media.width = media.device_width = FViewWidth;
    media.height = media.device_height = FViewHeight;
    media.color = 8;
    // Matches the 96 pixels per inch that pt_to_px assumes.
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  static void SetColor(cairo_t* cr, const litehtml::web_color& c) {
    // Maps 0..255 onto cairo's 0..1; the .0 keeps the division from truncating to 0. Colour is
    // passed unpremultiplied, as cairo expects here.
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
  }
  int FViewWidth, FViewHeight;
  cairo_surface_t* FMeasure = nullptr;
  // Each text_width call overwrites its font and text, and create_font reads metrics through its
  // context, so one container must not measure on two threads at once.
  PangoLayout* FLayout = nullptr;
};

// The peer's default style sheet: written for these pages (the package ships none).
inline const char* const kPeerDefaultCss =
    "html,address,blockquote,body,dd,div,dl,dt,fieldset,form,frame,frameset,h1,h2,h3,h4,h5,h6,noframes,ol,p,ul,"
    "center,dir,hr,menu,pre,section,article,header,footer,nav,aside,main,figure,figcaption,details,summary"
    "{display:block}"
    "head,script,style,title,meta,link{display:none}"
    "body{margin:8px}"
    "li{display:list-item}"
    "table{display:table;border-spacing:2px}thead{display:table-header-group}tbody{display:table-row-group}"
    "tfoot{display:table-footer-group}tr{display:table-row}td,th{display:table-cell;padding:1px}"
    "caption{display:table-caption;text-align:center}th{font-weight:bold;text-align:center}"
    "h1{font-size:2em;margin:.67em 0;font-weight:bold}h2{font-size:1.5em;margin:.83em 0;font-weight:bold}"
    "h3{font-size:1.17em;margin:1em 0;font-weight:bold}h4{margin:1.33em 0;font-weight:bold}"
    "h5{font-size:.83em;margin:1.67em 0;font-weight:bold}h6{font-size:.67em;margin:2.33em 0;font-weight:bold}"
    "p,blockquote,ul,ol,dl,pre{margin:1em 0}blockquote{margin-left:40px;margin-right:40px}"
    "ul,ol{padding-left:40px}ul{list-style-type:disc}ol{list-style-type:decimal}dd{margin-left:40px}"
    "pre,tt,code,kbd,samp{font-family:monospace}pre{white-space:pre}"
    "b,strong{font-weight:bold}i,em,cite,var,dfn{font-style:italic}u{text-decoration:underline}"
    "a{color:#00e;text-decoration:underline}hr{border:1px inset;margin:.5em 0}"
    "big{font-size:1.17em}small,sub,sup{font-size:.83em}";

}  // namespace htbench
