// GIFs read on several threads at once, as image loader threads read animations for their loop count: the
// extension registries are made on first use by whichever thread comes first, and a registration may happen while
// others look classes up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gif/gif_image.h"
#include "gif_test_bytes.h"

namespace ht {
namespace {

using giftest::Bytes;
using giftest::Cat;

TEST(GifThreads, ImagesLoadOnManyThreadsWhileClassesAreRegistered) {
  const Bytes gif = Cat({giftest::Header(8, 8, 4), giftest::Loop(3), giftest::Gce(1, 5, 0), Bytes{0x21, 0xFE, 1, 'a', 0},
                         giftest::Image({0, 0, 8, 8, giftest::Ramp(64, 4)}), giftest::Image({2, 2, 4, 4, Bytes(16, 1)}),
                         giftest::Trailer()});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        THtGifImage image;
        giftest::Load(image, gif);
        image.SetFrameIndex(1);
        if (image.LoopCount() != 4 || image.Frames().Count() != 2) ++wrong;
      }
    });
  threads.emplace_back([] {
    TGIFApplicationRec ident;
    ident.FromBytes(reinterpret_cast<const Byte*>("THREADED1.0"));
    for (int i = 0; i < 50; ++i) TGIFApplicationExtension::RegisterExtension(ident, TGIFUnknownAppExtension::ClassRef());
    AppExtensionRegistry().Remove(TGIFUnknownAppExtension::ClassRef());
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace ht
