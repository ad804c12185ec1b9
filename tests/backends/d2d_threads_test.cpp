#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace ht
