// Short attribute values are shared between trees through the making thread's table; trees go to other threads and
// are freed there while the maker goes on sharing, pushing values out of its table and finally ending (built with
// ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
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

// A thread whose first short value is made while its statics are being destroyed gets its table then, and lets it
// go too (the leak checker and valgrind see it otherwise); a value made then may outlive the thread.
std::unique_ptr<THtAttrValue> gMadeAtThreadEnd;

TEST(AttributeValuesThreads, AThreadsFirstValueMadeAtItsEnd) {
  struct TLate {
    ~TLate() {
      auto tree = MakeTree(5);
      CheckTree(*tree);
      gMadeAtThreadEnd = std::make_unique<THtAttrValue>(StringView(u"late"));
    }
  };
  std::thread([] {
    static thread_local TLate late;
    (void)&late;
  }).join();
  ASSERT_TRUE(gMadeAtThreadEnd);
  EXPECT_EQ(gMadeAtThreadEnd->Str(), u"late");
  gMadeAtThreadEnd.reset();
}

// Many threads copy and drop the values of one tree at once, while the thread that made them pushes them out of its
// table: the counts of the shared blocks never reach zero early.
TEST(AttributeValuesThreads, CopiesOfOneTreesValuesOnManyThreads) {
  std::unique_ptr<THtmlNode> tree;
  std::atomic<bool> made{false}, stop{false};
  std::thread maker([&] {
    tree = MakeTree(9);
    made = true;
    THtAttributes churn;
    for (int i = 0; !stop && i < 200000; ++i) churn.SetAttribute(u"id", u"q" + IntToStr(i));
  });
  while (!made) std::this_thread::yield();
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&tree] {
      for (int round = 0; round < 50; ++round)
        for (THtNode* p : *tree->Nodes()) {
          std::vector<THtAttribute> copies(p->Attributes()->begin(), p->Attributes()->end());
          THtAttrValue again(p->GetAttribute(u"class"));  // found through this thread's own table
          ASSERT_EQ(copies[0].Value.Str(), u"note");
          ASSERT_EQ(again, copies[0].Value);
        }
    });
  for (auto& t : readers) t.join();
  stop = true;
  maker.join();
  CheckTree(*tree);
  tree.reset();
}

}  // namespace
}  // namespace ht
