// Image and URL requests of one panel answered on several threads at once, as the image loader and the main thread
// do: the panel's client is made once and shared, the image list is read while the main thread changes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "base/inet_client.h"
#include "base/loopback_http_server.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"
#include "viewer/viewer_urls.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

TEST(ViewerUrlsThreads, RequestsFromSeveralThreadsShareOneClient) {
  std::string pattern = (fs::temp_directory_path() / "ht_viewer_urls_threads_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = fs::canonical(pattern);
  struct TRemover {
    fs::path Root;
    ~TRemover() {
      std::error_code ec;
      fs::remove_all(Root, ec);
    }
  } remover{root};
  std::ofstream(root / "local.css", std::ios::binary) << "local{}";
  std::ofstream(root / "local.png", std::ios::binary) << "local png";

  httptest::LoopbackServer server([](const httptest::Request& r) {
    httptest::Response response;
    response.Body = "web " + r.Target;
    return response;
  });

  TImageList list(nullptr, 2, 2);
  list.Add(TPicture::Filled(2, 2, 0xFF102030));

  std::once_flag once;
  std::unique_ptr<THtInetClient> client;
  std::atomic<int> made{0};

  TViewerRequestContext local;
  local.BaseFile = Utf8ToUtf16((root / "doc.html").string());
  local.Images = &list;
  TViewerRequestContext web;
  web.BaseFile = Utf8ToUtf16(server.Url("/doc.html"));
  web.WebLoading = true;
  web.AllowLocalAddresses = true;  // the test server listens on loopback
  web.InetClient = [&]() -> THtInetClient& {
    std::call_once(once, [&] {
      client = std::make_unique<THtInetClient>();
      ++made;
    });
    return *client;
  };

  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
        const THtBytes bytes = ViewerDefaultImage(web, Utf8ToUtf16(name + ".png"));
        if (std::string(bytes.begin(), bytes.end()) != "web /" + name + ".png") ++wrong;
        if (ViewerFetchUrl(web, Utf8ToUtf16(name + ".css")) != Utf8ToUtf16("web /" + name + ".css")) ++wrong;
        if (ViewerFetchUrl(local, u"local.css") != u"local{}") ++wrong;
        const THtBytes png = ViewerDefaultImage(local, u"local.png");
        if (std::string(png.begin(), png.end()) != "local png") ++wrong;
        if (ViewerDefaultImage(local, u"0").empty()) ++wrong;
      }
    });
  }
  // The main thread changes the list meanwhile: entry 0 stays, others come and go.
  for (int i = 0; i < 50; ++i) {
    list.Add(TPicture::Filled(2, 2, 0xFF000000u + static_cast<uint32_t>(i)));
    list.Delete(list.Count() - 1);
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(server.Requests().size(), static_cast<size_t>(kThreads * kRounds * 2));
}

}  // namespace
}  // namespace ht
