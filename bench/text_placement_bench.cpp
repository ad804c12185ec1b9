// Shaping the runs a layout measures: every word of the chat training sentences, one run each, on the measuring font
// of a 16-pixel Arial (Liberation Sans): PlaceCharacters of the GDI+ back-end (the graphics layer's shaping, the
// order array, the placement record), and bare harfbuzz on the same face (hb_shape alone), in runs per second.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gp_fonts.h"
#include "canvas/canvas.h"
#include "platform/rtl/unicode.h"

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The words of the training sentences, as the runs between blanks.
const std::vector<std::u16string>& Runs() {
  static const std::vector<std::u16string> runs = [] {
    std::ifstream f(TAMBERLOOK_PREDICT_TEXT);
    std::stringstream ss;
    ss << f.rdbuf();
    std::vector<std::u16string> out;
    std::string word;
    while (ss >> word) out.push_back(ht::Utf8ToUtf16(word));
    return out;
  }();
  return runs;
}

void BM_PlaceCharacters(benchmark::State& state) {
  auto collection = ht::Construct<ht::THtGPFontCollection>(ht::THtCanvas::ClassRef(), false);
  auto made = ht::THtFontGP::ClassRef()->Create(collection.get(), u"Arial", 16, {});
  const auto* font = ht::As<ht::THtFontGP>(made.get());
  ht::THtCharPlacement placement;
  const auto& runs = Runs();
  for (auto _ : state)
    for (const auto& r : runs)
      benchmark::DoNotOptimize(ht::PlaceCharacters(font->GDIDC, r.data(), ht::Integer(r.size()), placement, false));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(runs.size()));
}
BENCHMARK(BM_PlaceCharacters)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzShape(benchmark::State& state) {
  hb_blob_t* blob = hb_blob_create_from_file(kFontFile);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_font_set_scale(font, 1000 * 64, 1000 * 64);
  hb_buffer_t* buffer = hb_buffer_create();
  const auto& runs = Runs();
  for (auto _ : state) {
    for (const auto& r : runs) {
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(r.data()), int(r.size()), 0, int(r.size()));
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(font, buffer, nullptr, 0);
      benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(runs.size()));
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_HarfBuzzShape)->Unit(benchmark::kMillisecond);

}  // namespace

#include "backends_bench_main.h"
