// The background image loader: what it makes of fetched bytes, how failures end, what unsubscribing during a fetch
// guarantees, and the whole document layer under load (documents loading, animating and going while the main thread
// lays out, paints and drains its queue, then a shut-down with loads still queued).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_animation.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/html_global.h"
#include "document/image_loader.h"
#include "document/load_budget.h"
#include "image_test_helpers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using image_test::Bmp;
using image_test::Gif;
using image_test::Png;
using image_test::Text;
using image_test::WaitUntil;

std::unique_ptr<THtDocument> NewLoadingDocument() {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->BackgroundImageLoading = true;
  return doc;
}

Boolean Settled(THtImage* Image) { return Image->LoadState != 1; }

TEST(ImageLoader, FirstBytesChooseBetweenSvgAndTheDecoder) {
  struct Case {
    const char* Name;
    THtBytes Bytes;
    Boolean Svg;
    Integer Kind;
    Integer Width;
  };
  const Case cases[] = {
      {"svg", Text("<svg xmlns='http://www.w3.org/2000/svg'></svg>"), true, 6, 300},
      {"xml declaration", Text("<?xml version='1.0'?><svg></svg>"), true, 6, 300},
      {"html", Text("<html><body>not a picture</body></html>"), false, 0, 0},
      {"png", Png(12, 5), false, 4, 12},
      {"gif", Gif(6, 2), false, 5, 6},
      {"bmp", Bmp(3, 9), false, 2, 3},
  };
  auto doc = NewLoadingDocument();
  std::vector<THtImage*> images;
  for (const Case& c : cases) {
    const THtBytes bytes = c.Bytes;
    doc->OnGetImage = [bytes](THtDocument*, const String&, TElement*) { return bytes; };
    images.push_back(doc->GetImage(Utf8ToUtf16(std::string(c.Name) + ".pic"), nullptr, false));
  }
  ASSERT_TRUE(WaitUntil([&] { return doc->AllImagesLoaded(); }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    THtImage* image = images[i];
    EXPECT_EQ(image->LoadState, 2);
    EXPECT_EQ(image->HasMeta, cases[i].Svg);
    EXPECT_EQ(image->Kind, cases[i].Kind);
    EXPECT_EQ(image->Width, cases[i].Width);
  }
  EXPECT_TRUE(doc->NeedRepaint);
}

TEST(ImageLoader, FailedFetchesEndInStateThreeAndAreReported) {
  struct Case {
    const char* Name;
    Integer Handler;  // 0 none, 1 raises, 2 empty bytes, 3 the shared URL fetch raises
    Integer State;
    Integer Reports;
  };
  const Case cases[] = {
      {"a fetch that raises", 1, 3, 1},
      {"no bytes", 2, 3, 1},
      {"a URL fetch that raises", 3, 3, 1},
      {"nothing to fetch with", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewLoadingDocument();
    std::atomic<int> failed{0}, loaded{0};
    doc->OnImageLoadedFailed = [&](THtImage*) { failed.fetch_add(1); };
    doc->AfterImageLoaded = [&](THtImage*) { loaded.fetch_add(1); };
    if (c.Handler == 1)
      doc->OnGetImage = [](THtDocument*, const String&, TElement*) -> THtBytes {
        throw Exception(String(u"no such picture"));
      };
    if (c.Handler == 2) doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes(); };
    if (c.Handler == 3)
      GetHtGlobal()->SetOnGetUrl([](THtDocument*, const String&, TElement*) -> String {
        throw Exception(String(u"no such picture"));
      });
    THtImage* image = doc->GetImage(u"x.png", nullptr, false);
    THtImage* other = nullptr;
    if (c.Handler == 0) {
      // A second image queued after it shows the loader went past the first one.
      doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return Png(1, 1); };
      other = doc->GetImage(u"y.png", nullptr, false);
      ASSERT_TRUE(WaitUntil([&] { return Settled(other); }));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return Settled(image); }));
    }
    // The loader settles the state before it reports, so the report may still be on its way.
    WaitUntil([&] { return failed.load() == c.Reports && loaded.load() == (other ? 1 : 0); });
    GetHtGlobal()->SetOnGetUrl(nullptr);
    EXPECT_EQ(image->LoadState, c.State);
    EXPECT_EQ(failed.load(), c.Reports);
    EXPECT_EQ(loaded.load(), other ? 1 : 0);
    // A document that still waits cannot change its canvas class; one whose loads ended (failed ones too) can.
    if (c.State == 1) {
      EXPECT_FALSE(doc->AllImagesLoaded());
      EXPECT_THROW(doc->SetCanvasClass(THtConvertingTestCanvas::ClassRef()), Exception);
    } else {
      EXPECT_NO_THROW(doc->SetCanvasClass(THtConvertingTestCanvas::ClassRef()));
    }
  }
}

TEST(ImageLoader, UnsubscribingDuringAFetchDropsTheBytesAndCallsNothingAfterwards) {
  auto doc = NewLoadingDocument();
  std::atomic<bool> fetching{false}, leaving{false};
  std::atomic<int> calls{0};
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    fetching = true;
    while (!leaving) std::this_thread::yield();
    // The document's owner is on its way into Unsubscribe now.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return Png(4, 4);
  };
  doc->AfterImageLoaded = [&](THtImage*) { calls.fetch_add(1); };
  doc->OnImageLoadedFailed = [&](THtImage*) { calls.fetch_add(1); };
  THtImage* image = doc->GetImage(u"slow.png", nullptr, false);
  THtImage* queued = doc->GetImage(u"queued.png", nullptr, false);
  ASSERT_TRUE(WaitUntil([&] { return fetching.load(); }));
  leaving = true;
  GetHtGlobal()->UnsubscribeLoads(doc.get());
  // The fetch has returned, its bytes went nowhere, and the images are no longer the loader's.
  EXPECT_EQ(image->LoadState, 0);
  EXPECT_EQ(queued->LoadState, 0);
  EXPECT_EQ(image->Width, 0);
  EXPECT_EQ(calls.load(), 0);
  EXPECT_FALSE(doc->NeedRepaint);
  // Nothing comes later either: the next load the loader runs is another document's.
  auto other = NewLoadingDocument();
  other->OnGetImage = [](THtDocument*, const String&, TElement*) { return Png(1, 1); };
  THtImage* later = other->GetImage(u"later.png", nullptr, false);
  ASSERT_TRUE(WaitUntil([&] { return Settled(later); }));
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(image->LoadState, 0);
}

// A fetch in work learns that its document goes, so that a request it makes (a web request to a server that never
// answers) ends early instead of holding the document's owner in Unsubscribe.
TEST(ImageLoader, AFetchInWorkLearnsThatItsDocumentGoes) {
  auto doc = NewLoadingDocument();
  std::atomic<bool> fetching{false};
  std::atomic<const std::atomic<bool>*> seen{nullptr};
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    const std::atomic<bool>* cancel = CurrentLoadCancel();
    seen = cancel;
    fetching = true;
    // The request in work: it ends only when told to.
    while (cancel && !cancel->load()) std::this_thread::yield();
    return THtBytes();
  };
  EXPECT_EQ(CurrentLoadCancel(), nullptr);
  THtImage* image = doc->GetImage(u"silent.png", nullptr, false);
  ASSERT_TRUE(WaitUntil([&] { return fetching.load(); }));
  GetHtGlobal()->UnsubscribeLoads(doc.get());
  EXPECT_NE(seen.load(), nullptr);
  EXPECT_EQ(image->LoadState, 0);
}

TEST(ImageLoader, HandlersAreTheOnesOfTheMomentOfQueueing) {
  auto doc = NewLoadingDocument();
  std::atomic<bool> gate{false};
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    while (!gate) std::this_thread::yield();
    return Png(8, 8);
  };
  THtImage* image = doc->GetImage(u"a.png", nullptr, false);
  // Changed on the main thread after queueing: the queued load keeps what it was given.
  doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return Png(1, 1); };
  gate = true;
  ASSERT_TRUE(WaitUntil([&] { return Settled(image); }));
  EXPECT_EQ(image->Width, 8);
}

// An animation that steps a given number of times.
class TCountedAnimation : public TAbstractAnimation {
 public:
  explicit TCountedAnimation(int Steps) : FLeft(Steps) {}
  Boolean Active() override { return FLeft > 0; }
  Boolean NextStep(Integer) override {
    if (FLeft <= 0) return false;
    --FLeft;
    return true;
  }

 private:
  int FLeft;
};

TEST(DocumentThreads, DocumentsLoadAnimateAndGoWhileTheMainThreadPaints) {
  constexpr int kDocs = 8;
  constexpr int kImages = 400;
  struct TDoc {
    std::unique_ptr<THtDocument> Doc;
    std::shared_ptr<std::atomic<int>> Handled = std::make_shared<std::atomic<int>>(0);
  };
  std::vector<TDoc> docs(kDocs);
  std::atomic<int> slowStarted{0};
  std::atomic<bool> freeing{false};
  for (int d = 0; d < kDocs; ++d) {
    TDoc& t = docs[static_cast<size_t>(d)];
    t.Doc = NewLoadingDocument();
    t.Doc->SetInnerHTML(u"<div style='background-image:url(bg" + IntToStr(d) +
                        u".png);width:50px;height:20px'>text</div><p style='transition:color 1s'>x</p>");
    t.Doc->RecalcIndexes();
    auto handled = t.Handled;
    const bool mid = d < 2;  // these two are freed while one of their fetches runs
    t.Doc->OnGetImage = [&slowStarted, &freeing, mid](THtDocument*, const String& Url, TElement*) -> THtBytes {
      const Integer n = StrToIntDef(Url.substr(Url.find(u'-') + 1, Url.find(u'.') - Url.find(u'-') - 1), 0);
      if (mid && n == 7) {
        slowStarted.fetch_add(1);
        while (!freeing) std::this_thread::yield();
      }
      switch (n % 7) {
        case 0: return Png(static_cast<uint32_t>(n + 1), 3);
        case 1: return Bmp(2, static_cast<uint32_t>(n + 1));
        case 2: return Gif(4, 4);
        case 3: return n % 21 == 3 ? Text("<svg></svg>") : Png(1, 1);
        case 4: return THtBytes();
        case 5: throw Exception(String(u"missing"));
        default: throw std::runtime_error("raising");
      }
    };
    t.Doc->AfterImageLoaded = [handled](THtImage*) { handled->fetch_add(1); };
    t.Doc->OnImageLoadedFailed = [handled](THtImage*) { handled->fetch_add(1); };
    t.Doc->AddAnimation(new TCountedAnimation(20 + d));
    t.Doc->CalcSize(200, 100);
  }
  std::vector<std::vector<THtImage*>> images(kDocs);
  for (int i = 0; i < kImages; ++i) {
    const int d = i % kDocs;
    images[static_cast<size_t>(d)].push_back(
        docs[static_cast<size_t>(d)].Doc->GetImage(u"img-" + IntToStr(i / kDocs) + u".png", nullptr, false));
  }
  // The main thread's life: lay out, paint, drain, until the two slow fetches have started.
  const auto mainPass = [&] {
    for (TDoc& t : docs) {
      if (!t.Doc) continue;
      if (t.Doc->NeedRecalc) t.Doc->Recalc();
      THtCanvasScene scene;
      scene.Init(TRect{0, 0, 200, 100}, nullptr);
      t.Doc->Surface->BeginScene(scene);
      t.Doc->BeforePaint();
      t.Doc->Draw(t.Doc->FRootFlow.get(), THtDrawInfo{});
      t.Doc->Surface->EndScene();
    }
    DrainMainThreadQueue();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (slowStarted.load() < 1 && std::chrono::steady_clock::now() < deadline) mainPass();
  ASSERT_GE(slowStarted.load(), 1);
  // Two documents go, one of them while its fetch runs (the other one's may be queued or running).
  freeing = true;
  int handledAtFree[2] = {0, 0};
  for (int d = 0; d < 2; ++d) {
    docs[static_cast<size_t>(d)].Doc.reset();
    handledAtFree[d] = docs[static_cast<size_t>(d)].Handled->load();
  }
  // The others finish, every image settled, while the main thread keeps painting.
  ASSERT_TRUE(WaitUntil([&] {
    mainPass();
    for (int d = 2; d < kDocs; ++d)
      if (!docs[static_cast<size_t>(d)].Doc->AllImagesLoaded()) return false;
    return true;
  }));
  for (int d = 2; d < kDocs; ++d) {
    int loaded = 0, failed = 0;
    for (THtImage* image : images[static_cast<size_t>(d)]) {
      EXPECT_TRUE(image->LoadState == 2 || image->LoadState == 3) << int(image->LoadState);
      (image->LoadState == 2 ? loaded : failed) += 1;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
    // Every load ended in one handler call; one more was the background the paint asked for. The last report may
    // still be on its way, as the loader settles the state first.
    WaitUntil([&] { return docs[static_cast<size_t>(d)].Handled->load() >= loaded + failed + 1; });
    EXPECT_EQ(docs[static_cast<size_t>(d)].Handled->load(), loaded + failed + 1);
  }
  // No handler of a freed document ran after its destructor returned.
  for (int d = 0; d < 2; ++d) EXPECT_EQ(docs[static_cast<size_t>(d)].Handled->load(), handledAtFree[d]);

  // The animations ran on the animation thread, and its main-thread passes repainted.
  ASSERT_TRUE(WaitUntil([&] {
    mainPass();
    for (int d = 2; d < kDocs; ++d)
      if (docs[static_cast<size_t>(d)].Doc->AnimationCount() != 0) return false;
    return true;
  }));

  // Loads pending at shut-down: the threads stop first and are awaited.
  std::atomic<bool> gate{false};
  std::atomic<bool> cachesAliveAfterFetch{false};
  THtDocument* last = docs[kDocs - 1].Doc.get();
  last->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    while (!gate) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cachesAliveAfterFetch = InlineSelfStyles() != nullptr && DocumentSelfStyles() != nullptr;
    return Png(1, 1);
  };
  std::vector<THtImage*> pending;
  for (int i = 0; i < 20; ++i) pending.push_back(last->GetImage(u"pending-" + IntToStr(i) + u".png", nullptr, false));
  gate = true;
  StopDocumentThreads();
  EXPECT_EQ(GlobalImageLoader(), nullptr);
  EXPECT_EQ(ExistingAnimationThread(), nullptr);
  int stillQueued = 0;
  for (THtImage* image : pending) stillQueued += image->LoadState == 1 ? 1 : 0;
  EXPECT_GT(stillQueued, 0);
  if (pending.front()->LoadState != 1) EXPECT_TRUE(cachesAliveAfterFetch.load());
  for (TDoc& t : docs) t.Doc.reset();
  DrainMainThreadQueue();
}

TEST(DocumentThreads, ShutDownStopsTheThreadsBeforeTheCachesGo) {
  auto doc = NewLoadingDocument();
  std::atomic<bool> fetching{false}, cachesThere{false};
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    fetching = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cachesThere = InlineSelfStyles() != nullptr;
    return Png(1, 1);
  };
  THtImage* image = doc->GetImage(u"a.png", nullptr, false);
  (void)doc->GetImage(u"b.png", nullptr, false);
  ASSERT_TRUE(WaitUntil([&] { return fetching.load(); }));
  // The last shut-down of the shared object's module (the layer's start-up made the one start-up it had).
  HtGlobalShutdown();
  EXPECT_EQ(GlobalImageLoader(), nullptr);
  EXPECT_TRUE(cachesThere.load());
  EXPECT_EQ(InlineSelfStyles(), nullptr);
  HtGlobalStartup();
  EXPECT_NE(image->LoadState, 0);
  doc.reset();
}

// The loader marks an image settled before it hands it to the host's handler: a document whose images all read
// settled must still wait for the loader before its cache goes.
TEST(ImageLoader, ClearingTheCacheWaitsForTheHandlerOfASettledImage) {
  auto doc = NewLoadingDocument();
  std::atomic<bool> inHandler{false};
  std::atomic<int> width{-1};
  doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return Png(7, 7); };
  doc->AfterImageLoaded = [&](THtImage* image) {
    inHandler = true;
    // Long enough for the main thread to be in ClearSharedImages.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    width = image->Width;
  };
  (void)doc->GetImage(u"a.png", nullptr, false);
  ASSERT_TRUE(WaitUntil([&] { return inHandler.load(); }));
  EXPECT_TRUE(doc->AllImagesLoaded());
  doc->ClearSharedImages();
  EXPECT_EQ(width.load(), 7);
}

// Stopping the loader drains the main-thread queue while it waits; an animation registration queued there must not
// make the animation thread again once it was stopped.
TEST(DocumentThreads, StoppingTheThreadsLeavesNoAnimationThread) {
  auto doc = NewLoadingDocument();
  std::atomic<bool> fetching{false}, release{false};
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    fetching = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!release && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return Png(1, 1);
  };
  (void)doc->GetImage(u"slow.png", nullptr, false);
  ASSERT_TRUE(WaitUntil([&] { return fetching.load(); }));
  struct TForever : TAbstractAnimation {
    Boolean Active() override { return true; }
    Boolean NextStep(Integer) override { return true; }
  };
  doc->AddAnimation(new TForever);  // its registration waits in the main-thread queue
  QueueToMainThread([&] { release = true; });  // runs after it, while the loader is being stopped
  StopDocumentThreads();
  EXPECT_TRUE(release.load());
  EXPECT_EQ(ExistingAnimationThread(), nullptr);
  EXPECT_EQ(GlobalImageLoader(), nullptr);
  doc.reset();
  StopDocumentThreads();
}

// The host changes the default style lines (and a document made on the main thread parses them into the shared
// sheet) while the loader makes documents for SVG pictures that copy that sheet.
TEST(DocumentThreads, DefaultStyleLinesChangeWhileTheLoaderRendersSvg) {
  auto loading = NewLoadingDocument();
  loading->OnGetImage = [](THtDocument*, const String&, TElement*) {
    return Text("<svg width='4' height='4'><style>.c{fill:red}</style><rect class='c' width='2' height='2'/></svg>");
  };
  std::vector<THtImage*> images;
  for (int i = 0; i < 20; ++i) images.push_back(loading->GetImage(u"q" + IntToStr(i) + u".svg", nullptr, false));
  TStringList lines;
  for (int n = 0; !loading->AllImagesLoaded(); ++n) {
    lines.Add(u"p.x" + IntToStr(n) + u"{color:red;margin:1px}");
    GetHtGlobal()->SetStyles(lines);
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    DrainMainThreadQueue();
  }
  for (THtImage* image : images) EXPECT_EQ(image->LoadState, 2);
  TStringList none;
  GetHtGlobal()->SetStyles(none);
}

}  // namespace
}  // namespace ht
