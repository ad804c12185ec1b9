// The process-wide font state of canvas classes used from several threads at once (built with ThreadSanitizer too):
// the installed-font list is filled once under the font-list lock, the shared collection is made once, and the
// font service is swapped safely.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "canvas/testing/test_canvas.h"

namespace ht {
namespace {

// A canvas class of its own, so that its per-class state starts empty here, that counts its font enumerations.
class TCountingMeta : public THtTestCanvasMeta {
 public:
  using THtTestCanvasMeta::THtTestCanvasMeta;
  void GetFonts(TStringList& List) const override {
    ++Enumerations;
    THtTestCanvasMeta::GetFonts(List);
  }
  mutable std::atomic<int> Enumerations{0};
};
template <class T>
using TCountingMetaImpl = THtCanvasMetaImplOf<T, TCountingMeta>;

class TCountingCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TCountingCanvas, THtTestCanvas, TCountingMeta, TCountingMetaImpl)
};
HT_DEFINE_CLASS(TCountingCanvas)

void RunThreads(int Count, const std::function<void(int)>& Work) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < Count; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      Work(i);
    });
  go = true;
  for (auto& t : threads) t.join();
}

TEST(CanvasFontThreads, InstalledFontsAreEnumeratedOnceWhateverTheThreads) {
  const auto* cls = TCountingCanvas::ClassRef();
  std::atomic<int> wrong{0};
  RunThreads(8, [&](int i) {
    for (int k = 0; k < 50; ++k) {
      if (!cls->HasFont(i % 2 ? u"Tahoma Bold" : u"segoe ui")) ++wrong;
      if (cls->HasFont(u"Verdana")) ++wrong;
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(cls->Enumerations.load(), 1);
  EXPECT_EQ(cls->InstalledFontNames().Count(), 5);
}

TEST(CanvasFontThreads, TheSharedCollectionIsMadeOnce) {
  const auto* cls = TCountingCanvas::ClassRef();
  std::vector<THtFontCollection*> seen(8);
  RunThreads(8, [&](int i) { seen[static_cast<size_t>(i)] = cls->SharedFontCollection(); });
  for (THtFontCollection* c : seen) EXPECT_EQ(c, seen[0]);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_NE(seen[0], THtTestCanvas::ClassRef()->SharedFontCollection());  // every class has its own
}

TEST(CanvasFontThreads, TheFontServiceIsSwappedSafely) {
  struct TService : IHtFontService {
    String MakeFamilyName(const String& Family) override { return Family; }
    THtBytes ConvertFont(const THtBytes& Bytes, const String&) override { return Bytes; }
  };
  RunThreads(4, [](int i) {
    for (int k = 0; k < 100; ++k) {
      if (i % 2)
        THtCanvas::RegisterFontService(k % 2 ? std::make_shared<TService>() : nullptr);
      else if (IHtFontServicePtr s = THtCanvas::FontService())
        s->MakeFamilyName(u"a");
    }
  });
  THtCanvas::RegisterFontService(nullptr);
}

}  // namespace
}  // namespace ht
