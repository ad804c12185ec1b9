// Short attribute values are shared between trees through the making thread's table; trees go to other threads and
// are freed there while the maker goes on sharing, pushing values out of its table and finally ending (built with
// ThreadSanitizer too).
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "markup/node.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

// Trees handed from the makers to the freers.
class TTreeQueue {
 public:
  void Push(std::unique_ptr<THtmlNode> Tree) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FTrees.push_back(std::move(Tree));
    }
    FReady.notify_one();
  }
  void Close() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FClosed = true;
    }
    FReady.notify_all();
  }
  std::unique_ptr<THtmlNode> Pop() {
    std::unique_lock<std::mutex> lock(FLock);
    FReady.wait(lock, [this] { return FClosed || !FTrees.empty(); });
    if (FTrees.empty()) return nullptr;
    auto tree = std::move(FTrees.front());
    FTrees.pop_front();
    return tree;
  }

 private:
  std::mutex FLock;
  std::condition_variable FReady;
  std::deque<std::unique_ptr<THtmlNode>> FTrees;
  bool FClosed = false;
};

std::unique_ptr<THtmlNode> MakeTree(int Seed) {
  auto root = THtmlNode::CreateTagged(u"div");
  for (int i = 0; i < 64; ++i) {
    THtNode* p = root->AddChild(root->GetElementClass(u"p"));
    p->SetTag(u"p");
    p->SetAttr(u"class", u"note");                                  // shared by every tree of every maker
    p->SetAttr(u"id", u"n" + IntToStr((Seed * 64 + i) % 40000));    // enough of them to push values out
    p->SetAttr(u"title", u"a value too long to be shared " + IntToStr(i));
  }
  return root;
}

// What every tree must still read when it is freed, whoever frees it.
void CheckTree(THtmlNode& Root) {
  for (THtNode* p : *Root.Nodes()) {
    ASSERT_EQ(p->GetAttribute(u"class"), u"note");
    ASSERT_EQ(p->GetAttribute(u"id").substr(0, 1), u"n");
  }
}

TEST(AttributeValuesThreads, TreesFreedOnOtherThreadsWhileTheirMakersShareAndEnd) {
  TTreeQueue queue;
  std::vector<std::thread> freers;
  for (int f = 0; f < 3; ++f)
    freers.emplace_back([&queue] {
      while (auto tree = queue.Pop()) {
        CheckTree(*tree);
        // A copy of a value made on this thread shares the maker's block for a moment.
        THtNode* first = tree->Nodes()->FirstNode();
        THtAttribute copy = *first->Attributes()->GetItem(0);
        tree.reset();
        ASSERT_FALSE(copy.Value.empty());
      }
    });
  std::vector<std::thread> makers;
  for (int m = 0; m < 3; ++m)
    makers.emplace_back([&queue, m] {
      std::unique_ptr<THtmlNode> kept;  // outlives the maker's table: freed by the maker's last statics
      for (int round = 0; round < 120; ++round) {
        auto tree = MakeTree(m * 1000 + round);
        if (round == 7) kept = MakeTree(round);
        queue.Push(std::move(tree));
      }
      queue.Push(std::move(kept));
    });
  for (auto& t : makers) t.join();
  queue.Close();
  for (auto& t : freers) t.join();
}

// A thread whose table is already gone (a thread_local destroyed after it) still makes and frees values.
TEST(AttributeValuesThreads, ValuesMadeAfterTheThreadsTableWentAreFreed) {
  struct TLate {
    ~TLate() {
      auto tree = MakeTree(3);
      CheckTree(*tree);
    }
  };
  std::thread([] {
    static thread_local TLate late;  // constructed before the table, so destroyed after it
    (void)&late;
    auto tree = MakeTree(1);
    CheckTree(*tree);
  }).join();
}

}  // namespace
}  // namespace ht
