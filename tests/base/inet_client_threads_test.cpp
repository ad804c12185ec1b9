// The HTTP client shared by several threads (built with ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/inet_client.h"
#include "loopback_http_server.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using httptest::LoopbackServer;
using httptest::Request;
using httptest::Response;

// Drives one HTTP client object from several threads at once against a loopback server and checks
// that every thread gets its own answers. The handlers build a get's reply from the request
// target, so a reply that reached the wrong thread shows up as a mismatch. Workers count
// mismatches in an atomic, and the main thread joins them before it checks that count and the
// requests the server recorded.
String W(const std::string& s) { return Utf8ToUtf16(s); }

Response Text(std::string body, int status = 200, std::string contentType = "text/plain") {
  Response r;
  r.Status = status;
  r.Body = std::move(body);
  r.Headers.push_back({"Content-Type", std::move(contentType)});
  return r;
}

TEST(InetClientThreads, SafeFromSeveralThreads) {
  LoopbackServer server([](const Request& req) { return Text("body of " + req.Target); });
  THtInetClient shared;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      THtInetClient own;
      for (int i = 0; i < 8; ++i) {
        const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
        // Threads 1, 3 and 5 use the shared client while 0, 2 and 4 each use their own, so both
        // uses run side by side.
        THtInetClient& client = (t % 2) ? shared : own;
        if (client.Get(W(server.Url(path))) != W("body of " + path)) ++failures;
        const auto bytes = client.GetBytes(W(server.Url(path)));
        if (std::string(bytes.begin(), bytes.end()) != "body of " + path) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(server.Requests().size(), 6u * 8u * 2u);
}

TEST(InetClientThreads, EachThreadSeesItsOwnResponseAndSendsOnlyItsOwnHeaders) {
  // /get/N answers status 200 + N with a type naming N; a post echoes nothing of interest.
  LoopbackServer server([](const Request& req) {
    if (req.Method == "POST") return Text("posted", 201, "text/posted");
    // Skips the five characters of "/get/": /get/2 gives n = 2, status 202 and type text/t2.
    const int n = std::stoi(req.Target.substr(5));
    return Text("got", 200 + n, "text/t" + std::to_string(n));
  });
  THtInetClient shared;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // Thread 3 only posts while threads 0 to 2 only get, so a content type kept in the
        // client's shared state could leak into a concurrent get.
        if (t == 3) {
          shared.Post(W(server.Url("/post")), "x=1", u"application/x-www-form-urlencoded");
          if (shared.ResponseCode() != 201 || shared.ResponseContentType() != u"text/posted") ++wrong;
          continue;
        }
        shared.Get(W(server.Url("/get/" + std::to_string(t))));
        if (shared.ResponseCode() != Cardinal(200 + t) || shared.ResponseContentType() != W("text/t" + std::to_string(t)))
          ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(shared.ResponseCode(), 0u);  // this thread has made no call
  for (const Request& r : server.Requests()) {
    bool found = false;
    // The value is ignored; only whether the header was sent matters.
    r.Header("Content-Type", &found);
    EXPECT_EQ(found, r.Method == "POST") << r.Method << " " << r.Target;
  }
}

}  // namespace
}  // namespace ht
