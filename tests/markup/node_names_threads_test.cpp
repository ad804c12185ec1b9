// Names are interned on many threads at once, and handles (shared and private) are made on one thread, read on
// several and freed on another (built with ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/dictionary.h"
#include "markup/node_names.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

// Handles passed from the makers to the readers, which free them.
class TNameQueue {
 public:
  void Push(std::vector<THtName> Names) {
    std::lock_guard<std::mutex> lock(FLock);
    FBatches.push_back(std::move(Names));
  }
  bool Pop(std::vector<THtName>& Names) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FBatches.empty()) return false;
    Names = std::move(FBatches.front());
    FBatches.pop_front();
    return true;
  }

 private:
  std::mutex FLock;
  std::deque<std::vector<THtName>> FBatches;
};

String LongText(int Seed) { return String(THtName::MaxInternedLength, u'L') + IntToStr(Seed); }

bool Reads(const THtName& Name, const String& Text) {
  return Name.Str() == Text && Name.Hash() == RSHash(Text) && Name.LowerHash() == LowerNameHash(Text) &&
         Name.Length() == static_cast<Integer>(Text.size());
}

TEST(NodeNamesThreads, InterningAndPrivateNamesAcrossThreads) {
  constexpr int kMakers = 4, kReaders = 3, kRounds = 1500;
  const Integer privatesBefore = THtName::PrivateCount();
  // Read by every thread at once while the others intern and free.
  const std::vector<THtName> shared = {THtName(u"div"), THtName(LongText(-1)), THtName(u"shared-name")};
  TNameQueue queue;
  std::atomic<int> makersLeft{kMakers};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int m = 0; m < kMakers; ++m) {
    threads.emplace_back([&, m] {
      for (int r = 0; r < kRounds; ++r) {
        std::vector<THtName> batch;
        const String common = u"c" + IntToStr(r % 97);                 // every maker asks for these
        const String fresh = u"m" + IntToStr(m) + u"-" + IntToStr(r);  // only this maker
        batch.emplace_back(common);
        batch.emplace_back(fresh);
        batch.emplace_back(LongText(m * kRounds + r));
        THtName copy(batch.back());
        batch.push_back(copy);
        batch.emplace_back(u"SHARED-NAME");
        if (!batch[0].SameRecord(THtName(common)) || !Reads(batch[1], fresh) || copy.SameRecord(batch[2]) ||
            !(copy == batch[2]) || !Reads(shared[1], LongText(-1)) || !THtName(u"shared-name").SameRecord(shared[2]))
          ++failures;
        queue.Push(std::move(batch));
      }
      --makersLeft;
    });
  }
  for (int i = 0; i < kReaders; ++i) {
    threads.emplace_back([&] {
      std::vector<THtName> batch;
      for (;;) {
        const bool done = makersLeft.load() == 0;
        if (!queue.Pop(batch)) {
          if (done) return;
          std::this_thread::yield();
          continue;
        }
        const String common = batch[0].Str();
        if (!Reads(batch[0], common) || !batch[0].SameRecord(THtName(common)) || !(batch[2] == batch[3]) ||
            !Reads(batch[3], batch[2].Str()) || batch[4].LowerHash() != shared[2].LowerHash() ||
            !Reads(shared[0], u"div"))
          ++failures;
        batch.clear();  // frees the private records made on the maker's thread
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(THtName::PrivateCount(), privatesBefore + 1);  // the shared long name
}

}  // namespace
}  // namespace ht
