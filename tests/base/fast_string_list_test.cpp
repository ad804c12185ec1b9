/*
 * Checks where lookups land in a sorted string list and who frees the objects attached to it.
 * Strings go in out of order, so the expected indices depend on the list sorting them. A
 * destructor that raises a counter shows whether objects were deleted.
 */
#include "base/fast_string_list.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(FastStringList, FindAndFindPChar) {
  TFastStringList L;
  L.SetSorted(true);
  L.SetCaseSensitive(true);
  // Upper case sorts before lower case here, so the order becomes the empty string, B, ab, abc,
  // abd at indices 0 to 4.
  for (const char16_t* S : {u"abd", u"ab", u"abc", u"B", u""}) L.Add(S);
  ASSERT_EQ(L.Count(), 5);
  EXPECT_EQ(L.List()[0].FString, u"");

  struct {
    const char16_t* Text;
    Integer Len;
    bool Found;
    Integer Index;
  } const Cases[] = {
      {u"abcx", 3, true, 3}, {u"ab", 2, true, 2},  {u"abd", 3, true, 4}, {u"B", 1, true, 1},
      {u"", 0, true, 0},     {u"a", 1, false, -9}, {u"b", 1, false, -9}, {u"abe", 3, false, -9},
  };
  for (const auto& C : Cases) {
    Integer Index = -9;
    EXPECT_EQ(L.FindPChar(C.Text, C.Len, Index), C.Found) << C.Index;
    EXPECT_EQ(Index, C.Index) << C.Index;  // a miss leaves Index alone
  }

  Integer Index = -1;
  EXPECT_TRUE(L.Find(u"abc", Index));
  EXPECT_EQ(Index, 3);
  EXPECT_FALSE(L.Find(u"abcc", Index));
  // On a miss Find reports the insertion position: abcc belongs after abc at 3 and before abd,
  // hence 4.
  EXPECT_EQ(Index, 4);
  EXPECT_FALSE(L.Find(u"b", Index));  // case-sensitive: "b" sorts after everything here
  EXPECT_EQ(Index, 5);

  TFastStringList Empty;
  Index = 7;
  EXPECT_FALSE(Empty.Find(u"x", Index));
  EXPECT_EQ(Index, 0);
}

TEST(FastStringList, CaseInsensitiveAndOwning) {
  int Freed = 0;
  struct TCounted : TObject {
    int& N;
    explicit TCounted(int& AN) : N(AN) {}
    ~TCounted() override { ++N; }
  };
  {
    TFastStringList L;
    L.OwnsObjects = true;
    L.SetSorted(true);
    L.AddObject(u"Beta", new TCounted(Freed));
    L.AddObject(u"alpha", new TCounted(Freed));
    EXPECT_EQ(L[0], u"alpha");
    Integer Index = -1;
    EXPECT_TRUE(L.Find(u"BETA", Index));
    EXPECT_EQ(Index, 1);
    EXPECT_EQ(L.IndexOf(u"ALPHA"), 0);
  }
  EXPECT_EQ(Freed, 2);

  TFastStringList NotOwning;
  // Kept is on the stack and must not be deleted by the list; the count is read before its own
  // destructor runs.
  TCounted Kept(Freed);
  NotOwning.AddObject(u"x", &Kept);
  NotOwning.Clear();
  EXPECT_EQ(Freed, 2);
}

}  // namespace
}  // namespace ht
