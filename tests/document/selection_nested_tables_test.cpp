// The selection against ends set from outside: ends deep in nested tables.
#include <string>

#include <gtest/gtest.h>

#include "layout/paint_test_helpers.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

// Table A holds table B in its cell a2, and B holds table C in its cell b1.
const char16_t* const kNestedTables =
    u"<table id=A><tr><td id=a1>a1</td><td id=a2>"
    u"<table id=B><tr><td id=b1><table id=C><tr><td id=c1>c1</td><td id=c2>c2</td></tr></table></td>"
    u"<td id=b2>b2</td></tr></table>"
    u"</td></tr><tr><td id=a3>a3</td><td id=a4>a4</td></tr></table>";

std::string IdOf(TElement* E) { return E ? Utf16ToUtf8(E->GetAttribute(u"id")) : "nil"; }

// An end inside a table nested in a cell of the other end's table, at any depth, is lifted to that cell: the two
// ends are cells of one table, which is one block of cells.
TEST(SelectionNestedTables, AnEndNestedAtAnyDepthIsLiftedToTheCellOfTheOtherEndsTable) {
  const struct {
    const char16_t* Start;
    const char16_t* End;
    const char* StartCell;
    const char* EndCell;
  } cases[] = {
      {u"b2", u"a3", "a2", "a3"},  // one table deep
      {u"c1", u"a3", "a2", "a3"},  // two tables deep
      {u"a1", u"c2", "a1", "a2"},  // the end two tables deep
      {u"a4", u"c1", "a4", "a2"},  // backwards, the end two tables deep
      {u"c1", u"b2", "b1", "b2"},  // two tables deep, the other end one table deep
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Start) + " to " + Utf16ToUtf8(c.End));
    TPaintedDocument d(kNestedTables);
    TDocSelection& s = *d.Doc->Selection;
    s.StartPos = 1;
    s.SetStartElement(AsElement(d.Get(c.Start)->GetNode(0)));
    s.EndPos = 2;
    s.SetEndElement(AsElement(d.Get(c.End)->GetNode(0)));
    EXPECT_TRUE(s.CellMode);
    EXPECT_TRUE(s.SingleTable);
    EXPECT_EQ(IdOf(s.StartElement()), c.StartCell);
    EXPECT_EQ(IdOf(s.EndElement()), c.EndCell);
    EXPECT_EQ(s.StartPos, 0);
    EXPECT_EQ(s.EndPos, 1);
  }
}

}  // namespace
}  // namespace ht
