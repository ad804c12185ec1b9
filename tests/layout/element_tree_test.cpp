// The element tree: document-order indexes under insertion, moves between parents and documents, failures that
// leave the tree as it was, navigation and caret stops.
#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "elements/tables/table_elements.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"

namespace ht {
namespace {

using testing::ById;
using testing::IndexesAscend;
using testing::NewDocument;
using testing::NewElement;

// ---- Index arithmetic ----------------------------------------------------------------------------------------------

// The tree of every case below, numbered 0 .. 7 in document order:
//   #document 0, div#a 1, p#b 2, span#c 3, p#d 4, div#e 5, i#f 6, div#g 7
const char16_t* kIndexTree = u"<div id=a><p id=b><span id=c></span></p><p id=d></p></div><div id=e><i id=f></i></div>"
                             u"<div id=g></div>";

struct TIndexCase {
  const char* Name;
  const char16_t* Op;   // insert-after, insert-before, add, append-child, insert-after-first
  const char16_t* Ref;  // id of the reference (the parent for add and append-child)
  Int64 Expected;       // the new element's Index, in ten-thousandths
};

const TIndexCase kIndexCases[] = {
    // At the front of a parent with children: between the parent and its old first child.
    {"append-child into a parent with children", u"append-child", u"a", 15000},
    {"insert-after nil into a parent with children", u"insert-after-first", u"a", 15000},
    // After a sibling with descendants: above every descendant of it.
    {"insert-after a sibling with descendants", u"insert-after", u"b", 35000},
    // Add to a parent with children: above every existing descendant, below the next node.
    {"add to a parent with children", u"add", u"a", 45000},
    // Add to a parent without children: between the parent and the node after it.
    {"add to a childless parent", u"add", u"d", 45000},
    {"add to a childless element deep down", u"add", u"c", 35000},
    // The last node of the document: one whole unit above its predecessor.
    {"add as the last node of the document", u"add", u"g", 80000},
    {"insert-after the last child of the document", u"insert-after", u"g", 80000},
    // Before an element: between its preceding node in document order and itself.
    {"insert-before a first child", u"insert-before", u"b", 15000},
    {"insert-before after a subtree", u"insert-before", u"e", 45000},
    {"insert-before the first child of the document", u"insert-before", u"a", 5000},
};

class IndexTable : public ::testing::TestWithParam<TIndexCase> {};

TEST_P(IndexTable, NewElementTakesTheMidpointOfItsNeighbours) {
  const TIndexCase& c = GetParam();
  auto doc = NewDocument(kIndexTree);
  ASSERT_TRUE(IndexesAscend(doc.get()));
  ASSERT_EQ(ById(doc.get(), u"g")->Index, 70000);
  TElement* ref = ById(doc.get(), c.Ref);
  ASSERT_NE(ref, nullptr);
  auto owned = NewElement(doc.get(), u"span", u"n");
  TElement* e = owned.get();
  const String op = c.Op;
  if (op == u"append-child")
    ref->AppendChild(owned.release());
  else if (op == u"insert-after-first")
    ref->InsertAfter(nullptr, owned.release());
  else if (op == u"insert-after")
    ref->Parent()->InsertAfter(ref, owned.release());
  else if (op == u"insert-before")
    ref->Parent()->InsertBefore(ref, owned.release());
  else
    ref->Add(owned.release());
  EXPECT_EQ(e->Index, c.Expected);
  EXPECT_TRUE(IndexesAscend(doc.get()));
  // An insertion renumbers nothing else.
  EXPECT_EQ(ById(doc.get(), u"g")->Index, 70000);
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexTable, ::testing::ValuesIn(kIndexCases),
                         [](const ::testing::TestParamInfo<TIndexCase>& info) {
                           std::string n;
                           for (const char* p = info.param.Name; *p; ++p)
                             n += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return n;
                         });

TEST(ElementIndex, RepeatedInsertionAtOnePlaceHalvesTheGapThenRenumbers) {
  // b (2.0) and d (3.0) are siblings; every new element goes right after b, between b and the one before.
  auto doc = NewDocument(u"<div id=a><p id=b></p><p id=d></p></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  const Int64 expected[] = {25000, 22500, 21250, 20625, 20312, 20156, 20078, 20039, 20020, 20010, 20005, 20002, 20001};
  for (Int64 want : expected) {
    TElement* e = a->InsertAfter(b, NewElement(doc.get(), u"i").release());
    EXPECT_EQ(e->Index, want);
  }
  EXPECT_EQ(b->Index, 20000);
  // The fourteenth would equal b's: the document numbers itself again instead.
  TElement* fourteenth = a->InsertAfter(b, NewElement(doc.get(), u"i").release());
  EXPECT_TRUE(IndexesAscend(doc.get()));
  EXPECT_EQ(b->Index, 20000);
  EXPECT_EQ(fourteenth->Index, 30000);
  EXPECT_EQ(ById(doc.get(), u"d")->Index, 170000);
}

TEST(ElementIndex, AMovedSubtreeKeepsItsDescendantsInDocumentOrder) {
  const char16_t* html = u"<div id=a><p id=b></p><p id=c></p></div><div id=s><i><b></b></i><u></u></div>";
  auto doc = NewDocument(html);
  TElement* a = ById(doc.get(), u"a");
  TElement* s = ById(doc.get(), u"s");
  a->InsertBefore(ById(doc.get(), u"c"), s);
  EXPECT_EQ(s->Index, 25000);
  EXPECT_TRUE(IndexesAscend(doc.get()));
  EXPECT_LT(s->LastDescendant()->Index, ById(doc.get(), u"c")->Index);
  // Added at the end of the document, the subtree counts on in whole units.
  doc->Add(s);
  EXPECT_TRUE(IndexesAscend(doc.get()));
  EXPECT_EQ(s->LastDescendant()->Index - s->Index, 30000);
}

TEST(ElementIndex, AMovedSubtreeWithoutRoomRenumbersTheDocument) {
  auto doc = NewDocument(u"<div id=a><p id=b></p><p id=c></p></div><div id=s><i><b></b></i><u></u></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* narrow = nullptr;
  for (int i = 0; i < 13; ++i) narrow = a->InsertAfter(b, NewElement(doc.get(), u"i").release());
  ASSERT_EQ(narrow->Index, b->Index + 1);
  // Four elements do not fit into a gap of one ten-thousandth.
  TElement* s = ById(doc.get(), u"s");
  a->InsertBefore(narrow, s);
  EXPECT_TRUE(IndexesAscend(doc.get()));
  EXPECT_EQ(b->Index, 20000);
  EXPECT_EQ(s->Index, 30000);
}

TEST(ElementIndex, RecalcIndexesNumbersInPreorder) {
  auto doc = NewDocument(kIndexTree);
  Int64 n = 0;
  for (TElement* e : testing::InOrder(doc.get())) EXPECT_EQ(e->Index, (n++) * 10000);
  EXPECT_FALSE(doc->FIndexesStale);
}

TEST(ElementIndex, DetachedTreeRenumbersItselfWithoutADocument) {
  auto root = NewElement(nullptr, u"div");
  TElement* a = root->Add(NewElement(nullptr, u"p").release());
  for (int i = 0; i < 20; ++i) root->InsertAfter(a, NewElement(nullptr, u"i").release());
  EXPECT_TRUE(IndexesAscend(root.get()));
}

TEST(ElementIndex, InsertHtmlAtTheFrontKeepsDocumentOrder) {
  auto doc = NewDocument(u"<div id=a><p id=b>x</p></div>");
  TElement* a = ById(doc.get(), u"a");
  THtmlNode* first = a->InsertHTML(u"<span id=s1>one</span><span id=s2>two</span>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, ById(doc.get(), u"s1"));
  EXPECT_EQ(a->GetNode(0), ById(doc.get(), u"s1"));
  EXPECT_EQ(a->GetNode(1), ById(doc.get(), u"s2"));
  EXPECT_EQ(a->GetNode(2), ById(doc.get(), u"b"));
  EXPECT_EQ(a->Count(), 3);
  EXPECT_TRUE(IndexesAscend(doc.get()));
  EXPECT_EQ(a->InsertHTML(u""), nullptr);
  EXPECT_EQ(a->Count(), 3);
}

TEST(ElementIndex, AddHtmlAppendsAndKeepsDocumentOrder) {
  auto doc = NewDocument(u"<div id=a><p id=b>x</p></div><div id=z></div>");
  TElement* a = ById(doc.get(), u"a");
  THtmlNode* first = a->AddHTML(u"<span id=s1>one</span>");
  EXPECT_EQ(first, ById(doc.get(), u"s1"));
  EXPECT_EQ(a->LastChild(), first);
  EXPECT_TRUE(IndexesAscend(doc.get()));
  // At the end of the document the new nodes fit as numbered: nothing else is renumbered.
  TElement* z = ById(doc.get(), u"z");
  const Int64 zIndex = z->Index;
  z->AddHTML(u"<p id=m1>message</p><p id=m2>and <b>more</b></p>");
  EXPECT_EQ(z->Index, zIndex);
  EXPECT_EQ(ById(doc.get(), u"b")->Index, 20000);
  EXPECT_TRUE(IndexesAscend(doc.get()));
  EXPECT_FALSE(doc->FIndexesStale);
}

// ---- Moves and failures ----------------------------------------------------------------------------------------------

TEST(ElementInsertion, InsertBeforeMovesBetweenDocumentsIntoOneList) {
  auto doc1 = NewDocument(u"<div id=a><p id=x></p><p id=y></p></div>");
  auto doc2 = NewDocument(u"<div id=b><p id=z></p></div>");
  TElement* x = ById(doc1.get(), u"x");
  TElement* a = ById(doc1.get(), u"a");
  TElement* b = ById(doc2.get(), u"b");
  TElement* z = ById(doc2.get(), u"z");
  b->InsertBefore(z, x);
  EXPECT_EQ(x->Parent(), b);
  EXPECT_EQ(x->Document, doc2.get());
  EXPECT_EQ(a->Elements()->IndexOf(x), -1);
  EXPECT_EQ(a->Count(), 1);
  EXPECT_EQ(b->Elements()->IndexOf(x), 0);
  EXPECT_EQ(b->Count(), 2);
  EXPECT_EQ(x->NextSibling(), z);
  EXPECT_TRUE(IndexesAscend(doc2.get()));
  EXPECT_TRUE(IndexesAscend(doc1.get()));
}

// A subtree moved into another document belongs to it whole: its descendants follow, and the document it left
// keeps no reference to any node of it (hover, queued events, script handles), whichever document goes first.
TEST(ElementInsertion, ASubtreeMovedBetweenDocumentsBelongsWhollyToTheNewOne) {
  auto doc1 = NewDocument(u"<div id=a><p id=x><b id=y><i id=w>t</i></b></p></div>");
  auto doc2 = NewDocument(u"<div id=b></div>");
  TElement* x = ById(doc1.get(), u"x");
  TElement* y = ById(doc1.get(), u"y");
  TElement* w = ById(doc1.get(), u"w");
  doc1->FHoverElement = w;
  doc1->FMouseDownElement = y;
  y->RunEvent(u"click", TShiftState());
  const uint64_t handle = doc1->ElementHandle(w);
  ById(doc2.get(), u"b")->Add(x);
  for (TElement* e : testing::InOrder(x)) EXPECT_EQ(e->Document, doc2.get());
  EXPECT_NE(doc1->FHoverElement, w);
  EXPECT_NE(doc1->FMouseDownElement, y);
  ASSERT_EQ(doc1->FElementEvents.size(), 1u);
  EXPECT_EQ(doc1->FElementEvents[0].E, nullptr);
  EXPECT_EQ(doc1->ElementFromHandle(handle), nullptr);
  EXPECT_TRUE(IndexesAscend(doc2.get()));
  // The old document goes first; the moved nodes must not call it when they go.
  doc1.reset();
  doc2.reset();
}

TEST(ElementInsertion, GeneratedBoxesMoveWithTheirElementIntoAnotherDocument) {
  // The ::before and ::after boxes and what they hold are no children, yet they belong to the moved subtree.
  auto doc1 = NewDocument(u"<style>span::before{content:'data:image/png,x'} span::after{content:'a'}</style>"
                          u"<div><span id=x>t</span></div>");
  doc1->RecalcStyles();
  TElement* x = ById(doc1.get(), u"x");
  ASSERT_NE(x->Before, nullptr);
  ASSERT_NE(x->After, nullptr);
  auto doc2 = NewDocument(u"<div id=b></div>");
  ById(doc2.get(), u"b")->Add(x);
  for (TStyledHTMLNode* slot : {x->Before, x->After}) {
    TElement* box = AsElement(slot);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Document, doc2.get());
    EXPECT_TRUE(!box->Container || box->Container == x || box->Container->HasAsParent(x));
    ASSERT_EQ(box->Count(), 1);
    EXPECT_EQ(AsElement(box->GetNode(0))->Document, doc2.get());
  }
  // The old document goes first; the new one has no rules for the boxes and frees them.
  doc1.reset();
  doc2->RecalcStyles();
  EXPECT_EQ(x->Before, nullptr);
  EXPECT_EQ(x->After, nullptr);
}

TEST(ElementInsertion, ReferenceNotAChildFailsBeforeAnythingMoves) {
  auto doc = NewDocument(u"<div id=a><p id=b></p></div><div id=c><p id=d></p></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* d = ById(doc.get(), u"d");
  TElement* c = ById(doc.get(), u"c");
  const Int64 indexBefore = d->Index;
  for (int op = 0; op < 2; ++op) {
    try {
      if (op == 0)
        a->InsertAfter(ById(doc.get(), u"c"), d);
      else
        a->InsertBefore(ById(doc.get(), u"c"), d);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Element not found");
    }
    EXPECT_EQ(d->Parent(), c);
    EXPECT_EQ(c->Elements()->IndexOf(d), 0);
    EXPECT_EQ(d->Index, indexBefore);
    EXPECT_EQ(d->Document, doc.get());
  }
  // A new element that could not be placed stays with its caller.
  auto fresh = NewElement(doc.get(), u"span");
  EXPECT_THROW(a->InsertBefore(nullptr, fresh.get()), Exception);
  EXPECT_EQ(fresh->Parent(), nullptr);
}

TEST(ElementInsertion, AddOfAnExistingChildMovesItToTheEnd) {
  auto doc = NewDocument(u"<div id=a><p id=b></p><p id=c></p><p id=d></p></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  a->Add(b);
  ASSERT_EQ(a->Count(), 3);
  EXPECT_EQ(a->GetNode(0), ById(doc.get(), u"c"));
  EXPECT_EQ(a->GetNode(2), b);
  EXPECT_EQ(b->NextSibling(), nullptr);
  EXPECT_TRUE(IndexesAscend(doc.get()));
}

TEST(ElementInsertion, AnElementCannotMoveIntoItsOwnSubtree) {
  auto doc = NewDocument(u"<div id=a><p id=b><span id=c></span></p></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* c = ById(doc.get(), u"c");
  EXPECT_THROW(c->Add(a), Exception);
  EXPECT_THROW(a->AppendChild(a), Exception);
  EXPECT_EQ(a->Parent(), doc.get());
  // Nor does a document become anybody's child.
  auto holder = NewElement(doc.get(), u"div");
  EXPECT_THROW(holder->Add(doc.get()), Exception);
  EXPECT_THROW(holder->AppendChild(doc.get()), Exception);
  EXPECT_EQ(holder->Count(), 0);
  EXPECT_TRUE(IndexesAscend(doc.get()));
}

// Children taken at once from many parents (the target's own ones among them) go before and after the target's
// other children in the order given; a bad list raises the error of its first bad element and moves nothing.
TEST(ElementInsertion, AdoptedChildrenComeFromEveryParentInTheOrderGiven) {
  const char16_t* tree = u"<div id=t><b id=t1></b><b id=t2></b><b id=t3></b></div><p id=p><i id=p1></i><i id=p2>"
                         u"</i></p><p id=q><i id=q1></i></p><p id=r><i id=r1></i></p>";
  const auto ids = [](TElement* E) {
    String s;
    for (Integer i = 0; i < E->Count(); ++i) s += AsElement(E->GetNode(i))->Id() + u" ";
    return Utf16ToUtf8(s);
  };
  {
    auto doc = NewDocument(tree);
    auto e = [&doc](const char16_t* Id) { return ById(doc.get(), Id); };
    e(u"t")->AdoptChildren({e(u"q1"), e(u"t3"), e(u"p2")}, {e(u"r1"), e(u"p1")});
    EXPECT_EQ(ids(e(u"t")), "q1 t3 p2 t1 t2 r1 p1 ");
    for (const char16_t* emptied : {u"p", u"q", u"r"}) EXPECT_EQ(e(emptied)->Count(), 0);
    for (const char16_t* moved : {u"q1", u"t3", u"p2", u"r1", u"p1"}) {
      EXPECT_EQ(e(moved)->Parent(), e(u"t"));
      EXPECT_EQ(e(moved)->Document, doc.get());
    }
    EXPECT_EQ(e(u"t1")->NextSibling(), e(u"t2"));
    EXPECT_EQ(e(u"p1")->NextSibling(), nullptr);
    EXPECT_TRUE(IndexesAscend(doc.get()));
  }
  struct Case {
    const char* Name;
    std::vector<const char16_t*> Front, Back;
    const char* Error;
  };
  const Case cases[] = {
      {"twice in one run", {u"p1", u"q1", u"p1"}, {}, "An element cannot move twice"},
      {"once in each run", {u"p1"}, {u"q1", u"p1"}, "An element cannot move twice"},
      {"into itself", {u"p1", u"t"}, {}, "Cannot move a node into its own subtree"},
      {"a repeat before a move into itself", {u"q1", u"q1", u"t"}, {}, "An element cannot move twice"},
      {"a move into itself before a repeat", {u"q1", u"t", u"q1"}, {}, "Cannot move a node into its own subtree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = NewDocument(tree);
    auto e = [&doc](const char16_t* Id) { return ById(doc.get(), Id); };
    std::vector<TElement*> front, back;
    for (const char16_t* id : c.Front) front.push_back(e(id));
    for (const char16_t* id : c.Back) back.push_back(e(id));
    try {
      e(u"t")->AdoptChildren(front, back);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& x) {
      EXPECT_STREQ(x.what(), c.Error);
    }
    EXPECT_EQ(ids(e(u"t")), "t1 t2 t3 ");
    EXPECT_EQ(ids(e(u"p")), "p1 p2 ");
    EXPECT_EQ(ids(e(u"q")), "q1 ");
    EXPECT_TRUE(IndexesAscend(doc.get()));
  }
}

TEST(ElementInsertion, InsertingAnElementNextToItselfLeavesItInPlace) {
  auto doc = NewDocument(u"<div id=a><p id=b></p><p id=c></p></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  EXPECT_EQ(a->InsertAfter(b, b), b);
  EXPECT_EQ(a->InsertBefore(b, b), b);
  EXPECT_EQ(a->GetNode(0), b);
  EXPECT_EQ(a->Count(), 2);
}

TEST(ElementInsertion, DetachingKeepsTheDocument) {
  auto doc = NewDocument(u"<div id=a><p id=b></p></div>");
  TElement* b = ById(doc.get(), u"b");
  TElement* a = ById(doc.get(), u"a");
  a->Elements()->RemoveItem(b);
  b->SetParentElement(nullptr);
  std::unique_ptr<TElement> owned(b);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(b->Document, doc.get());
}

TEST(ElementInsertion, TextNodesShareTheirNewParentsStyle) {
  auto doc = NewDocument(u"<div id=a></div><div id=b></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  auto text = testing::NewText(doc.get(), u"hi");
  text->SetStyle(nullptr);  // a text node without a style of its own
  TElement* t = a->InsertAfter(nullptr, text.release());
  EXPECT_EQ(t->BaseStyle(), a->BaseStyle());
  EXPECT_FALSE(t->OwnsStyle());
  b->InsertAfter(nullptr, t);
  EXPECT_EQ(t->BaseStyle(), b->BaseStyle());
  // The old parent goes first; the text node no longer refers to its style (ASan would see it).
  doc->DeleteChild(a);
  EXPECT_EQ(t->BaseStyle(), b->BaseStyle());
}

TEST(ElementInsertion, NewChildrenAreNumberedAndBelongToTheDocument) {
  auto doc = NewDocument(u"<div id=a></div>");
  TElement* a = ById(doc.get(), u"a");
  THtNode* created = a->CreateChild(TElement::ClassRef());
  THtNode* added = a->AddChild(TElement::ClassRef());
  EXPECT_EQ(AsElement(created)->Document, doc.get());
  EXPECT_EQ(AsElement(added)->Document, doc.get());
  EXPECT_EQ(AsElement(created)->Index, 20000);
  EXPECT_EQ(AsElement(added)->Index, 30000);
  EXPECT_TRUE(Is<TElementList>(a->Elements()));
}

TEST(ElementInsertion, OuterHtmlKeepsTheElementsOwnListClass) {
  auto doc = NewDocument(u"<div id=a><p>x</p></div>");
  TElement* a = ById(doc.get(), u"a");
  a->SetOuterHTML(u"<div id=a><b>y</b><i>z</i></div>");
  EXPECT_TRUE(Is<TElementList>(a->Elements()));
  EXPECT_EQ(a->Count(), 2);
  EXPECT_TRUE(doc->FIndexesStale);
  doc->RecalcStyles();
  EXPECT_FALSE(doc->FIndexesStale);
  EXPECT_TRUE(IndexesAscend(doc.get()));
}

// ---- Navigation ------------------------------------------------------------------------------------------------------

TEST(ElementNavigation, CommonParentIsNeverTheElementItself) {
  auto doc = NewDocument(u"<div id=a><p id=b><span id=c></span></p><p id=d></p></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* c = ById(doc.get(), u"c");
  TElement* d = ById(doc.get(), u"d");
  EXPECT_EQ(b->CommonParentWith(c), a);  // c is b's child: the answer is b's parent
  EXPECT_EQ(c->CommonParentWith(d), a);
  EXPECT_EQ(b->CommonParentWith(d), a);
  EXPECT_EQ(a->CommonParentWith(c), doc.get());
  EXPECT_EQ(doc->CommonParentWith(c), nullptr);
  EXPECT_EQ(b->CommonParentWith(nullptr), nullptr);
}

TEST(ElementNavigation, NextAndPreviousElementWalkDocumentOrder) {
  auto doc = NewDocument(kIndexTree);
  std::vector<TElement*> order = testing::InOrder(doc.get());
  ASSERT_EQ(order.size(), 8u);
  for (size_t i = 1; i < order.size(); ++i) EXPECT_EQ(order[i]->PreviousElement(), order[i - 1]);
  EXPECT_EQ(order.back()->NextElement(), nullptr);
  EXPECT_EQ(doc->PreviousElement(), nullptr);
}

TEST(ElementNavigation, NonEmptySiblingsSkipBlankText) {
  auto doc = NewDocument(u"<div id=a><b id=x>1</b>   <i id=y>2</i></div>");
  TElement* x = ById(doc.get(), u"x");
  TElement* y = ById(doc.get(), u"y");
  EXPECT_EQ(x->NextNonEmptySibling(), y);
  EXPECT_EQ(y->PreviousNonEmptySibling(), x);
  EXPECT_EQ(y->NextNonEmptySibling(), nullptr);
}

// A caret stop needs a line block: give every text node and image one, as the box step would (which also tells a
// text element that it is not empty).
void GiveBlocks(TElement* Root) {
  for (TElement* e : testing::InOrder(Root))
    if (e->IsTextNode() || e->IsReplacedElement()) {
      THtLineBlock* b = e->LineBlocks->CreateBlock(e);
      b->Start = 1;
      b->Count = static_cast<Integer>(e->Content().size());
      if (e->IsTextNode()) b->Flags.Include(trfText);
      if (TTextElement* t = AsTextElement(e)) t->Empty = false;
    }
}

TEST(ElementNavigation, CaretStopsAreTextAndEmptyInlineBoxes) {
  auto doc = NewDocument(u"<p id=p>one<img id=img><span id=s>two</span><b id=empty></b></p>");
  testing::MarkVisible(doc.get());
  GiveBlocks(doc.get());
  TElement* img = ById(doc.get(), u"img");
  img->BaseStyle()->SetDisplay(dsInlineBlock);
  img->LineBlocks->CreateBlock(img);
  TElement* one = AsElement(ById(doc.get(), u"p")->GetNode(0));
  TElement* two = AsElement(ById(doc.get(), u"s")->GetNode(0));
  EXPECT_EQ(doc->NextLineElement(), one);
  EXPECT_EQ(one->NextLineElement(), img);
  EXPECT_EQ(img->NextLineElement(), two);
  EXPECT_EQ(two->NextLineElement(), nullptr);  // the last caret stop of the document
  EXPECT_EQ(two->PreviousLineElement(), img);
  EXPECT_TRUE(one->IsLineElement());
  EXPECT_TRUE(img->IsLineElement());
  EXPECT_FALSE(ById(doc.get(), u"s")->IsLineElement());
  // An empty inline-table stops the caret going forward only.
  TElement* empty = ById(doc.get(), u"empty");
  empty->BaseStyle()->SetDisplay(dsInlineTable);
  empty->LineBlocks->CreateBlock(empty);
  EXPECT_EQ(two->NextLineElement(), empty);
  EXPECT_EQ(empty->PreviousLineElement(), two);
  auto tail = testing::NewText(doc.get(), u"end");
  TElement* t = ById(doc.get(), u"p")->Add(tail.release());
  t->Flags.Include(efVisible);
  GiveBlocks(t);
  EXPECT_EQ(t->PreviousLineElement(), two);
}

TEST(ElementTables, TableClassesAreRegisteredAndKnowTheirTable) {
  auto doc = NewDocument(u"<table id=t><tr id=r><td id=c>1</td></tr></table>");
  TElement* t = ById(doc.get(), u"t");
  TElement* c = ById(doc.get(), u"c");
  TElement* r = ById(doc.get(), u"r");
  EXPECT_EQ(t->ClassType(), TTableElement::ClassRef());
  EXPECT_EQ(c->ClassType(), TTableCell::ClassRef());
  ASSERT_TRUE(Is<TTableRow>(r));
  static_cast<TTableRow*>(r)->Row = 4;
  EXPECT_EQ(static_cast<TTableCell*>(c)->Table(), t);
  EXPECT_EQ(static_cast<TTableCell*>(c)->GetRow(), 4);
  EXPECT_EQ(static_cast<TTableRow*>(r)->Table, t);
}

TEST(ElementInputs, TheInputBaseIsAReplacedElementWithAnEmptyValue) {
  auto input = Construct<TBaseInputElement>();
  EXPECT_TRUE(input->IsReplacedElement());
  input->SetValue(u"typed");
  EXPECT_EQ(input->Value(), u"");
  EXPECT_EQ(input->DisplayValue(), u"");
  input->SetDisabled(true);
  EXPECT_FALSE(input->Disabled());
  EXPECT_TRUE(input->InheritsFrom(TElement::ClassRef()));
}

TEST(ElementNotifications, NotifyParentReachesTheRoot) {
  struct TListener : TElement {
    Integer Kind = -1;
    TElement* From = nullptr;
    void NotifyParent(TElement* Element, Integer AKind, Integer) override {
      Kind = AKind;
      From = Element;
    }
  };
  auto doc = NewDocument();
  auto owned = std::make_unique<TListener>();
  owned->AfterConstruction();
  TListener* listener = owned.get();
  doc->Add(owned.release());
  TElement* child = listener->Add(NewElement(doc.get(), u"p").release());
  TElement* grandchild = child->Add(NewElement(doc.get(), u"b").release());
  grandchild->NotifyParent(grandchild, 1, 0);
  EXPECT_EQ(listener->Kind, 1);
  EXPECT_EQ(listener->From, grandchild);
}

}  // namespace
}  // namespace ht
