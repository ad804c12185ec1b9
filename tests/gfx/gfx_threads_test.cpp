/*
 * Runs four threads that load fonts, shape text and decode a picture at the same time, and counts
 * every wrong answer in one atomic counter. The encoded PNG and the font bytes are made before the
 * threads start and are only read afterwards. Each thread has its own private font store and
 * output vectors, so what can collide is the state inside the library. The counter is checked
 * once, after the joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/fonts.h"
#include "platform/gfx/pictures.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text_shaping.h"

namespace ht::gfx {
namespace {

// Pictures decode on the image loader's thread while documents measure text on theirs: fonts, private fonts,
// shaping and decoding from several threads at once give the same answers as from one.
TEST(GfxThreads, FontsShapingAndPicturesServeSeveralThreads) {
  TGfxSurface image(16, 8);
  image.Fill({0, 0, 8, 8}, 0xFFFF0000);
  const std::string png = image.EncodePNG();
  std::ifstream f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<uint8_t> fontBytes{std::istreambuf_iterator<char>(f), {}};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop goes on changing it while the threads run;
    // the rest is captured by reference and must outlive the joins.
    threads.emplace_back([&, t] {
      TGfxPrivateFonts store;
      const std::string name = "Thread Font " + std::to_string(t);
      if (!store.AddFont(name, fontBytes.data(), fontBytes.size())) ++failures;
      // The four indexes cover both families with the third argument off (0, 1) and on (2, 3).
      const TGfxFontRef system = TGfxFont::Create(t % 2 ? "Liberation Sans" : "DejaVu Sans", t > 1, false, 1000);
      const TGfxFontRef priv = TGfxFont::Create(name, false, false, 1000, &store);
      if (!system || !priv) {
        ++failures;
        return;
      }
      std::vector<uint16_t> glyphs, faceIndex;
      std::vector<int32_t> advances, order;
      std::vector<TGfxPointF> offsets;
      std::vector<TGfxFaceRef> faces;
      TGfxShapeOutput out{glyphs, advances, order, faceIndex, offsets, faces};
      for (int i = 0; i < 50; ++i) {
        if (ShapeText(*system, u"Office \u05D0\u05D1 \u2603", 11, i % 2 == 0, out) <= 0) ++failures;
        // Six letters give four glyphs, as "ffi" joins into one: O, ffi, c, e.
        if (ShapeText(*priv, u"Office", 6, false, out) != 4) ++failures;
        const TGfxPicture p = DecodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        if (p.Frames[0].Pixels.Pixel(0, 0) != 0xFFFF0000u) ++failures;
        if (MatchFont("Arial", false, false).Family != "Liberation Sans") ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace ht::gfx
