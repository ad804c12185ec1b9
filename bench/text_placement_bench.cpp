// Shaping the runs a layout measures: every word of the chat training sentences, one run each, at the 1000-pixel
// measuring size, through the graphics layer (pango: itemizing, fallback, shaping, order mapping) and through bare
// harfbuzz on the same face (hb_shape alone), in runs per second.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/fonts.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/gfx/text_shaping.h"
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

void BM_ShapeText(benchmark::State& state) {
  const ht::gfx::TGfxFontRef font = ht::gfx::TGfxFont::Create("Liberation Sans", false, false, 1000);
  std::vector<uint16_t> glyphs, faces;
  std::vector<int32_t> advances, order;
  std::vector<ht::gfx::TGfxPointF> offsets;
  std::vector<ht::gfx::TGfxFaceRef> faceTable;
  ht::gfx::TGfxShapeOutput out{glyphs, advances, order, faces, offsets, faceTable};
  const auto& runs = Runs();
  for (auto _ : state)
    for (const auto& r : runs) benchmark::DoNotOptimize(ht::gfx::ShapeText(*font, r.data(), int32_t(r.size()), false, out));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(runs.size()));
}
BENCHMARK(BM_ShapeText)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  ht::gfx::GfxStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::gfx::GfxShutdown();
  return 0;
}
