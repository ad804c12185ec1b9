// A panel whose document waits for the web: it shows the message at once, before any answer, and again when the
// answers arrive; each address is asked for once; a panel that goes while a server is silent does not wait for it.
#include "viewer/viewer_web_fetcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <thread>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/inet_client.h"
#include "base/loopback_http_server.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/load_budget.h"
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

// A picture the loader thread fetches from a server that never answers, for a client that would wait ten minutes:
// freeing the panel ends that transfer, and the main thread's requests meanwhile go out at once. A watchdog lets
// the server answer after two minutes, so that a fault fails the test instead of hanging it.
class ViewerPanelSilentPicture : public ViewerPanelWeb {
 protected:
  ViewerPanelSilentPicture()
      : FGo(FRelease.get_future().share()),
        Server([this](const httptest::Request& R) {
          httptest::Response r;
          if (R.Target == "/p.png") {
            ++PictureAsked;
            FGo.wait();
            r.Body = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x28\0\0\0\x32", 24);
          } else {
            if (!FReleased) ++AnsweredWhilePictureWaits;
            r.Body = R.Target == "/page.html" ? "<link rel=stylesheet href='s.css'><div id=d>x</div>"
                                              : "#d{height:300px}";
          }
          return r;
        }) {}
  ~ViewerPanelSilentPicture() override { Release(); }
  void Release() {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FReleased.exchange(true)) FRelease.set_value();
  }
  THtPanel* NewLoadingPanel() {
    THtPanel* p = NewPanel();
    p->BackgroundImageLoading = true;
    // A host that gives its documents a long web time: only the end of the transfer, or its cancellation, stops
    // the picture's request.
    p->OnGetImage = [p](THtDocument* D, const String& Url, TElement* E) {
      D->LoadBudget->TimeMs = 600000;
      return p->DefaultGetImage(D, Url, E);
    };
    for (THtInetClient* c : {&p->InetClient(), &p->BackgroundInetClient()}) {
      c->TimeOut = 600000;
      c->TotalTimeOut = 0;
      c->MinimumRate = 0;
    }
    return p;
  }
  // Runs Work on the main thread; the server answers after two minutes if it has not returned by then. True when
  // Work returned while the server was still silent.
  bool ReturnsWhileSilent(const std::function<void()>& Work) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> lock(m);
      if (!cv.wait_for(lock, std::chrono::minutes(2), [&] { return done; })) Release();
    });
    Work();
    const bool silent = !FReleased;
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    watchdog.join();
    return silent;
  }
  std::string Url(const std::string& Path) const { return Server.Url(Path); }

  std::atomic<int> PictureAsked{0};
  std::atomic<int> AnsweredWhilePictureWaits{0};

 private:
  std::mutex FLock;
  std::promise<void> FRelease;
  std::shared_future<void> FGo;
  std::atomic<bool> FReleased{false};

 public:
  httptest::LoopbackServer Server;
};

TEST_F(ViewerPanelSilentPicture, FreeingThePanelEndsThePictureTransferOfTheLoader) {
  THtPanel* p = NewLoadingPanel();
  p->LoadFromString(Utf8ToUtf16("<img src='" + Url("/p.png") + "'>"));
  ASSERT_TRUE(DrainUntil([&] { return PictureAsked.load() >= 1; }));
  EXPECT_TRUE(ReturnsWhileSilent([&] { FForm.reset(); }));
}

TEST_F(ViewerPanelSilentPicture, MainThreadRequestsDoNotQueueBehindTheLoaders) {
  THtPanel* p = NewLoadingPanel();
  p->WebLoadingInBackground = false;
  p->LoadFromString(Utf8ToUtf16("<img src='" + Url("/p.png") + "'>"));
  ASSERT_TRUE(DrainUntil([&] { return PictureAsked.load() >= 1; }));
  // The page is asked for while the picture's document is still there, then its sheet.
  EXPECT_TRUE(ReturnsWhileSilent([&] { p->LoadFromURL(Utf8ToUtf16(Url("/page.html"))); }));
  EXPECT_EQ(AnsweredWhilePictureWaits.load(), 2);
  ASSERT_NE(p->Doc(), nullptr);
  EXPECT_GE(p->Doc()->ContentHeight, 300);
}

}  // namespace
}  // namespace ht
