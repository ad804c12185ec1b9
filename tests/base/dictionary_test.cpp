#include "base/dictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// An item whose destruction is counted, keyed by Name.
class TNamed : public TObject {
 public:
  explicit TNamed(StringView AName, int* AFreed = nullptr) : Name(AName), Freed(AFreed) {}
  ~TNamed() override {
    if (Freed) ++*Freed;
  }
  const String& GetName() const { return Name; }
  String Name;
  int* Freed;
};

struct TByteRec {
  std::string Key;
  int Value = 0;
};

Integer ConstantHash(const Char*, Integer) { return 7; }

// Every entry is reached from its home without crossing an empty slot, and the entries of a cluster are ordered by
// home: the slot before an entry that is not at home holds an entry at least one probe step further out.
template <typename TDict>
::testing::AssertionResult ClustersOrdered(const TDict& D) {
  const uint32_t Mask = static_cast<uint32_t>(D.Mask());
  Integer Used = 0;
  for (uint32_t S = 0; S <= Mask; ++S) {
    if (!D.SlotUsed(static_cast<Integer>(S))) continue;
    ++Used;
    const uint32_t Count = (S - static_cast<uint32_t>(D.Items(static_cast<Integer>(S)).Key)) & Mask;
    if (Count <= 1) continue;
    const uint32_t Prev = (S - 1) & Mask;
    if (!D.SlotUsed(static_cast<Integer>(Prev)))
      return ::testing::AssertionFailure() << "slot " << S << " cut off from its home";
    const uint32_t PrevCount = (Prev - static_cast<uint32_t>(D.Items(static_cast<Integer>(Prev)).Key)) & Mask;
    if (PrevCount + 1 < Count) return ::testing::AssertionFailure() << "cluster out of order at slot " << S;
  }
  if (Used != D.Count()) return ::testing::AssertionFailure() << "Count " << D.Count() << " but " << Used << " used";
  return ::testing::AssertionSuccess();
}

TEST(Dictionary, HashValues) {
  // Reference values computed independently of the code under test.
  struct {
    const char* Text;
    uint32_t Chars, RS;
  } const Cases[] = {
      {"", 0u, 0u},
      {"a", 0x170C96F0u, 97u},
      {"ab", 0x532A4467u, 0x80E76FB1u},
      {"div", 0x08ECAB70u, 0x0B0D95B3u},
      {"abcde", 0x598BCF36u, 0xA4A13F5Du},
      {"background-color", 0x1E70FEC4u, 0x762863E2u},
  };
  for (const auto& C : Cases) {
    const String S = U(C.Text);
    EXPECT_EQ(static_cast<uint32_t>(HashChars(S)), C.Chars) << C.Text;
    EXPECT_EQ(static_cast<uint32_t>(RSHash(S)), C.RS) << C.Text;
    // The byte hash is keyed per process: only its agreement with itself is fixed.
    const std::string Copy(C.Text);
    EXPECT_EQ(HashUTF8Bytes(std::string_view(C.Text)), HashUTF8Bytes(Copy.data(), static_cast<Integer>(Copy.size())))
        << C.Text;
  }
  const String Wide = u"\u00e9\u20acxyzw";  // code units above 0xFF
  EXPECT_EQ(static_cast<uint32_t>(HashChars(Wide)), 0x2B2EA2B7u);
  EXPECT_EQ(static_cast<uint32_t>(RSHash(Wide)), 0x39EF35A7u);
}

// Two eight-letter blocks that an unkeyed multiply-and-add hash maps alike from any state, so that every string of
// k such blocks shares one hash: 2^k keys for one slot. Under the keyed byte hash they spread like any other keys,
// and a table filled with them stays quick to search.
TEST(Dictionary, ByteKeysCraftedToCollideSpreadOverTheTable) {
  std::vector<std::string> Keys{""};
  for (int Block = 0; Block < 12; ++Block) {
    std::vector<std::string> Longer;
    for (const std::string& K : Keys) {
      Longer.push_back(K + "qisaqdis");
      Longer.push_back(K + "wuqmzhod");
    }
    Keys.swap(Longer);
  }
  std::set<Integer> Hashes;
  for (const std::string& K : Keys) Hashes.insert(HashUTF8Bytes(K));
  EXPECT_GT(Hashes.size(), Keys.size() - 16);

  struct TKeyRec {
    std::string Key;
  };
  std::vector<TKeyRec> Recs;
  for (const std::string& K : Keys) Recs.push_back({K});
  THtUTF8Dictionary Table(0, FieldOffset<&TKeyRec::Key>);
  for (TKeyRec& R : Recs) Table.AddItem(&R);
  EXPECT_EQ(Table.Count(), static_cast<Integer>(Keys.size()));
  void* Found = nullptr;
  ASSERT_TRUE(Table.TryGetValue(Keys[1234], Found));
  EXPECT_EQ(Found, &Recs[1234]);
}

TEST(Dictionary, CapacityRule) {
  EXPECT_EQ(CapacityFor(0, 0), 4);
  EXPECT_EQ(CapacityFor(3, 0), 8);
  EXPECT_EQ(CapacityFor(100, 0), 256);
  EXPECT_EQ(CapacityFor(0, 200000), 262144);
  EXPECT_EQ(CapacityFor(200000, 0), 524288);  // the seven-eighths rule follows the count, not the request
  EXPECT_EQ(CapacityFor(1 << 30, 0), 1 << 30);
  EXPECT_THROW(CapacityFor((1 << 30) + 1, 0), EOutOfMemory);
}

TEST(Dictionary, GrowsAtThreshold) {
  THtIdObjectDictionary D(0);
  EXPECT_EQ(D.Capacity(), 4);
  EXPECT_EQ(D.Threshold(), 3);
  for (Integer Id = 1; Id <= 3; ++Id) D.Add(Id, nullptr);
  EXPECT_EQ(D.Capacity(), 4);
  D.Add(4, nullptr);
  EXPECT_EQ(D.Capacity(), 8);
  EXPECT_EQ(D.Threshold(), 6);
  for (Integer Id = 1; Id <= 4; ++Id) EXPECT_GE(D.IndexOfID(Id), 0) << Id;
}

TEST(Dictionary, GrowingKeepsAWrappedClusterInOrder) {
  // In four slots 2 sits at slot 3, 10 wraps to slot 0 and 3 (home 0) follows at slot 1. Re-inserting from slot 0
  // instead of from the start of the cluster would put 2 behind 3 in the grown table and lose it.
  THtIdObjectDictionary D(0);
  for (Integer Id : {2, 10, 3}) D.Add(Id, nullptr);
  EXPECT_EQ(D.Items(0).Key, 10);
  D.Add(100, nullptr);
  ASSERT_EQ(D.Capacity(), 8);
  for (Integer Id : {2, 10, 3, 100}) EXPECT_GE(D.IndexOfID(Id), 0) << Id;
  EXPECT_TRUE(ClustersOrdered(D));
}

TEST(Dictionary, IdsEqualToSlotNumbersAreOrdinaryKeys) {
  TNamed A(u"a"), B(u"b");
  THtIdObjectDictionary D(0);
  EXPECT_EQ(D.Add(3, &A), 0);  // home of 3 in four slots is slot 0
  EXPECT_EQ(D.Add(0, &B), 1);
  EXPECT_TRUE(D.SlotUsed(0));
  EXPECT_TRUE(D.SlotUsed(1));
  EXPECT_EQ(D.ObjectOf(3), &A);
  EXPECT_EQ(D.ObjectOf(0), &B);
  EXPECT_EQ(D.ObjectOf(1), nullptr);
  EXPECT_EQ(D.IndexOfID(2), ~3);
  EXPECT_EQ(D.LastKey(), 2);
  // A second Add of a present ID keeps the first object.
  EXPECT_EQ(D.Add(3, &B), ~0);
  EXPECT_EQ(D.ObjectOf(3), &A);
  // Negative and extreme IDs.
  D.Add(-1, &A);
  D.Add(INT32_MAX, &B);
  D.Add(INT32_MIN, &A);
  EXPECT_EQ(D.ObjectOf(-1), &A);
  EXPECT_EQ(D.ObjectOf(INT32_MAX), &B);
  EXPECT_EQ(D.ObjectOf(INT32_MIN), &A);
  EXPECT_TRUE(ClustersOrdered(D));
}

// A four-slot table holds three entries before it grows, leaving a single empty slot. A search whose probe path
// wraps round to that slot must not take the slot's own number, stored there as the empty mark, for its key.
TEST(Dictionary, FullSmallTableDoesNotMistakeTheEmptyMarkForAKey) {
  TNamed A(u"a"), B(u"b"), C(u"c");
  THtIdObjectDictionary D(0);
  for (auto [Id, Obj] : {std::pair<Integer, TNamed*>{4, &A}, {8, &B}, {12, &C}}) D.Add(Id, Obj);
  ASSERT_EQ(D.Capacity(), 4);  // all three live in slots 1 to 3; slot 0 is empty
  EXPECT_LT(D.IndexOfID(0), 0);
  EXPECT_EQ(D.ObjectOf(0), nullptr);
  EXPECT_EQ(D.Extract(0), nullptr);
  EXPECT_EQ(D.Count(), 3);
  for (Integer Id : {4, 8, 12}) EXPECT_GE(D.IndexOfID(Id), 0) << Id;

  THtIdPointerDictionary P(0);
  int Values[3];
  for (int I = 0; I < 3; ++I) P.SetValue(4 * (I + 1), &Values[I]);
  ASSERT_EQ(P.Capacity(), 4);
  EXPECT_LT(P.IndexOfID(0), 0);
  EXPECT_EQ(P.Extract(0), nullptr);
  EXPECT_EQ(P.Count(), 3);

  // A string table whose hashes collide the same way: every key hashes to 7 (home slot 0), so slots 0 to 2 are
  // taken and slot 3 is empty; a key hashing to 3 must be reported absent at that slot.
  THtObjectDictionary S(0, false, FieldOffset<&TNamed::Name>, &ConstantHash);
  S.AddItem(&A);
  S.AddItem(&B);
  S.AddItem(&C);
  ASSERT_EQ(S.Capacity(), 4);
  EXPECT_EQ(S.IndexOfKey(3, u"z"), ~3);
  EXPECT_TRUE(ClustersOrdered(S));
}

TEST(Dictionary, OwnershipOnReplaceRemoveClearAndDestroy) {
  int Freed = 0;
  {
    THtObjectDictionary D(0, true, FieldOffset<&TNamed::Name>);
    auto* First = new TNamed(u"k", &Freed);
    D.AddItem(First);
    D.Add(u"k", First);  // the same object again: nothing freed
    EXPECT_EQ(Freed, 0);
    auto* Second = new TNamed(u"k", &Freed);
    const Integer Slot = D.AddItem(Second) ? D.IndexOfKey(D.HashOf(u"k"), u"k") : -1;
    EXPECT_EQ(Freed, 1);
    EXPECT_EQ(D.Items(Slot).Obj, Second);
    EXPECT_EQ(D.Count(), 1);

    auto* Kept = new TNamed(u"x", &Freed);
    D.AddItem(Kept);
    EXPECT_EQ(D.Extract(u"x"), Kept);  // extract never frees
    EXPECT_EQ(Freed, 1);
    delete Kept;
    EXPECT_EQ(Freed, 2);

    D.AddItem(new TNamed(u"y", &Freed));
    D.Remove(u"y");
    EXPECT_EQ(Freed, 3);
    D.Remove(u"absent");
    EXPECT_EQ(Freed, 3);

    for (int I = 0; I < 10; ++I) D.AddItem(new TNamed(u"n" + IntToStr(I), &Freed));
    const Integer Cap = D.Capacity();
    D.Clear(10);  // sized as now: the array stays
    EXPECT_EQ(Freed, 14);
    EXPECT_EQ(D.Count(), 0);
    EXPECT_EQ(D.Capacity(), Cap);
    D.Clear(0);
    EXPECT_EQ(D.Capacity(), 4);
    D.AddItem(new TNamed(u"last", &Freed));
  }
  EXPECT_EQ(Freed, 15);  // the destructor frees what is left
}

TEST(Dictionary, CollidingKeysRemovalAndEnumeration) {
  std::vector<std::unique_ptr<TNamed>> Items;
  THtObjectDictionary D(0, false, FieldOffset<&TNamed::GetName>, &ConstantHash);
  for (int I = 0; I < 40; ++I) {
    Items.push_back(std::make_unique<TNamed>(u"key" + IntToStr(I)));
    D.AddItem(Items.back().get());
  }
  EXPECT_EQ(D.Count(), 40);
  for (int I = 0; I < 40; I += 3) EXPECT_EQ(D.Extract(Items[static_cast<size_t>(I)]->Name), Items[static_cast<size_t>(I)].get());
  EXPECT_TRUE(ClustersOrdered(D));
  for (int I = 0; I < 40; ++I) {
    TObject* Found = nullptr;
    EXPECT_EQ(D.TryGetValue(Items[static_cast<size_t>(I)]->Name, Found), I % 3 != 0) << I;
    EXPECT_EQ(Found, I % 3 ? Items[static_cast<size_t>(I)].get() : nullptr);
  }
  std::vector<int> Seen(40, 0);
  Integer Pos = 0;
  while (TObject* O = D.GetNext(Pos)) {
    for (int I = 0; I < 40; ++I)
      if (Items[static_cast<size_t>(I)].get() == O) ++Seen[static_cast<size_t>(I)];
  }
  EXPECT_EQ(Pos, D.Capacity());
  for (int I = 0; I < 40; ++I) EXPECT_EQ(Seen[static_cast<size_t>(I)], I % 3 ? 1 : 0) << I;
  // A character range is looked up in place; a different length is a different key.
  const String Text = u"[key7]";
  EXPECT_EQ(D.Items(D.IndexOfBuffer(7, Text.data() + 1, 4)).Obj, Items[7].get());
  EXPECT_LT(D.IndexOfBuffer(7, Text.data() + 1, 3), 0);
}

TEST(Dictionary, PointerTables) {
  struct TRec {
    String Name;
    int Value;
  };
  TRec Recs[] = {{u"red", 1}, {u"green", 2}, {u"blue", 3}};
  THtPointerDictionary D(3, FieldOffset<&TRec::Name>, RSHash);
  for (TRec& R : Recs) D.AddItem(&R);
  void* P = nullptr;
  ASSERT_TRUE(D.TryGetValue(u"green", P));
  EXPECT_EQ(static_cast<TRec*>(P)->Value, 2);
  const String Buf = u"xblue";
  ASSERT_TRUE(D.TryGetBuffer(Buf.data() + 1, 4, P));
  EXPECT_EQ(static_cast<TRec*>(P)->Value, 3);
  EXPECT_FALSE(D.TryGetValue(u"Red", P));
  EXPECT_EQ(P, nullptr);
  EXPECT_EQ(D.IndexOfKey(RSHash(u"red"), u"red"), D.IndexOfKey(RSHash(u"red"), Recs[0].Name));

  TByteRec Bytes[] = {{"alpha", 1}, {"beta", 2}, {"", 3}};
  THtUTF8Dictionary U8(0, FieldOffset<&TByteRec::Key>);
  for (TByteRec& R : Bytes) U8.AddItem(&R);
  TByteRec Other{"beta", 9};
  U8.AddItem(&Other);  // replaces the record under an equal key
  EXPECT_EQ(U8.Count(), 3);
  ASSERT_TRUE(U8.TryGetValue("beta", P));
  EXPECT_EQ(static_cast<TByteRec*>(P)->Value, 9);
  ASSERT_TRUE(U8.TryGetValue("", P));
  EXPECT_EQ(static_cast<TByteRec*>(P)->Value, 3);
  EXPECT_LT(U8.IndexOfKey("alph"), 0);

  THtIdPointerDictionary Ids(0);
  // Two statements: the order in which a call's arguments are evaluated is the compiler's choice.
  const auto first = Ids.SetValue(5, &Recs[0]);
  EXPECT_EQ(Ids.SetValue(5, &Recs[1]), first);  // replaces in place
  EXPECT_EQ(Ids.ValueOf(5), &Recs[1]);
  EXPECT_EQ(Ids.Extract(5), &Recs[1]);
  EXPECT_EQ(Ids.Count(), 0);
}

TEST(Dictionary, NameObjectPairs) {
  int Freed = 0;
  TNamed A(u"a"), B(u"b");
  THtStringList L(31);
  L.AddObject(u"one", &A);
  L.AddObject(u"two", nullptr);
  L.AddObject(u"one", &B);  // the old pair goes, its object stays
  EXPECT_EQ(L.Count(), 2);
  EXPECT_TRUE(L.Contains(u"two"));
  EXPECT_FALSE(L.Contains(u"ONE"));
  EXPECT_EQ(L.ObjectOf(u"one"), &B);
  EXPECT_EQ(L.ObjectOf(u"two"), nullptr);
  EXPECT_EQ(Freed, 0);
  // An empty key is a key like any other (its characters are never compared through a null pointer).
  L.AddObject(u"", &A);
  EXPECT_EQ(L.ObjectOf(StringView()), &A);
  EXPECT_EQ(L.IndexOfBuffer(L.HashOf(nullptr, 0), nullptr, 0) >= 0, true);
}

// A million random operations against std::unordered_map, on an id table, a string table and a pointer table.
TEST(Dictionary, DifferentialAgainstUnorderedMap) {
  std::mt19937 Rng(20261213);
  constexpr int PoolSize = 3000;
  std::vector<std::unique_ptr<TNamed>> Pool;
  for (int I = 0; I < PoolSize; ++I) Pool.push_back(std::make_unique<TNamed>(u"n" + IntToStr(I * 7919)));

  THtIdObjectDictionary Ids(0);
  std::unordered_map<Integer, TObject*> IdModel;
  THtObjectDictionary Names(0, false, FieldOffset<&TNamed::Name>);
  std::unordered_map<String, TObject*> NameModel;
  THtIdPointerDictionary Ptrs(16);
  std::unordered_map<Integer, void*> PtrModel;

  // IDs come from a narrow window (many hits) or anywhere (misses, extreme values, negative keys).
  auto RandomId = [&]() -> Integer {
    const uint32_t R = Rng();
    return (R & 3) ? static_cast<Integer>(R % 4096) - 2048 : static_cast<Integer>(Rng());
  };
  for (int Step = 0; Step < 1000000; ++Step) {
    const uint32_t Op = Rng() % 100;
    TNamed* Item = Pool[Rng() % PoolSize].get();
    switch (Step % 3) {
      case 0: {
        const Integer Id = RandomId();
        if (Op < 45) {
          const bool Inserted = IdModel.emplace(Id, Item).second;
          ASSERT_EQ(Ids.Add(Id, Item) >= 0, Inserted) << Step;
        } else if (Op < 75) {
          auto It = IdModel.find(Id);
          ASSERT_EQ(Ids.Extract(Id), It == IdModel.end() ? nullptr : It->second) << Step;
          if (It != IdModel.end()) IdModel.erase(It);
        } else if (Op < 99) {
          auto It = IdModel.find(Id);
          ASSERT_EQ(Ids.ObjectOf(Id), It == IdModel.end() ? nullptr : It->second) << Step;
        } else if (Rng() % 50 == 0) {
          const Integer Cap = static_cast<Integer>(Rng() % 3000);
          Ids.Clear(Cap);
          IdModel.clear();
        }
        ASSERT_EQ(Ids.Count(), static_cast<Integer>(IdModel.size()));
        break;
      }
      case 1: {
        if (Op < 45) {
          NameModel[Item->Name] = Item;
          Names.AddItem(Item);
        } else if (Op < 75) {
          auto It = NameModel.find(Item->Name);
          ASSERT_EQ(Names.Extract(Item->Name), It == NameModel.end() ? nullptr : It->second) << Step;
          if (It != NameModel.end()) NameModel.erase(It);
        } else {
          // Lookups by an equal string that is a different instance, and misses.
          const String Key = (Op & 1) ? Item->Name : Item->Name + u"?";
          auto It = NameModel.find(Key);
          TObject* Found = nullptr;
          ASSERT_EQ(Names.TryGetValue(Key, Found), It != NameModel.end()) << Step;
          ASSERT_EQ(Found, It == NameModel.end() ? nullptr : It->second) << Step;
        }
        ASSERT_EQ(Names.Count(), static_cast<Integer>(NameModel.size()));
        break;
      }
      default: {
        const Integer Id = RandomId();
        if (Op < 50) {
          PtrModel[Id] = Item;
          Ptrs.SetValue(Id, Item);
        } else if (Op < 75) {
          auto It = PtrModel.find(Id);
          ASSERT_EQ(Ptrs.Extract(Id), It == PtrModel.end() ? nullptr : It->second) << Step;
          if (It != PtrModel.end()) PtrModel.erase(It);
        } else {
          auto It = PtrModel.find(Id);
          ASSERT_EQ(Ptrs.ValueOf(Id), It == PtrModel.end() ? nullptr : It->second) << Step;
        }
        break;
      }
    }
    if (Step % 50000 == 0) {
      ASSERT_TRUE(ClustersOrdered(Ids)) << Step;
      ASSERT_TRUE(ClustersOrdered(Names)) << Step;
      ASSERT_TRUE(ClustersOrdered(Ptrs)) << Step;
    }
  }
  // Enumeration visits exactly the stored entries.
  size_t Visited = 0;
  Integer Pos = 0;
  while (Pos <= Names.Mask()) {
    TObject* O = Names.GetNext(Pos);
    if (!O) break;
    ++Visited;
    ASSERT_EQ(NameModel.at(static_cast<TNamed*>(O)->Name), O);
  }
  EXPECT_EQ(Visited, NameModel.size());
  EXPECT_EQ(Ptrs.Count(), static_cast<Integer>(PtrModel.size()));
  EXPECT_TRUE(ClustersOrdered(Ptrs));
}

}  // namespace
}  // namespace ht
