// The panel's internet client is made once, whichever threads ask for it first and at the same moment.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "viewer/viewer_panel_client.h"

namespace ht {
namespace {

TEST(ViewerPanelClientThreads, ThreadsAskingTogetherGetTheOneClient) {
  for (int round = 0; round < 20; ++round) {
    THtLazyInetClient lazy;
    EXPECT_EQ(lazy.Existing(), nullptr);
    constexpr int kThreads = 8;
    std::vector<THtInetClient*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { got[i] = &lazy.Get(); });
    for (std::thread& t : threads) t.join();
    for (THtInetClient* c : got) EXPECT_EQ(c, got[0]);
    EXPECT_EQ(lazy.Existing(), got[0]);
  }
}

}  // namespace
}  // namespace ht
