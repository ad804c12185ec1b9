#include "platform/rtl/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

// Records every notification as "+x", "-x" (deleted) or "~x" (extracted).
class TRecordingList : public TList {
 public:
  std::string Log;

 protected:
  void Notify(void* Ptr, TListNotification Action) override {
    Log += Action == lnAdded ? '+' : Action == lnDeleted ? '-' : '~';
    Log += *static_cast<char*>(Ptr);
  }
};

char A = 'a', B = 'b', C = 'c', D = 'd';

std::string Items(const TList& L) {
  std::string S;
  for (Integer I = 0; I < L.Count(); ++I) S += L[I] ? *static_cast<char*>(L[I]) : '.';
  return S;
}

// A list that keeps its first two items inside the object.
class TInlineList : public TList {
 public:
  TInlineList() { UseInlineStorage(FSlots, 2); }
  bool InSlots() const { return List() == FSlots; }

 private:
  void* FSlots[2] = {};
};

TEST(List, ChangesAreNotified) {
  TRecordingList L;
  EXPECT_EQ(L.Add(&A), 0);
  L.Add(&B);
  L.Insert(0, &C);
  L.Add(nullptr);  // nothing to report for an empty slot
  EXPECT_EQ(Items(L), "cab.");
  EXPECT_EQ(L.Log, "+a+b+c");
  L.Log.clear();
  L.Put(3, &D);
  L.Put(3, &D);  // the same item again: no change
  L.Delete(0);
  EXPECT_EQ(L.Extract(&B), &B);
  EXPECT_EQ(L.Extract(&B), nullptr);
  EXPECT_EQ(L.Remove(&A), 0);
  EXPECT_EQ(L.Remove(&A), -1);
  EXPECT_EQ(L.Log, "+d-c~b-a");
  L.Log.clear();
  L.Add(&A);
  L.Clear();
  EXPECT_EQ(L.Log, "+a-a-d");  // deleted from the end
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Capacity(), 0);
}

TEST(List, OrderOperations) {
  TList L;
  for (char* P : {&A, &B, &C, &D}) L.Add(P);
  L.Exchange(0, 3);
  EXPECT_EQ(Items(L), "dbca");
  L.Move(0, 2);
  EXPECT_EQ(Items(L), "bcda");
  L.Move(3, 0);
  EXPECT_EQ(Items(L), "abcd");
  EXPECT_EQ(L.First(), &A);
  EXPECT_EQ(L.Last(), &D);
  EXPECT_EQ(L.IndexOf(&C), 2);
  L.Put(1, nullptr);
  L.Insert(4, nullptr);
  L.Pack();
  EXPECT_EQ(Items(L), "acd");
  L.Sort([](void* X, void* Y) { return Integer(*static_cast<char*>(Y)) - Integer(*static_cast<char*>(X)); });
  EXPECT_EQ(Items(L), "dca");
  L.SetCount(5);
  EXPECT_EQ(Items(L), "dca..");
  L.SetCount(1);
  EXPECT_EQ(Items(L), "d");
}

TEST(List, GrowthSteps) {
  TList L;
  std::vector<Integer> Capacities;
  for (int I = 0; I < 100; ++I) {
    L.Add(&A);
    if (Capacities.empty() || Capacities.back() != L.Capacity()) Capacities.push_back(L.Capacity());
  }
  EXPECT_EQ(Capacities, (std::vector<Integer>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(List, BadIndexesRaiseAndChangeNothing) {
  TList L;
  L.Add(&A);
  struct {
    const char* What;
    void (*Run)(TList&);
    const char* Message;
  } const Cases[] = {
      {"Get", [](TList& X) { X.Get(1); }, "List index out of bounds (1)"},
      {"Get", [](TList& X) { X.Get(-1); }, "List index out of bounds (-1)"},
      {"Delete", [](TList& X) { X.Delete(5); }, "List index out of bounds (5)"},
      {"Insert", [](TList& X) { X.Insert(2, &B); }, "List index out of bounds (2)"},
      {"Put", [](TList& X) { X.Put(1, &B); }, "List index out of bounds (1)"},
      {"Exchange", [](TList& X) { X.Exchange(0, 1); }, "List index out of bounds (1)"},
      {"Move", [](TList& X) { X.Move(0, 3); }, "List index out of bounds (3)"},
      {"SetCapacity", [](TList& X) { X.SetCapacity(0); }, "List capacity out of bounds (0)"},
      {"SetCount", [](TList& X) { X.SetCount(-1); }, "List count out of bounds (-1)"},
  };
  for (const auto& C : Cases) {
    try {
      C.Run(L);
      ADD_FAILURE() << C.What << " did not raise";
    } catch (const EListError& E) {
      EXPECT_STREQ(E.what(), C.Message) << C.What;
    }
    EXPECT_EQ(Items(L), "a") << C.What;
  }
  TList Empty;
  EXPECT_THROW(Empty.First(), EListError);
  EXPECT_THROW(Empty.Last(), EListError);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Items move between the object's own slots and the heap as the capacity crosses two, in both directions, and keep
// their order through every operation; ASan sees any slot read after the move or array freed twice.
TEST(List, InlineSlotsHoldSmallListsAndHandOverToTheHeap) {
  TInlineList L;
  EXPECT_TRUE(L.InSlots());
  EXPECT_EQ(L.Capacity(), 0);
  L.SetCapacity(2);
  L.Add(&A);
  L.Add(&B);
  EXPECT_TRUE(L.InSlots());
  L.Insert(0, &C);  // grows past the slots (a plain list grows by four)
  EXPECT_FALSE(L.InSlots());
  EXPECT_EQ(Items(L), "cab");
  L.Move(0, 2);
  L.Exchange(0, 1);
  EXPECT_EQ(Items(L), "bac");
  L.Delete(0);
  L.SetCapacity(2);  // back into the slots
  EXPECT_TRUE(L.InSlots());
  EXPECT_EQ(Items(L), "ac");
  EXPECT_EQ(L.Capacity(), 2);
  for (char* item : {&D, &A, &B, &C, &D}) L.Add(item);
  EXPECT_EQ(Items(L), "acdabcd");
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  L.SetCapacity(0);
  EXPECT_TRUE(L.InSlots());
  L.Add(&B);
  EXPECT_EQ(Items(L), "b");
  EXPECT_THROW(L.SetCapacity(0), EListError);  // fewer than the items, as for any list
}

}  // namespace
}  // namespace ht
