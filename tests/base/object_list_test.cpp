#include "base/object_list.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace ht {

// A descendant with its own class reference, to check the virtual constructor.
class TCountedList : public THtObjectList {
  HT_DECLARE_CLASS(TCountedList, THtObjectList)

 public:
  using THtObjectList::THtObjectList;
};
HT_DEFINE_CLASS(TCountedList)

namespace {

class TCounted : public TObject {
 public:
  explicit TCounted(int& AFreed) : Freed(AFreed) {}
  ~TCounted() override { ++Freed; }
  int& Freed;
};

TEST(ObjectList, OwningListFreesOnDeleteReplaceAndClearNeverOnExtract) {
  int Freed = 0;
  {
    THtObjectList L(true);
    auto* A = new TCounted(Freed);
    auto* B = new TCounted(Freed);
    auto* C = new TCounted(Freed);
    L.Add(A);
    L.Add(B);
    L.Add(C);
    L.Delete(0);
    EXPECT_EQ(Freed, 1);
    EXPECT_EQ(L.Extract(B), B);
    EXPECT_EQ(Freed, 1);
    delete B;
    L.Put(0, new TCounted(Freed));  // replaces C, which goes
    EXPECT_EQ(Freed, 3);
    L.Remove(L.First());
    EXPECT_EQ(Freed, 4);
    for (int I = 0; I < 5; ++I) L.Add(new TCounted(Freed));
    L.Add(nullptr);
    L.Clear();
    EXPECT_EQ(Freed, 9);
    EXPECT_EQ(L.Count(), 0);
    L.Add(new TCounted(Freed));
  }
  EXPECT_EQ(Freed, 10);  // the destructor clears

  int Kept = 0;
  TCounted Stack(Kept);
  {
    THtObjectList View(false);
    View.Add(&Stack);
    View.Add(&Stack);
    View.Delete(0);
    View.Clear();
    View.Add(&Stack);
  }
  EXPECT_EQ(Kept, 0);
}

// An owning list frees each of its objects exactly once, whether its array is short or past the byte the list
// object keeps its capacity in, when the count shrinks, when it is cleared and when it goes.
TEST(ObjectList, OwningListFreesEveryObjectOnceAtEverySize) {
  for (const int N : {1, 4, 5, 254, 255, 256, 400}) {
    int Freed = 0;
    {
      THtObjectList L(true);
      for (int I = 0; I < N; ++I) L.Add(new TCounted(Freed));
      L.SetCount(N / 2);
      EXPECT_EQ(Freed, N - N / 2) << N;
      for (int I = 0; I < N; ++I) L.Add(new TCounted(Freed));
      L.Clear();
      EXPECT_EQ(Freed, 2 * N) << N;
      EXPECT_EQ(L.Capacity(), 0) << N;
      for (int I = 0; I < N; ++I) L.Add(new TCounted(Freed));
    }
    EXPECT_EQ(Freed, 3 * N) << N;
  }
}

TEST(ObjectList, ClassReferenceCreatesTheDescendant) {
  const THtObjectListMeta* Ref = TCountedList::ClassRef();
  std::unique_ptr<THtObjectList> L = Ref->Create(true);
  EXPECT_EQ(L->ClassType(), TCountedList::ClassRef());
  EXPECT_TRUE(L->OwnsObjects());
  EXPECT_TRUE(Is<THtObjectList>(L.get()));
  EXPECT_THROW(Ref->Create(), EAbstractError);  // no default constructor
  EXPECT_THROW(L->Get(0), EListError);
}

}  // namespace
}  // namespace ht
