// Measuring the words a layout measures: every word of the chat training sentences in a 16-pixel Arial (Liberation
// Sans), in words per second: the GDI+ canvas's MeasureString (placement on the measuring font, advances summed;
// the font keeps the widths of words it measured),
// a PangoLayout per word (the usual way to measure text with pango), and bare pango_shape on an analysis made once
// (the shaping alone, the floor any measuring through pango stands on). The GDI canvas's MeasureString runs beside the
// GDI+ one (second argument 1) and is to measure at least as many words per second; the Direct2D canvas's (second
// argument 2: unrounded advances, simple runs shaped straight and the others through a one-line text layout) at
// least half as many.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/d2d_canvas.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "backends/gp_fonts.h"
#include "platform/rtl/unicode.h"

namespace {

const std::vector<std::string>& Words() {
  static const std::vector<std::string> words = [] {
    std::ifstream f(TAMBERLOOK_PREDICT_TEXT);
    std::stringstream ss;
    ss << f.rdbuf();
    std::vector<std::string> out;
    std::string word;
    while (ss >> word) out.push_back(word);
    return out;
  }();
  return words;
}

// With Arg 1 the font forgets the widths it kept before every pass, so each distinct word is shaped once per pass
// (the first layout of a text); with Arg 0 the pass finds them kept (a relayout, or words met before).
void BM_MeasureString(benchmark::State& state) {
  std::vector<std::u16string> words;
  for (const auto& w : Words()) words.push_back(ht::Utf8ToUtf16(w));
  const ht::THtCanvasClass cls =
      state.range(1) == 2   ? static_cast<ht::THtCanvasClass>(ht::THtCanvasDX::ClassRef())
      : state.range(1) == 1 ? static_cast<ht::THtCanvasClass>(ht::THtCanvasGDI::ClassRef())
                            : ht::THtCanvasGP::ClassRef();
  auto collection = cls->CreateFontCollection();
  ht::THtFont* font = collection->GetFont(u"Arial", 16, {});
  const ht::THtTextStyle& style = ht::DefaultTextStyle();
  const bool forget = state.range(0) != 0;
  double total = 0;
  for (auto _ : state) {
    if (forget) font->Widths().Clear(1023);
    for (const auto& w : words) total += cls->MeasureString(w, font, style, 1, 1, -1);
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words.size()));
}
BENCHMARK(BM_MeasureString)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

// The shaping behind MeasureString alone, every word every time.
void BM_MeasureStringShaped(benchmark::State& state) {
  std::vector<std::u16string> words;
  for (const auto& w : Words()) words.push_back(ht::Utf8ToUtf16(w));
  const ht::THtCanvasGPMeta* cls = ht::THtCanvasGP::ClassRef();
  auto collection = cls->CreateFontCollection();
  auto* font = ht::As<ht::THtFontGP>(collection->GetFont(u"Arial", 16, {}));
  double total = 0;
  for (auto _ : state)
    for (const auto& w : words) total += ht::GPMeasureString(w, *font, false);
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words.size()));
}
BENCHMARK(BM_MeasureStringShaped)->Unit(benchmark::kMillisecond);

struct TPango {
  PangoFontMap* Map = pango_cairo_font_map_new();
  PangoContext* Context = pango_font_map_create_context(Map);
  PangoFontDescription* Font = pango_font_description_new();
  TPango() {
    pango_font_description_set_family(Font, "Arial");
    pango_font_description_set_absolute_size(Font, 16 * PANGO_SCALE);
    pango_context_set_font_description(Context, Font);
  }
  ~TPango() {
    pango_font_description_free(Font);
    g_object_unref(Context);
    g_object_unref(Map);
  }
};

void BM_PangoLayout(benchmark::State& state) {
  TPango pango;
  PangoLayout* layout = pango_layout_new(pango.Context);
  const auto& words = Words();
  int64_t total = 0;
  for (auto _ : state)
    for (const auto& w : words) {
      pango_layout_set_text(layout, w.data(), int(w.size()));
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      total += logical.width;
    }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words.size()));
  g_object_unref(layout);
}
BENCHMARK(BM_PangoLayout)->Unit(benchmark::kMillisecond);

void BM_PangoShape(benchmark::State& state) {
  TPango pango;
  // One analysis (font, script, direction) for every word: what itemizing a Latin word would give.
  PangoAttrList* attrs = pango_attr_list_new();
  GList* items = pango_itemize(pango.Context, "a", 0, 1, attrs, nullptr);
  auto* item = static_cast<PangoItem*>(items->data);
  PangoGlyphString* glyphs = pango_glyph_string_new();
  const auto& words = Words();
  int64_t total = 0;
  for (auto _ : state)
    for (const auto& w : words) {
      pango_shape(w.data(), int(w.size()), &item->analysis, glyphs);
      total += pango_glyph_string_get_width(glyphs);
    }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words.size()));
  pango_glyph_string_free(glyphs);
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
  pango_attr_list_unref(attrs);
}
BENCHMARK(BM_PangoShape)->Unit(benchmark::kMillisecond);

}  // namespace

#include "backends_bench_main.h"
