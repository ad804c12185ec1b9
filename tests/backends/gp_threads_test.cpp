/*
 * Runs font measuring and picture decoding on four threads at once and compares each result with
 * one taken beforehand on the main thread. Even-numbered threads build a font collection of their
 * own in each round, odd-numbered ones decode a PNG and a JPEG into images of their own. The
 * workers share the input bytes and the expected values, which they only read, and an atomic
 * failure count that the main thread checks after joining them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/gp_fonts.h"
#include "backends/gp_image.h"
#include "canvas/canvas.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/streams.h"

namespace ht {
namespace {

std::vector<Byte> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(f), {}};
}

struct TMeasured {
  Single LineHeight = 0, SpaceWidth = 0, WebLineHeight = 0, Width = 0;
  Cardinal Glyphs = 0;
};

// One document's worth of font work: its own collection with a web font, system and web fonts made, text placed.
TMeasured MeasureInOwnCollection(const std::vector<Byte>& webFont, THtFontStyles style) {
  auto collection = Construct<THtGPFontCollection>(THtCanvas::ClassRef(), false);
  TBytesStream stream(webFont);
  collection->AddFontStream(u"Brand Face", stream);
  const auto system = THtFontGP::ClassRef()->Create(collection.get(), u"Arial", 16, style);
  // The lower-case name has to find the family registered above as "Brand Face".
  const auto web = THtFontGP::ClassRef()->Create(collection.get(), u"brand face", 20, style);
  auto& gp = *As<THtFontGP>(web.get());
  THtCharPlacement placement;
  const String office = u"Office";
  TMeasured m;
  // Returning here leaves all fields 0. Two such results would compare equal, which is why the
  // test first asserts a glyph count other than 0.
  if (!gp.Custom || PlaceCharacters(gp.GDIDC, office.data(), 6, placement, false) == 0) return m;
  m.LineHeight = system->LineHeight;
  m.SpaceWidth = system->SpaceWidth;
  m.WebLineHeight = web->LineHeight;
  m.Glyphs = placement.GR.nGlyphs;
  // The two Hebrew letters make the text run in both directions.
  m.Width = GPMeasureString(u"Office \u05D0\u05D1", *As<THtFontGP>(system.get()), false);
  return m;
}

// Documents measure text on the main thread while the image loader decodes pictures on its own: fonts, web fonts
// registered by several collections at once, placements and image decoding give on every thread what they give on
// one.
TEST(GPThreads, FontsPlacementsAndImagesServeSeveralThreads) {
  const std::vector<Byte> webFont = FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  gfx::TGfxSurface picture(5, 3);
  picture.Fill({0, 0, 2, 3}, 0xFF00FF00);
  const std::string pngText = picture.EncodePNG();
  const THtBytes png(pngText.begin(), pngText.end());
  const THtBytes jpeg = FileBytes(std::string(TAMBERLOOK_TEST_DATA) + "/pictures/redblue.jpg");

  const TMeasured expectedRegular = MeasureInOwnCollection(webFont, {});
  const TMeasured expectedBold = MeasureInOwnCollection(webFont, THtFontStyles() + hfsBold);
  // Six characters become four glyphs: O, one ligature for "ffi", c and e.
  ASSERT_EQ(expectedRegular.Glyphs, 4u);
  THtImageGP reference;
  reference.LoadFromBytes(jpeg);
  ASSERT_TRUE(reference.Loaded);
  // JPEG is lossy, so the pixel is compared with an earlier decode and not with a fixed colour.
  const uint32_t jpegPixel = reference.ActiveSurface()->Pixel(0, 0);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        if (t % 2 == 0) {
          // As t is even here, i alone decides: rounds 0 and 2 are regular, round 1 is bold.
          const bool bold = (i + t) % 2 != 0;
          const TMeasured m = MeasureInOwnCollection(webFont, bold ? THtFontStyles() + hfsBold : THtFontStyles());
          const TMeasured& e = bold ? expectedBold : expectedRegular;
          if (m.Glyphs != e.Glyphs || m.LineHeight != e.LineHeight || m.SpaceWidth != e.SpaceWidth ||
              m.WebLineHeight != e.WebLineHeight || m.Width != e.Width)
            ++failures;
        } else {
          THtImageGP a, b;
          a.LoadFromBytes(png);
          b.LoadFromBytes(jpeg);
          // The fill covered columns 0 and 1 in all three rows, so (1, 2) is green while (4, 0) is
          // still 0.
          if (!a.Loaded || a.ActiveSurface()->Pixel(1, 2) != 0xFF00FF00u || a.ActiveSurface()->Pixel(4, 0) != 0)
            ++failures;
          if (!b.Loaded || b.ActiveSurface()->Pixel(0, 0) != jpegPixel) ++failures;
        }
      }
    });
  }
  // The threads hold references to locals of this function, so all must end before it returns and
  // before the count is read.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace ht
