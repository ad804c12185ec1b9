// A panel whose document waits for the web: it shows the message at once, before any answer, and again when the
// answers arrive; each address is asked for once; a panel that goes while a server is silent does not wait for it.
#include "viewer/viewer_web_fetcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/loopback_http_server.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "viewer/viewer_panel.h"
#include "viewer_panel_test_helpers.h"

namespace ht {
namespace {

// A server that answers nothing until the test lets it.
class TSilentServer {
 public:
  TSilentServer()
      : FGo(FRelease.get_future().share()),
        Server([this](const httptest::Request& R) {
          ++Asked;
          FGo.wait();
          httptest::Response r;
          if (R.Target == "/s.css") r.Body = "#d{height:300px}";
          if (R.Target == "/p.png") r.Body = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x28\0\0\0\x32", 24);
          return r;
        }) {}
  ~TSilentServer() { Release(); }
  void Release() {
    if (!FReleased.exchange(true)) FRelease.set_value();
  }
  std::string Url(const std::string& Path) const { return Server.Url(Path); }
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const httptest::Request& r : Server.Requests()) targets.push_back(r.Target);
    return targets;
  }

  std::atomic<int> Asked{0};

 private:
  std::promise<void> FRelease;
  std::shared_future<void> FGo;
  std::atomic<bool> FReleased{false};

 public:
  httptest::LoopbackServer Server;
};

class ViewerPanelWeb : public TPanelFormTest {
 protected:
  ViewerPanelWeb() : TPanelFormTest(320, 240, false) {}
  THtPanel* NewPanel() {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->AllowLocalAddresses = true;  // the test server listens on loopback
    p->SetParent(FForm.get());
    return p;
  }
  String Message(TSilentServer& S) {
    return Utf8ToUtf16("<link rel=stylesheet href='" + S.Url("/s.css") + "'><img src='" + S.Url("/p.png") +
                       "'><div id=d>x</div>");
  }
  // Drains the main-thread queue, where answers are announced, until Done holds (ten seconds at most).
  static bool DrainUntil(const std::function<bool()>& Done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      DrainMainThreadQueue();
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(ViewerPanelWeb, TheMessageIsShownBeforeAnyAnswerAndAgainWhenTheAnswersArrive) {
  TSilentServer server;
  THtPanel* p = NewPanel();
  p->LoadFromString(Message(server));
  THtDocument* first = p->Doc();
  ASSERT_NE(first, nullptr);
  p->PaintTo(nullptr, TRect{});
  EXPECT_GT(first->PaintCount, 0);
  EXPECT_LT(first->ContentHeight, 100);
  // The first request reached the server, which has not answered: the document was built and painted meanwhile.
  ASSERT_TRUE(DrainUntil([&] { return server.Asked.load() >= 1; }));
  EXPECT_EQ(p->Doc(), first);

  server.Release();
  ASSERT_TRUE(DrainUntil([&] { return p->Doc() && p->Doc()->ContentHeight >= 300; }));
  ASSERT_TRUE(DrainUntil([&] { return server.Targets().size() >= 2; }));
  // Each address once: the picture is not asked for again through the text fetch, nor by the documents built
  // after the answers came.
  DrainMainThreadQueue();
  std::vector<std::string> targets = server.Targets();
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"/p.png", "/s.css"}));
}

TEST_F(ViewerPanelWeb, WaitingForTheWebIsAChoiceOfTheHost) {
  TSilentServer server;
  server.Release();
  THtPanel* p = NewPanel();
  p->WebLoadingInBackground = false;
  p->LoadFromString(Message(server));
  ASSERT_NE(p->Doc(), nullptr);
  EXPECT_GE(p->Doc()->ContentHeight, 300);
}

TEST_F(ViewerPanelWeb, APanelGoesWithoutWaitingForASilentServer) {
  TSilentServer server;
  THtPanel* p = NewPanel();
  p->LoadFromString(Message(server));
  ASSERT_TRUE(DrainUntil([&] { return server.Asked.load() >= 1; }));
  // The request in work ends early; nothing arrives at the panel after it went.
  FForm.reset();
  server.Release();
  DrainMainThreadQueue();
}

}  // namespace
}  // namespace ht
