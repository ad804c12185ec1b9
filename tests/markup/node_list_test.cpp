#include <gtest/gtest.h>

#include "markup/node.h"
#include "markup/node_list.h"
#include "base/small_blocks.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sanitizers.h"

#ifdef HT_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace ht {
namespace {

// Counts live instances so the tests can see exactly when a list is freed.
int gLiveLists = 0;
class TCountedList : public THtNodeList {
 public:
  TCountedList(bool owns, bool counted) : THtNodeList(owns, counted) { ++gLiveLists; }
  ~TCountedList() override { --gLiveLists; }
};

THtmlNode* Child(THtNode* parent, const char16_t* tag) {
  THtNode* child = parent->AddChild(THtmlNode::ClassRef());
  child->SetTag(tag);
  return static_cast<THtmlNode*>(child);
}

TEST(NodeList, CountedListIsFreedWithItsLastReference) {
  THtmlNode root;
  THtNode* a = Child(&root, u"a");
  gLiveLists = 0;
  auto* list = new TCountedList(false, true);
  list->Add(a);
  EXPECT_EQ(list->RefCount(), 0);
  IHtNodeListPtr first = list->AsInterface();
  IHtNodeListPtr second = list->AsInterface();
  EXPECT_EQ(list->RefCount(), 2);
  // The checked free path refuses while references live, and leaves the list intact.
  EXPECT_THROW(THtNodeList::Free(list), EInvalidPointer);
  try {
    THtNodeList::Free(list);
  } catch (const EInvalidPointer& e) {
    EXPECT_EQ(e.Message(), u"THtNodeList");
  }
  EXPECT_EQ(gLiveLists, 1);
  first.reset();
  EXPECT_EQ(gLiveLists, 1);
  EXPECT_EQ(second->GetCount(), 1);
  // Chained calls hand the same list out again.
  IHtNodeListPtr chained = second->AddClass(u"x");
  EXPECT_EQ(chained.get(), second.get());
  second.reset();
  EXPECT_EQ(gLiveLists, 1);
  chained.reset();
  EXPECT_EQ(gLiveLists, 0);  // freed with the last reference, its nodes untouched
  EXPECT_EQ(root.Count(), 1);
  EXPECT_EQ(a->Tag(), u"a");
}

TEST(NodeList, UncountedListSurvivesReferences) {
  gLiveLists = 0;
  auto* list = new TCountedList(false, false);
  {
    IHtNodeListPtr ref = list->AsInterface();
    IHtNodeListPtr again = ref->ToggleClass(u"x");
    EXPECT_EQ(list->RefCount(), 0);
  }
  EXPECT_EQ(gLiveLists, 1);
  THtNodeList::Free(list);
  EXPECT_EQ(gLiveLists, 0);
  THtNodeList::Free(nullptr);
  // A counted list that was never handed out is freed by its owner.
  THtNodeList::Free(new THtNodeList(false, true));
  IHtNodeListPtr made = THtNodeList::NewRefCounted();
  EXPECT_EQ(made->GetCount(), 0);
}

TEST(NodeList, ViewsLeaveLinksAndNodesAlone) {
  THtmlNode root;
  THtNode* a = Child(&root, u"a");
  THtNode* b = Child(&root, u"b");
  {
    THtNodeList view(false, false);
    view.Add(b);
    view.Add(a);
    view.Exchange(0, 1);
    view.RemoveItem(a);
    view.Delete(0);
  }
  EXPECT_EQ(a->NextSibling(), b);
  EXPECT_EQ(b->NextSibling(), nullptr);
  EXPECT_EQ(root.Count(), 2);
}

TEST(NodeList, SetOperations) {
  THtmlNode root;
  THtmlNode* a = Child(&root, u"a");
  THtmlNode* b = Child(&root, u"b");
  THtmlNode* c = Child(&root, u"c");
  IHtNodeListPtr set = THtNodeList::NewRefCounted();
  for (THtNode* n : {static_cast<THtNode*>(a), static_cast<THtNode*>(b), static_cast<THtNode*>(c)}) set->AddNode(n);
  EXPECT_EQ(set->GetAttr(u"v"), u"");
  b->SetAttr(u"v", u"1");
  c->SetAttr(u"v", u"2");
  EXPECT_EQ(set->GetAttr(u"v"), u"1,2");  // an empty value at the start is dropped
  a->SetAttr(u"v", u"0");
  b->SetAttr(u"v", u"");
  EXPECT_EQ(set->GetAttr(u"v"), u"0,,2");  // later ones are kept
  set->SetAttr(u"w", u"x");
  EXPECT_EQ(c->GetAttribute(u"w"), u"x");
  EXPECT_EQ(set->GetCSS(u"color"), u"");
  set->SetText(u"hi");
  EXPECT_EQ(set->GetCount(), 3);
  EXPECT_EQ(set->GetNode(0)->Content(), u"hi");
  EXPECT_EQ(set->GetNode(0)->Parent(), a);
  EXPECT_EQ(a->Count(), 1);
  set->Remove();  // deletes the text children from their parents
  EXPECT_EQ(set->GetCount(), 0);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(root.Count(), 3);
}

TEST(NodeList, RemoveOnAChildListFreesTheChildren) {
  THtmlNode root;
  Child(&root, u"a");
  Child(&root, u"b");
  root.Nodes()->Remove();
  EXPECT_EQ(root.Count(), 0);
}

// A list's item array moves between the list's own slot, arrays of the small-block pool and, past 64 items, the
// heap, growing and shrinking; every array goes back where it came from (a sanitizer build checks the pairing, a
// plain build the pool's count), owning, viewing and counted lists alike.
TEST(NodeList, ItemArraysGoBackWhereTheyCameFromAtEverySize) {
  const int64_t before = SmallBlocks::BlocksInUse();
  for (const int n : {1, 2, 4, 5, 8, 9, 64, 65, 200}) {
    {
      THtmlNode root;
      for (int i = 0; i < n; ++i) Child(&root, u"p");
      THtNodeList view(false);
      IHtNodeListPtr counted = THtNodeList::NewRefCounted();
      for (int i = 0; i < n; ++i) {
        view.Add(root.GetNode(i));
        counted->AddNode(root.GetNode(i));
      }
      // Down to a few items, the array shrunk to fit, then back up.
      while (root.Count() > 2) root.DeleteChild(root.GetNode(root.Count() - 1));
      root.Nodes()->SetCapacity(root.Count());
      view.SetCount(1);
      view.SetCapacity(1);
      const int kept = root.Count();
      for (int i = 0; i < n; ++i) Child(&root, u"q");
      ASSERT_EQ(root.Count(), kept + n);
      int linked = 0;
      for (THtNode* c = root.GetNode(0); c; c = c->NextSibling()) ++linked;
      EXPECT_EQ(linked, kept + n);
      view.Clear();
    }
    EXPECT_EQ(SmallBlocks::BlocksInUse(), before) << n;
  }
}

// Arrays of 8,191 items and more have pages of their own. Lists cross that size both ways (an exact capacity on
// either side, growth by adding, shrinking to fit, all children moved out and back) and are freed; every array must
// go back the way it came (a heap block given to the page mapper, or pages given to the heap, crash or are
// reported), and the children stay whole and linked.
TEST(NodeList, ArraysCrossIntoPagesOfTheirOwnAndBack) {
  const int64_t before = SmallBlocks::BlocksInUse();
  for (const Integer n : {8190, 8191, 8192, 20000}) {
    THtmlNode root;
    THtNodeList* kids = root.Nodes();
    kids->SetCapacity(8190);
    kids->SetCapacity(8191);
    kids->SetCapacity(8190);
    for (Integer i = 0; i < n; ++i) Child(&root, i % 2 ? u"p" : u"q");
    ASSERT_EQ(kids->PositionOf(kids->GetNode(n - 1)), n - 1);
    THtNodeList view(false);
    for (Integer i = 0; i < n; ++i) view.Add(kids->GetNode(i));
    view.SetCount(100);
    view.SetCapacity(100);
    EXPECT_EQ(view.GetNode(99), kids->GetNode(99));
    // Out to a short list, the empty array shrunk, and back.
    THtmlNode other;
    Child(&other, u"x");
    root.MoveChildrento(&other, -1);
    ASSERT_EQ(other.Count(), n + 1) << n;
    kids->SetCapacity(0);
    other.MoveChildrento(&root, -1);
    ASSERT_EQ(root.Count(), n + 1) << n;
    for (Integer i = 0; i < n; ++i) Child(&root, u"r");
    int linked = 0;
    for (THtNode* c = root.GetNode(0); c; c = c->NextSibling()) ++linked;
    EXPECT_EQ(linked, 2 * n + 1) << n;
    EXPECT_EQ(root.GetNode(2 * n)->ChildIndex(), 2 * n) << n;
    EXPECT_EQ(root.GetNode(2 * n)->Parent(), &root) << n;
  }
  EXPECT_EQ(SmallBlocks::BlocksInUse(), before);
}

#ifdef HT_ADDRESS_SANITIZER
// The children of a list whose array is pages of its own are reached through those pages: the leak checker must
// not take them for lost while the tree lives.
TEST(NodeList, ChildrenOfAPagedArrayAreNoLeak) {
  auto root = std::make_unique<THtmlNode>();
  for (int i = 0; i < 9000; ++i) Child(root.get(), u"p")->SetAttr(u"k", u"v");
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  EXPECT_EQ(root->Count(), 9000);
}
#endif

// A long child list asked for positions keeps an index whose pointer sits in the list's one-item slot; shrinking the
// list's room to what the slot holds brings the items back there, and must not write them over that pointer.
TEST(NodeList, ShrinkingALongChildListIntoItsSlotKeepsItWhole) {
  for (const int kept : {0, 1}) {
    THtmlNode root;
    THtNodeList* kids = root.Nodes();
    for (int i = 0; i < 20; ++i) Child(&root, u"p");
    ASSERT_EQ(kids->PositionOf(kids->GetNode(19)), 19);
    while (kids->Count() > kept) root.DeleteChild(kids->GetNode(kids->Count() - 1));
    kids->SetCapacity(kept);
    for (int i = 0; i < 20; ++i) Child(&root, u"q");
    ASSERT_EQ(kids->Count(), kept + 20) << kept;
    EXPECT_EQ(kids->PositionOf(kids->GetNode(kept + 19)), kept + 19) << kept;
    EXPECT_EQ(kids->GetNode(kept + 19)->ChildIndex(), kept + 19) << kept;
    EXPECT_EQ(kids->GetNode(kept + 19)->TagIndex(), 19) << kept;
    int linked = 0;
    for (THtNode* c = kids->GetNode(0); c; c = c->NextSibling()) ++linked;
    EXPECT_EQ(linked, kept + 20) << kept;
  }
}

// The capacity of each kind of list through the slot, pool arrays and heap arrays, with the position index made on
// a long list, the list shrunk back to one item (an owning list's items return to the slot, where the index's
// pointer was), grown and indexed again, and cleared. The counted view keeps its items out of the slot and its
// count whatever happens; the others never read as counted (a slot mistaken for the side block would).
TEST(NodeList, CapacityThroughSlotArraysAndPositionIndex) {
  struct TGrowth {
    Integer Count;
    Integer Capacity;
  };
  const TGrowth Growth[] = {{0, 0}, {1, 1}, {2, 4}, {5, 8}, {9, 12}, {13, 28}, {29, 44}, {80, 95}};
  enum TKind { Owning, View, Counted };
  for (const TKind kind : {Owning, View, Counted}) {
    THtmlNode root;
    THtNodeList view(false);
    IHtNodeListPtr counted = THtNodeList::NewRefCounted();
    THtNodeList* list = kind == Owning ? root.Nodes() : kind == View ? &view : static_cast<THtNodeList*>(counted.get());
    const auto growTo = [&](Integer n) {
      while (list->Count() < n) {
        THtmlNode* child = Child(&root, u"p");
        if (kind != Owning) list->Add(child);
      }
    };
    const auto shrinkTo = [&](Integer n) {
      while (list->Count() > n) {
        if (kind == Owning)
          root.DeleteChild(list->GetNode(list->Count() - 1));
        else
          list->Delete(list->Count() - 1);
      }
    };
    const auto check = [&](const char* step) {
      EXPECT_EQ(list->IsRefCounted(), kind == Counted) << kind << " " << step;
      EXPECT_EQ(list->RefCount(), kind == Counted ? 1 : 0) << kind << " " << step;
      const Integer last = list->Count() - 1;
      if (last >= 0) EXPECT_EQ(list->PositionOf(list->GetNode(last)), last) << kind << " " << step;
      if (kind != Owning) return;
      int linked = 0;
      for (THtNode* c = list->Count() ? list->GetNode(0) : nullptr; c; c = c->NextSibling()) ++linked;
      EXPECT_EQ(linked, list->Count()) << step;
    };
    for (int pass = 0; pass < 2; ++pass) {
      for (const TGrowth& g : Growth) {
        if (g.Count < list->Count()) continue;
        growTo(g.Count);
        EXPECT_EQ(list->Capacity(), g.Capacity) << kind << " at " << g.Count;
        check("growing");
      }
      shrinkTo(1);
      EXPECT_EQ(list->Capacity(), 95) << kind;
      list->SetCapacity(1);
      EXPECT_EQ(list->Capacity(), 1) << kind;
      check("back to one");
      growTo(2);
      EXPECT_EQ(list->Capacity(), 4) << kind;
      check("second item");
      shrinkTo(0);
      list->Clear();
      EXPECT_EQ(list->Capacity(), 0) << kind;
      check("cleared");
    }
  }
}

}  // namespace
}  // namespace ht
