#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "backends/d2d_canvas.h"
#include "backends/d2d_helper.h"
#include "backends/d2d_image.h"
#include "platform/gfx/surface.h"

namespace ht {
namespace {

// Threads that ask for the helper at once all get the one helper, made once; pictures decode on several threads
// through its one decoder.
TEST(D2DHelperThreads, FirstCallsRaceToOneHelper) {
  FreeD2DHelper();
  ASSERT_FALSE(D2DHelperCreated());
  gfx::TGfxSurface pixels(4, 3);
  pixels.Fill(pixels.Bounds(), 0xFF336699);
  const std::string png = pixels.EncodePNG();
  constexpr int kThreads = 8;
  std::vector<THtD2DHelper*> seen(kThreads, nullptr);
  std::atomic<int> loaded{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[size_t(i)] = &GetD2DHelper();
      auto image = Construct<THtImageDX>();
      image->LoadFromBytes(THtBytes(png.begin(), png.end()));
      if (image->Loaded && image->Width == 4) ++loaded;
    });
  go = true;
  for (auto& t : threads) t.join();
  for (THtD2DHelper* h : seen) EXPECT_EQ(h, seen[0]);
  EXPECT_EQ(loaded.load(), kThreads);
  EXPECT_EQ(GetD2DHelper().DeviceCreations(), 1);
}

// Measuring is class-level and needs no canvas: the image loader thread measures while the painting thread does.
// Threads measuring at once (each with its own font, one shared collection) get the widths one thread gets.
TEST(D2DTextThreads, MeasuringOnSeveralThreadsGivesTheSameWidths) {
  const THtCanvasMeta* cls = THtCanvasDX::ClassRef();
  static const String texts[] = {u"Hello world", u"\u05D0\u05D1 12", u"office \U0001F600", u"a\rb"};
  std::vector<Single> expected;
  {
    auto font = cls->FontClass()->Create(cls->SharedFontCollection(), u"Arial", 16, {});
    for (const String& t : texts) expected.push_back(cls->MeasureString(t, font.get(), {}, 1, 1, -1));
  }
  constexpr int kThreads = 6;
  std::atomic<int> mismatches{0};
  std::atomic<bool> go{false};
  std::vector<std::unique_ptr<THtFont>> fonts;
  for (int i = 0; i < kThreads; ++i)
    fonts.push_back(cls->FontClass()->Create(cls->SharedFontCollection(), u"Arial", 16, {}));
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 20; ++round)
        for (size_t k = 0; k < std::size(texts); ++k)
          if (cls->MeasureString(texts[k], fonts[size_t(i)].get(), {}, 1, 1, -1) != expected[k]) ++mismatches;
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace ht
