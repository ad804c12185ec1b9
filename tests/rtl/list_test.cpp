#include "platform/rtl/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <utility>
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

namespace ht {
namespace {

// A list with two inline slots whose arrays are watched: every block handed out must come back once, with the
// capacity it was made for, and a block can be refused (thrown or null) to check that the list is then untouched.
class TWatchedList : public TList {
 public:
  explicit TWatchedList(bool Inline) {
    if (Inline) UseInlineStorage(FSlots, 2);
  }
  ~TWatchedList() override { Clear(); }
  bool InSlots() const { return List() == FSlots; }
  bool SlotsEmpty() const { return !FSlots[0] && !FSlots[1]; }
  using TList::ReleaseEmptied;

  enum { Give, Throw, Null } Refuse = Give;
  std::vector<std::pair<void**, Integer>> Live;  // blocks out, with the capacity they were made for
  std::string Faults;

 protected:
  void** NewItemArray(Integer Capacity) override {
    if (Refuse == Throw) throw std::bad_alloc();
    if (Refuse == Null) return nullptr;
    void** Block = TList::NewItemArray(Capacity);
    Live.emplace_back(Block, Capacity);
    return Block;
  }
  void FreeItemArray(void** Block, Integer Capacity) noexcept override {
    auto It = std::find_if(Live.begin(), Live.end(), [Block](const auto& B) { return B.first == Block; });
    if (It == Live.end()) {
      Faults += "unknown block;";
    } else {
      if (It->second != Capacity) Faults += "freed with another capacity;";
      Live.erase(It);
    }
    TList::FreeItemArray(Block, Capacity);
  }

 private:
  void* FSlots[2] = {};
};

// Capacity reads the same through the three places the items can be (no array, the inline slots, an array of the
// list's own, short or past the byte the object keeps) and across every move between them.
TEST(List, CapacityThroughEveryStorage) {
  struct TStep {
    const char* What;
    void (*Run)(TWatchedList&);
    Integer Capacity;
    bool InSlots;
  };
  const TStep InlineSteps[] = {
      {"fresh", [](TWatchedList&) {}, 0, true},
      {"one slot asked for", [](TWatchedList& L) { L.SetCapacity(1); }, 1, true},
      {"first item", [](TWatchedList& L) { L.Add(&A); }, 1, true},
      {"grow out of the slots", [](TWatchedList& L) { L.Add(&B); }, 5, false},
      {"back into the slots", [](TWatchedList& L) { L.SetCapacity(2); }, 2, true},
      {"full slots grow", [](TWatchedList& L) { L.Insert(0, &C); }, 6, false},
      {"last short capacity", [](TWatchedList& L) { L.SetCapacity(254); }, 254, false},
      {"first long capacity", [](TWatchedList& L) { L.SetCapacity(255); }, 255, false},
      {"count up to it", [](TWatchedList& L) { L.SetCount(255); }, 255, false},
      {"grow a long array", [](TWatchedList& L) { L.Add(&D); }, 318, false},
      {"count past it", [](TWatchedList& L) { L.SetCount(400); }, 400, false},
      {"shrink the count", [](TWatchedList& L) { L.SetCount(3); }, 400, false},
      {"pack", [](TWatchedList& L) { L.Put(1, nullptr); L.Pack(); }, 400, false},
      {"short again", [](TWatchedList& L) { L.SetCapacity(3); }, 3, false},
      {"into the slots", [](TWatchedList& L) { L.SetCapacity(2); }, 2, true},
      {"clear", [](TWatchedList& L) { L.Clear(); }, 0, true},
      {"out again", [](TWatchedList& L) { L.SetCount(7); }, 7, false},
      {"emptied and released", [](TWatchedList& L) { L.ReleaseEmptied(); }, 0, true},
  };
  const TStep PlainSteps[] = {
      {"fresh", [](TWatchedList&) {}, 0, false},
      {"first item", [](TWatchedList& L) { L.Add(&A); }, 4, false},
      {"room for one", [](TWatchedList& L) { L.SetCapacity(1); }, 1, false},
      {"long", [](TWatchedList& L) { L.SetCapacity(1000); }, 1000, false},
      {"count to it", [](TWatchedList& L) { L.SetCount(1000); }, 1000, false},
      {"grow", [](TWatchedList& L) { L.Insert(0, &B); }, 1250, false},
      {"count shrinks, room stays", [](TWatchedList& L) { L.SetCount(0); }, 1250, false},
      {"no array", [](TWatchedList& L) { L.SetCapacity(0); }, 0, false},
      {"grown by count", [](TWatchedList& L) { L.SetCount(300); }, 300, false},
      {"cleared", [](TWatchedList& L) { L.Clear(); }, 0, false},
  };
  for (const bool Inline : {true, false}) {
    TWatchedList L(Inline);
    for (const TStep& S : Inline ? std::vector<TStep>(std::begin(InlineSteps), std::end(InlineSteps))
                                 : std::vector<TStep>(std::begin(PlainSteps), std::end(PlainSteps))) {
      S.Run(L);
      EXPECT_EQ(L.Capacity(), S.Capacity) << S.What;
      EXPECT_EQ(L.InSlots(), S.InSlots) << S.What;
      // An array of its own leaves no stale item behind in the slots.
      if (Inline && !L.InSlots()) EXPECT_TRUE(L.SlotsEmpty()) << S.What;
      EXPECT_EQ(L.Live.size(), L.InSlots() || L.Capacity() == 0 ? 0u : 1u) << S.What;
      EXPECT_EQ(L.Faults, "") << S.What;
    }
  }
}

// An item array that cannot be had (the allocator raises, or gives null) leaves the list exactly as it was: its
// items, count, capacity and storage; the same change then goes through once memory is there.
TEST(List, FailedItemArrayLeavesTheListAsItWas) {
  struct TCase {
    const char* What;
    bool Inline;
    int Fill;
    Integer Capacity;  // room before the change (the list is full at Fill == Capacity)
    void (*Change)(TWatchedList&);
  };
  const TCase Cases[] = {
      {"add to an empty list", false, 0, 0, [](TWatchedList& L) { L.Add(&D); }},
      {"add to full slots", true, 2, 2, [](TWatchedList& L) { L.Add(&D); }},
      {"insert into full slots", true, 2, 2, [](TWatchedList& L) { L.Insert(0, &D); }},
      {"add to a full array", true, 6, 6, [](TWatchedList& L) { L.Add(&D); }},
      {"add to a full long array", false, 300, 300, [](TWatchedList& L) { L.Add(&D); }},
      {"count past the room", true, 1, 2, [](TWatchedList& L) { L.SetCount(9); }},
      {"smaller array", false, 3, 300, [](TWatchedList& L) { L.SetCapacity(4); }},
      {"out of the slots", true, 2, 2, [](TWatchedList& L) { L.SetCapacity(3); }},
  };
  for (const auto Refusal : {TWatchedList::Throw, TWatchedList::Null}) {
    for (const TCase& Case : Cases) {
      TWatchedList L(Case.Inline);
      L.SetCapacity(Case.Capacity);
      for (int I = 0; I < Case.Fill; ++I) L.Add(I % 2 ? &B : &A);
      const std::string Items0 = Items(L);
      const bool InSlots0 = L.InSlots();
      const size_t Live0 = L.Live.size();
      L.Refuse = Refusal;
      EXPECT_THROW(Case.Change(L), std::bad_alloc) << Case.What;
      EXPECT_EQ(Items(L), Items0) << Case.What;
      EXPECT_EQ(L.Count(), Case.Fill) << Case.What;
      EXPECT_EQ(L.Capacity(), Case.Capacity) << Case.What;
      EXPECT_EQ(L.InSlots(), InSlots0) << Case.What;
      EXPECT_EQ(L.Live.size(), Live0) << Case.What;
      L.Refuse = TWatchedList::Give;
      Case.Change(L);
      EXPECT_TRUE(L.Count() != Case.Fill || L.Capacity() != Case.Capacity) << Case.What;
      L.Clear();
      EXPECT_EQ(L.Live.size(), 0u) << Case.What;
      EXPECT_EQ(L.Faults, "") << Case.What;
    }
  }
}

}  // namespace
}  // namespace ht
