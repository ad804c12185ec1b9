// The worker that fetches a panel's web resources: answers stored once and announced on the main thread, new
// content forgetting the old, and a fetcher that goes while its server is silent.
#include "viewer/viewer_web_fetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/inet_client.h"
#include "base/loopback_http_server.h"
#include "document/load_budget.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Drains the main-thread queue until Done holds or ten seconds passed.
bool DrainUntil(const std::function<bool()>& Done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    DrainMainThreadQueue();
    std::this_thread::yield();
  }
  return true;
}

TEST(ViewerWebFetcherThreads, AnswersArriveOnceAndNewContentForgetsTheOld) {
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  std::atomic<int> asked{0};
  httptest::LoopbackServer server([&](const httptest::Request& R) {
    ++asked;
    if (R.Target == "/silent") go.wait();
    httptest::Response r;
    r.Body = "web " + R.Target;
    return r;
  });
  struct TRelease {
    std::promise<void>& P;
    ~TRelease() { P.set_value(); }
  } releaseAtEnd{release};

  std::once_flag once;
  std::unique_ptr<THtInetClient> client;
  TViewerRequestContext c;
  c.BaseFile = Utf8ToUtf16(server.Url("/doc.html"));
  c.WebLoading = true;
  c.AllowLocalAddresses = true;
  c.InetClient = [&]() -> THtInetClient& {
    std::call_once(once, [&] { client = std::make_unique<THtInetClient>(); });
    return *client;
  };

  std::atomic<int> arrivals{0};
  {
    THtWebFetcher fetcher([&] { ++arrivals; });
    EXPECT_FALSE(fetcher.Take(c, u"a.css", false).has_value());
    EXPECT_FALSE(fetcher.Take(c, u"a.css", false).has_value());  // on its way: not queued twice
    ASSERT_TRUE(DrainUntil([&] { return arrivals.load() == 1; }));
    const std::optional<THtBytes> a = fetcher.Take(c, u"a.css", false);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(std::string(a->begin(), a->end()), "web /a.css");
    EXPECT_EQ(asked.load(), 1);

    // New content while a request hangs: its answer is dropped, and the address is asked for again.
    EXPECT_FALSE(fetcher.Take(c, u"silent", true).has_value());
    ASSERT_TRUE(DrainUntil([&] { return asked.load() == 2; }));
    fetcher.Reset();
    EXPECT_FALSE(fetcher.Take(c, u"a.css", false).has_value());
    ASSERT_TRUE(DrainUntil([&] { return arrivals.load() == 2; }));
    EXPECT_EQ(fetcher.Pending(), 0);
    EXPECT_FALSE(fetcher.Take(c, u"silent", true).has_value());
    ASSERT_TRUE(DrainUntil([&] { return asked.load() == 4; }));
    // Going while the server is silent: the request in work ends early.
  }
  DrainMainThreadQueue();
  EXPECT_EQ(arrivals.load(), 2);
}

// Many addresses at once, new content again and again while their answers are on the way, and fetchers that go with
// requests queued and in work: an earlier content's answer never shows in a later one, and nothing arrives at a
// fetcher that went.
TEST(ViewerWebFetcherThreads, NewContentAndGoingWhileManyAnswersAreOnTheirWay) {
  httptest::LoopbackServer server([](const httptest::Request& R) {
    httptest::Response r;
    r.Body = "web " + R.Target;
    return r;
  });
  std::unique_ptr<THtInetClient> client = std::make_unique<THtInetClient>();
  TViewerRequestContext c;
  c.BaseFile = Utf8ToUtf16(server.Url("/doc.html"));
  c.WebLoading = true;
  c.AllowLocalAddresses = true;
  c.InetClient = [&]() -> THtInetClient& { return *client; };
  const auto url = [](int Content, int I) { return Utf8ToUtf16("c" + std::to_string(Content) + "/" + std::to_string(I)); };

  std::atomic<int> arrivals{0};
  for (int round = 0; round < 6; ++round) {
    THtWebFetcher fetcher([&] { ++arrivals; });
    for (int content = 0; content < 4; ++content) {
      for (int i = 0; i < 40; ++i) fetcher.Take(c, url(content, i), i % 2 == 0);
      // Some answers arrive before the content changes, others are in work or queued.
      const int before = arrivals.load();
      ASSERT_TRUE(DrainUntil([&] { return arrivals.load() > before || fetcher.Pending() == 0; }));
      fetcher.Reset();
      for (int i = 0; i < 40; ++i) EXPECT_FALSE(fetcher.Take(c, url(content, i), false).has_value());
      fetcher.Reset();
    }
    for (int i = 0; i < 40; ++i) fetcher.Take(c, url(99, i), true);
  }
  const int gone = arrivals.load();
  DrainMainThreadQueue();
  EXPECT_EQ(arrivals.load(), gone);
}

TEST(ViewerWebFetcherThreads, TheAnswersOfOneContentHoldNoMoreThanItsBudgetOfBytes) {
  constexpr size_t kBody = size_t(1) << 20;
  httptest::LoopbackServer server([](const httptest::Request&) {
    httptest::Response r;
    r.Body = std::string(kBody, 'x');
    return r;
  });
  std::unique_ptr<THtInetClient> client = std::make_unique<THtInetClient>();
  TViewerRequestContext c;
  c.BaseFile = Utf8ToUtf16(server.Url("/doc.html"));
  c.WebLoading = true;
  c.AllowLocalAddresses = true;
  c.InetClient = [&]() -> THtInetClient& { return *client; };

  THtWebFetcher fetcher([] {});
  const Int64 budget = THtLoadBudget::kDefaultMaxBytes;
  const int count = static_cast<int>(budget / Int64(kBody)) + 4;
  for (int i = 0; i < count; ++i) fetcher.Take(c, Utf8ToUtf16("p" + std::to_string(i) + ".png"), true);
  ASSERT_TRUE(DrainUntil([&] { return fetcher.Pending() == 0; }));
  Int64 held = 0;
  int answered = 0;
  for (int i = 0; i < count; ++i) {
    const std::optional<THtBytes> a = fetcher.Take(c, Utf8ToUtf16("p" + std::to_string(i) + ".png"), true);
    ASSERT_TRUE(a.has_value());
    held += Int64(a->size());
    answered += a->empty() ? 0 : 1;
  }
  EXPECT_LE(held, budget);
  EXPECT_EQ(answered, static_cast<int>(budget / Int64(kBody)));
}

}  // namespace
}  // namespace ht
