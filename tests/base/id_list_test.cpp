#include "base/id_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

std::vector<Integer> Ids(const TIDList& L) {
  std::vector<Integer> R;
  for (Integer I = 0; I < L.Count(); ++I) R.push_back(L.Get(I));
  return R;
}

TEST(IDList, AddKeepsOrderAndPutsEqualsAfter) {
  TIDList L;
  EXPECT_TRUE(L.Sorted());
  EXPECT_EQ(L.Add(5), 0);
  EXPECT_EQ(L.Add(1), 0);
  EXPECT_EQ(L.Add(3), 1);
  EXPECT_EQ(Ids(L), (std::vector<Integer>{1, 3, 5}));
  TObject Obj;
  EXPECT_EQ(L.AddObject(3, &Obj), 2);  // dupIgnore inserts as well, after the old 3
  EXPECT_EQ(L.GetObject(2), &Obj);
  EXPECT_EQ(L.GetObject(1), nullptr);
  L.SetDuplicates(dupAccept);
  EXPECT_EQ(L.Add(3), 3);
  EXPECT_EQ(L.Add(-7), 0);  // signed order
  EXPECT_EQ(Ids(L), (std::vector<Integer>{-7, 1, 3, 3, 3, 5}));
  EXPECT_EQ(L.IndexOfObject(&Obj), 3);

  Integer Index = -1;
  EXPECT_TRUE(L.Find(3, Index));
  EXPECT_EQ(Index, 2);  // the first of the equal IDs
  EXPECT_FALSE(L.Find(4, Index));
  EXPECT_EQ(Index, 5);
  EXPECT_EQ(L.IndexOf(6), -1);
  EXPECT_EQ(L.IndexOf(5), 5);
}

TEST(IDList, ErrorsLeaveTheListUnchanged) {
  TIDList L;
  L.Add(1);
  L.Add(3);
  L.Add(5);
  L.SetDuplicates(dupError);
  struct {
    void (*Run)(TIDList&);
    const char* Message;
  } const Cases[] = {
      {[](TIDList& X) { X.Add(3); }, "SDuplicateString"},
      {[](TIDList& X) { X.Insert(0, 2); }, "SSortedListError"},
      {[](TIDList& X) { X.Put(0, 2); }, "SSortedListError"},
      {[](TIDList& X) { X.Exchange(0, 1); }, "SSortedListError"},
      {[](TIDList& X) { X.InsertObject(0, 2, nullptr); }, "SSortedListError"},
      {[](TIDList& X) { X.Get(-1); }, "SListIndexError"},
      {[](TIDList& X) { X.GetObject(3); }, "SListIndexError"},
      {[](TIDList& X) { X.PutObject(3, nullptr); }, "SListIndexError"},
      {[](TIDList& X) { X.Delete(3); }, "SListIndexError"},
  };
  for (const auto& C : Cases) {
    try {
      C.Run(L);
      ADD_FAILURE() << "no error, expected " << C.Message;
    } catch (const EStringListError& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
    EXPECT_EQ(Ids(L), (std::vector<Integer>{1, 3, 5})) << C.Message;
  }
  L.SetSorted(false);
  try {
    L.Insert(4, 9);
    ADD_FAILURE();
  } catch (const EStringListError& E) {
    EXPECT_STREQ(E.what(), "SListIndexError");
  }
  L.Insert(3, 9);
  L.InsertObject(0, 8, &L);
  L.Exchange(0, 4);
  EXPECT_EQ(Ids(L), (std::vector<Integer>{9, 1, 3, 5, 8}));
  EXPECT_EQ(L.GetObject(4), &L);
}

TEST(IDList, SortIsUnsignedAndCarriesTags) {
  TIDList L;
  L.SetSorted(false);
  L.Add(static_cast<Integer>(0x80000000u));
  L.Add(1);
  L.SetSorted(true);
  EXPECT_EQ(Ids(L), (std::vector<Integer>{1, static_cast<Integer>(0x80000000u)}));
  Integer Index = 0;
  EXPECT_TRUE(L.FindCardinal(0x80000000u, Index));
  EXPECT_EQ(Index, 1);

  // Random IDs with duplicates: Sort orders them as unsigned numbers and each item keeps its object and tag.
  std::mt19937 Rng(7);
  TIDList R(0);
  R.SetSorted(false);
  std::vector<std::unique_ptr<TObject>> Objects;
  for (int I = 0; I < 500; ++I) {
    const Integer Id = static_cast<Integer>((Rng() % 64) * 0x04000000u);  // top bit set in half of them
    Objects.push_back(std::make_unique<TObject>());
    R.AddObject(Id, Objects.back().get());
    R.List()[I].FTag = static_cast<Cardinal>(Id) ^ 0x5A5Au;
  }
  R.Sort();
  EXPECT_FALSE(R.Sorted());
  for (Integer I = 0; I < R.Count(); ++I) {
    EXPECT_EQ(R.List()[I].FTag, static_cast<Cardinal>(R.Get(I)) ^ 0x5A5Au) << I;
    if (I) EXPECT_LE(static_cast<Cardinal>(R.Get(I - 1)), static_cast<Cardinal>(R.Get(I)));
  }
  EXPECT_EQ(R.IndexOfObject(Objects[0].get()) >= 0, true);
}

TEST(IDList, CapacityClearAndFreeObjects) {
  TIDList L(10);
  EXPECT_EQ(L.Capacity(), 10);
  for (Integer I = 0; I < 11; ++I) L.Add(I);
  EXPECT_EQ(L.Capacity(), 26);  // grew by 16
  EXPECT_THROW(L.SetCapacity(5), EStringListError);
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.Capacity(), 26);

  int Freed = 0;
  struct TCounted : TObject {
    int& N;
    explicit TCounted(int& AN) : N(AN) {}
    ~TCounted() override { ++N; }
  };
  L.AddObject(1, new TCounted(Freed));
  L.AddObject(2, new TCounted(Freed));
  L.FreeObjects();
  EXPECT_EQ(Freed, 2);
  EXPECT_EQ(L.Count(), 2);
  L.Clear();

  std::unique_ptr<TIDList> Made = TIDList::ClassRef()->Create(8);
  EXPECT_EQ(Made->Capacity(), 8);
}

}  // namespace
}  // namespace ht
