// The document's selection on laid-out documents (test canvas): empty and inverted selections, the table-cell mode
// with nested tables, membership of elements, cells, rows and columns, absolute positions and saving a selection
// across a re-parse, select-all, shrinking to text, replacing text and the queries the editor asks.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document_test_helpers.h"
#include "elements/tables/table_elements.h"
#include "layout/text_element.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> LaidOut(const String& Html, Integer Width = 800) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->CalcSize(Width, 600);
  return doc;
}

// "id" names an element, "id>k" its k-th child node.
TElement* Ref(THtDocument* Doc, const std::string& R) {
  const size_t gt = R.find('>');
  TElement* e = ById(Doc, Utf8ToUtf16(R.substr(0, gt)));
  if (!e || gt == std::string::npos) return e;
  return AsElement(e->GetNode(std::stoi(R.substr(gt + 1))));
}

// An element as the cases name it: its id, or its parent's id and ">#text" for a text node.
std::string Name(TElement* E) {
  if (!E) return "-";
  if (E->IsTextNode()) return Name(E->Parent()) + ">#text";
  const String id = E->GetAttribute(u"id");
  return id.empty() ? Utf16ToUtf8(E->Tag()) : Utf16ToUtf8(id);
}

// Sets the ends as the mouse does: each position, then its element through the setter.
void Select(THtDocument* Doc, const std::string& S, Integer SP, const std::string& E, Integer EP) {
  TDocSelection& sel = *Doc->Selection;
  sel.StartPos = SP;
  sel.SetStartElement(Ref(Doc, S));
  sel.EndPos = EP;
  sel.SetEndElement(Ref(Doc, E));
}

std::string Real(const TDocSelection& S) {
  return Name(S.RealStartElement()) + " " + std::to_string(S.RealStartPos()) + " " + Name(S.RealEndElement()) + " " +
         std::to_string(S.RealEndPos());
}

// The ids of the elements with an id for which Test answers true, in document order.
template <typename F>
std::string Matching(THtDocument* Doc, F Test) {
  std::string out;
  for (TElement* e = Doc; e; e = e->NextElement())
    if (!e->GetAttribute(u"id").empty() && Test(e)) out += (out.empty() ? "" : " ") + Name(e);
  return out;
}

const char16_t* const kNested =
    u"<p id=before>x</p>"
    u"<table id=t><tr id=r0><td id=a>A<table id=n><tr><td id=na>NA</td><td id=nb>NB</td></tr></table></td>"
    u"<td id=b>B</td></tr><tr id=r1><td id=c>C</td><td id=d>D</td></tr></table>"
    u"<p id=after>y</p>";

TEST(DocumentSelection, EndsDecideEmptinessOrderAndCellMode) {
  struct Case {
    const char* what;
    const char* start;
    Integer sp;
    const char* end;
    Integer ep;
    bool empty, inverted, cellMode, singleTable;
    const char* real;
  };
  const Case cases[] = {
      {"a caret", "before>0", 1, "before>0", 1, true, false, false, false, "before>#text 1 before>#text 1"},
      {"one character", "before>0", 1, "before>0", 2, false, false, false, false, "before>#text 1 before>#text 2"},
      {"dragged backwards", "after>0", 2, "before>0", 1, false, true, false, false, "before>#text 1 after>#text 2"},
      {"two cells of one table", "b>0", 1, "c>0", 1, false, false, true, true, "b 0 c 1"},
      {"a nested cell to an outer cell: the nested end is lifted", "na>0", 1, "d>0", 1, false, false, true, true,
       "a 0 d 1"},
      {"an outer cell to a nested cell, backwards", "c>0", 1, "nb>0", 2, false, true, true, true, "a 1 c 0"},
      {"two cells of the nested table", "na>0", 1, "nb>0", 1, false, false, true, true, "na 0 nb 1"},
      // Cell a, whole before the end's cell, turns cell mode on; the ends stay where they are.
      {"text before the table to text in its second cell", "before>0", 1, "b>0", 1, false, false, true, false,
       "before>#text 1 b>#text 1"},
  };
  auto doc = LaidOut(kNested);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc->Selection->Clear();
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    const TDocSelection& s = *doc->Selection;
    EXPECT_EQ(s.Empty(), c.empty);
    EXPECT_EQ(s.Inverted(), c.inverted);
    EXPECT_EQ(s.CellMode, c.cellMode);
    EXPECT_EQ(s.SingleTable, c.singleTable);
    EXPECT_EQ(Real(s), c.real);
  }
}

TEST(DocumentSelection, OneCellInSingleTableModeIsNotEmpty) {
  auto doc = LaidOut(kNested);
  TDocSelection& s = *doc->Selection;
  Select(doc.get(), "b>0", 1, "c>0", 1);
  ASSERT_TRUE(s.CellMode);
  // Dragging back into the first cell: one cell, both ends, still a selection.
  s.EndPos = 1;
  s.SetEndElement(Ref(doc.get(), "b>0"));
  EXPECT_EQ(s.StartElement(), ById(doc.get(), u"b"));
  EXPECT_EQ(s.EndElement(), ById(doc.get(), u"b"));
  EXPECT_TRUE(s.SingleTable);
  EXPECT_FALSE(s.Empty());
  EXPECT_EQ(s.SelectedRows(), 1);
  EXPECT_EQ(s.SelectedCols(), 1);
  EXPECT_EQ(Matching(doc.get(), [&](TElement* e) { return s.InSelection(e); }), "r0 b");
  EXPECT_EQ(s.TopElement(), ById(doc.get(), u"b"));
  s.Clear();
  EXPECT_TRUE(s.Empty());
  EXPECT_FALSE(s.CellMode);
  EXPECT_FALSE(s.SingleTable);
}

TEST(DocumentSelection, EndingInACellNextToWholeCellsTurnsCellModeOn) {
  auto doc = LaidOut(kNested);
  TDocSelection& s = *doc->Selection;
  // From the paragraph after the table back into cell c: cell d lies wholly inside.
  Select(doc.get(), "after>0", 1, "c>0", 1);
  EXPECT_TRUE(s.CellMode);
  EXPECT_FALSE(s.SingleTable);
  EXPECT_EQ(Real(s), "c>#text 1 after>#text 1");
  // From before the table into cell a: the next cell lies after the end, nothing is whole.
  s.Clear();
  Select(doc.get(), "before>0", 1, "a>0", 1);
  EXPECT_FALSE(s.CellMode);
}

// Text ends count characters from 1 (the end just after the last selected one); any other end is 0 before the
// element and 1 after it.
TEST(DocumentSelection, TextPositionsCountFromOneAndOtherEndsStandBeforeOrAfter) {
  auto doc = LaidOut(u"<p id=p>ab<img id=i width=10 height=10>cd</p>");
  TDocSelection& s = *doc->Selection;
  TElement* img = ById(doc.get(), u"i");
  TElement* ab = Ref(doc.get(), "p>0");
  TElement* cd = Ref(doc.get(), "p>2");
  EXPECT_EQ(ab->FirstChar(), 1);
  EXPECT_EQ(ab->LastChar(), 2);
  Select(doc.get(), "p>0", 1, "p>0", 3);  // "ab" whole
  EXPECT_TRUE(s.FullSelected(ab));
  EXPECT_EQ(s.VisibleLength(), 2);
  EXPECT_EQ(s.AbsoluteStart(), ab->AbsoluteLinePosition() + 1);
  EXPECT_EQ(s.AbsoluteEnd(), ab->AbsoluteLinePosition() + 3);
  Select(doc.get(), "p>0", 2, "p>0", 3);  // "b"
  EXPECT_FALSE(s.FullSelected(ab));
  EXPECT_TRUE(s.InSelection(ab));
  Select(doc.get(), "i", 0, "p>2", 3);  // the picture and "cd"
  EXPECT_TRUE(s.InSelection(img));
  EXPECT_TRUE(s.FullSelected(cd));
  EXPECT_EQ(s.AbsoluteStart(), img->AbsoluteLinePosition());
  Select(doc.get(), "i", 1, "p>2", 3);  // after the picture
  EXPECT_FALSE(s.InSelection(img));
  EXPECT_EQ(s.AbsoluteStart(), img->AbsoluteLinePosition() + 1);
  Select(doc.get(), "p>0", 1, "p>2", 0);  // ends before "cd": it is not in
  EXPECT_FALSE(s.InSelection(cd));
  EXPECT_TRUE(s.InSelection(img));
}

const char16_t* const kGrid =
    u"<table id=t><col id=k0><col id=k1><col id=k2>"
    u"<tr id=r0><td id=a>a</td><td id=b>b</td><td id=c>c</td></tr>"
    u"<tr id=r1><td id=d>d</td><td id=e>e</td><td id=f>f</td></tr>"
    u"<tr id=r2><td id=g>g</td><td id=h>h</td><td id=i>i</td></tr></table><p id=p>x</p>";

TEST(DocumentSelection, ABlockOfCellsSelectsItsCellsRowsAndColumns) {
  struct Case {
    const char* start;
    const char* end;
    const char* inSelection;
    int rows, cols;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      // Corner to corner: the table itself is selected.
      {"a>0", "i>0", "t k0 k1 k2 r0 a b c r1 d e f r2 g h i", 3, 3, "a", "i"},
      // Backwards, corner to corner.
      {"i>0", "a>0", "t k0 k1 k2 r0 a b c r1 d e f r2 g h i", 3, 3, "a", "i"},
      // An inner block: neither the table nor the first column.
      {"b>0", "f>0", "k1 k2 r0 b c r1 e f", 2, 2, "b", "f"},
      {"e>0", "h>0", "k1 r1 e r2 h", 2, 1, "e", "h"},
      // Down and to the left: the block between the two cells, with the cells before the start and after the end
      // in their rows.
      {"c>0", "e>0", "k1 k2 r0 b c r1 e f", 2, 2, "c", "e"},
      {"b>0", "g>0", "k0 k1 r0 a b r1 d e r2 g h", 3, 2, "b", "g"},
  };
  auto doc = LaidOut(kGrid);
  TDocSelection& s = *doc->Selection;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    s.Clear();
    Select(doc.get(), c.start, 1, c.end, 1);
    ASSERT_TRUE(s.CellMode && s.SingleTable);
    EXPECT_EQ(Matching(doc.get(), [&](TElement* e) { return s.InSelection(e); }), c.inSelection);
    EXPECT_EQ(s.SelectedRows(), c.rows);
    EXPECT_EQ(s.SelectedCols(), c.cols);
    EXPECT_EQ(Name(s.FirstCell()), c.first);
    EXPECT_EQ(Name(s.LastCell()), c.last);
    EXPECT_EQ(s.SelectedTable(), ById(doc.get(), u"t"));
    EXPECT_TRUE(s.PartiallyInSelection(ById(doc.get(), u"t")));
    EXPECT_TRUE(s.IsTopSelectedCell(ById(doc.get(), u"e")));
    EXPECT_FALSE(s.IsTopSelectedCell(ById(doc.get(), u"t")));
    // Painting asks FullSelected: in one table it is the block.
    EXPECT_EQ(s.FullSelected(ById(doc.get(), u"e")), s.InSelection(ById(doc.get(), u"e")));
    EXPECT_EQ(s.TopElement(), ById(doc.get(), u"t"));
    EXPECT_FALSE(s.InSelection(ById(doc.get(), u"p")));
  }
}

TEST(DocumentSelection, TopSelectedCellsAreThoseOfTheSelectedTableNotOfTablesInside) {
  auto doc = LaidOut(kNested + String(u"<table id=other><tr><td id=o>o</td></tr></table>"));
  TDocSelection& s = *doc->Selection;
  Select(doc.get(), "a>0", 1, "d>0", 1);
  EXPECT_TRUE(s.IsTopSelectedCell(ById(doc.get(), u"a")));
  EXPECT_FALSE(s.IsTopSelectedCell(ById(doc.get(), u"na")));  // in a table inside the selected one
  EXPECT_TRUE(s.IsTopSelectedCell(ById(doc.get(), u"o")));    // in neither table
  EXPECT_EQ(Name(s.TopCell()), "-");
  s.Clear();
  EXPECT_FALSE(s.IsTopSelectedCell(ById(doc.get(), u"a")));
  // Text in one cell: that cell is the top cell.
  Select(doc.get(), "b>0", 1, "b>0", 2);
  EXPECT_FALSE(s.CellMode);
  EXPECT_EQ(Name(s.TopCell()), "b");
}

// A selection that starts at the very beginning of single-child inline wrappers selects them whole.
TEST(DocumentSelection, StartingAtTheFrontOfSingleChildWrappersSelectsThemWhole) {
  struct Case {
    Integer startPos;
    const char* full;
  };
  const Case cases[] = {{1, "p b i"}, {2, ""}};
  auto doc = LaidOut(u"<div id=d><p id=p><b id=b><i id=i>xy</i></b></p><p id=q>zw</p></div>");
  TDocSelection& s = *doc->Selection;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startPos);
    Select(doc.get(), "i>0", c.startPos, "q>0", 2);
    EXPECT_EQ(Matching(doc.get(), [&](TElement* e) { return s.FullSelected(e); }), c.full);
    EXPECT_EQ(Matching(doc.get(), [&](TElement* e) { return s.PartiallyInSelection(e); }), "d p b i q");
  }
}

TEST(DocumentSelection, TopElementClimbsSingleChildInlineParentsAndRowsToTheTable) {
  struct Case {
    const char* html;
    const char* start;
    Integer sp;
    const char* end;
    Integer ep;
    const char* top;
  };
  const Case cases[] = {
      {"<div id=d><p id=p><b id=b><i id=i>xy</i></b></p></div>", "i>0", 1, "i>0", 2, "p"},
      {"<div id=d><span id=s><b id=b>xy</b><i>q</i></span></div>", "b>0", 1, "b>0", 3, "s"},
      {"<div id=d><p id=p>ab</p><p id=q>cd</p></div>", "p>0", 1, "q>0", 2, "d"},
      {"<table id=t><tr><td id=a>a</td><td id=b>b</td></tr></table>", "a>0", 1, "b>0", 1, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    auto doc = LaidOut(Utf8ToUtf16(c.html));
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    EXPECT_EQ(Name(doc->Selection->TopElement()), c.top);
  }
  auto doc = LaidOut(u"<p>x</p>");
  try {
    (void)doc->Selection->TopElement();
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("htmldraw"), std::string::npos) << e.what();
  }
}

TEST(DocumentSelection, AbsolutePositionsFindTheElementThatHoldsTheCount) {
  // Character counts: "abc" holds 1..3 (its end 4), "de" 4..5 (its end 6).
  auto doc = LaidOut(u"<p id=p>abc</p><p id=q>de</p>");
  TDocSelection& s = *doc->Selection;
  struct Case {
    Integer start, end;
    const char* real;
  };
  const Case cases[] = {
      {1, 4, "p>#text 1 p>#text 4"},
      {2, 6, "p>#text 2 q>#text 3"},
      {4, 5, "q>#text 1 q>#text 2"},
      // An end past the document: after the last character.
      {3, 99, "p>#text 3 q>#text 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    s.Clear();
    s.SetAbsoluteStart(c.start);
    s.SetAbsoluteEnd(c.end);
    EXPECT_EQ(Real(s), c.real);
    EXPECT_EQ(s.AbsoluteStart(), c.start);
    if (c.end < 99) EXPECT_EQ(s.AbsoluteEnd(), c.end);
  }
  // A start past the document changes nothing.
  Select(doc.get(), "p>0", 1, "p>0", 2);
  s.SetAbsoluteStart(99);
  EXPECT_EQ(Real(s), "p>#text 1 p>#text 2");
  // Counts from outside: negative and the largest ones end at the edges, never out of the elements.
  s.SetAbsoluteStart(-2147483647 - 1);
  s.SetAbsoluteEnd(2147483647);
  EXPECT_EQ(s.RealEndPos(), 3);
  EXPECT_GE(s.RealStartPos(), 0);
}

const char16_t* const kSaved =
    u"<p id=p>one <b id=b>two</b> three</p><table id=t><tr><td id=a>A</td><td id=c>C</td></tr>"
    u"<tr><td id=d>D</td><td id=e>E</td></tr></table><p id=q>four</p>";

TEST(DocumentSelection, SavedSelectionsComeBackOnTheSameMarkupParsedAgain) {
  struct Case {
    const char* start;
    Integer sp;
    const char* end;
    Integer ep;
  };
  const Case cases[] = {
      {"p>0", 2, "b>0", 3}, {"p>2", 3, "q>0", 4}, {"b>0", 1, "b>0", 2}, {"q>0", 3, "p>0", 1},
      {"a>0", 1, "e>0", 1},  // a block of cells
      {"c>0", 1, "d>0", 1},  // backwards block: kept in document order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    auto doc = LaidOut(kSaved);
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    const std::string before = Real(*doc->Selection);
    const bool cellMode = doc->Selection->CellMode, singleTable = doc->Selection->SingleTable;
    doc->Selection->SaveSelection();
    // A document made again from the same markup takes what was kept.
    auto again = LaidOut(kSaved);
    again->Selection->FSavedStart = doc->Selection->FSavedStart;
    again->Selection->FSavedEnd = doc->Selection->FSavedEnd;
    again->Selection->FSavedCellMode = doc->Selection->FSavedCellMode;
    doc.reset();
    again->Selection->RestoreSelection();
    EXPECT_EQ(Real(*again->Selection), before);
    EXPECT_EQ(again->Selection->CellMode, cellMode);
    EXPECT_EQ(again->Selection->SingleTable, singleTable);
  }
}

TEST(DocumentSelection, RestoringAfterTheTreeWasReplacedNeverReadsTheOldEnds) {
  auto doc = LaidOut(kSaved);
  TDocSelection& s = *doc->Selection;
  Select(doc.get(), "p>0", 2, "q>0", 3);
  s.SaveSelection();
  // The body's content is parsed again in place: the old ends are freed.
  doc->Body()->SetInnerHTML(kSaved);
  doc->Refresh();
  s.RestoreSelection();
  EXPECT_EQ(Real(s), "p>#text 2 q>#text 3");
  EXPECT_EQ(s.RealStartElement(), Ref(doc.get(), "p>0"));
}

TEST(DocumentSelection, KeptPositionsOutsideTheDocumentClearOrClamp) {
  auto doc = LaidOut(u"<p id=p>abc</p>");
  TDocSelection& s = *doc->Selection;
  // Nothing selected when saved: restoring clears.
  Select(doc.get(), "p>0", 2, "p>0", 2);
  s.SaveSelection();
  EXPECT_EQ(s.FSavedStart, -1);
  Select(doc.get(), "p>0", 1, "p>0", 3);
  s.RestoreSelection();
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.StartElement(), nullptr);
  // Kept on a longer document: a start past this one clears, an end past it stops after the last character.
  s.FSavedStart = 40;
  s.FSavedEnd = 50;
  s.RestoreSelection();
  EXPECT_EQ(s.StartElement(), nullptr);
  s.FSavedStart = 2;
  s.FSavedEnd = 50;
  s.RestoreSelection();
  EXPECT_EQ(Real(s), "p>#text 2 p>#text 4");
  // An end kept before the start is taken as the start.
  s.FSavedStart = 3;
  s.FSavedEnd = -7;
  s.RestoreSelection();
  EXPECT_EQ(Real(s), "p>#text 3 p>#text 3");
  // Cells kept in cell mode on a document without them: plain ends, cell mode off.
  s.FSavedStart = 1;
  s.FSavedEnd = 3;
  s.FSavedCellMode = true;
  s.RestoreSelection();
  EXPECT_FALSE(s.CellMode);
  EXPECT_EQ(Real(s), "p>#text 1 p>#text 3");
}

TEST(DocumentSelection, SelectAllTakesTheBodyFromItsFirstVisibleElementToItsLastNode) {
  struct Case {
    const char* html;
    const char* real;
  };
  const Case cases[] = {
      {"<img id=i width=20 height=20>", "i 0 i 1"},
      {"<p id=p>ab</p><p id=q>cde</p>", "p 0 q>#text 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    auto doc = LaidOut(Utf8ToUtf16(c.html));
    TDocSelection& s = *doc->Selection;
    EXPECT_FALSE(s.AllSelected());
    s.SelectAll();
    EXPECT_FALSE(s.Empty());
    EXPECT_EQ(Real(s), c.real);
    EXPECT_TRUE(s.AllSelected());
    // Made backwards, the same ends are all of it.
    s.Invert();
    EXPECT_TRUE(s.Inverted());
    EXPECT_TRUE(s.AllSelected());
  }
  auto doc = LaidOut(u"<p id=p>ab</p><p id=q>cde</p>");
  Select(doc.get(), "p>0", 1, "q>0", 3);
  EXPECT_FALSE(doc->Selection->AllSelected());
  auto blank = LaidOut(u"");
  blank->Selection->SelectAll();
  EXPECT_TRUE(blank->Selection->Empty());
}

TEST(DocumentSelection, ShrinkingMovesTheEndsOntoCaretStops) {
  struct Case {
    const char* what;
    const char* start;
    Integer sp;
    const char* end;
    Integer ep;
    const char* real;
  };
  const Case cases[] = {
      {"from a block before a picture: the picture stays selected", "d", 0, "r", 1, "i 0 q>#text 3"},
      {"backwards", "r", 1, "d", 0, "i 0 q>#text 3"},
      {"from after the last character to the next stop in the same block", "r>0", 3, "g>0", 2,
       "g>#text 1 g>#text 2"},
      {"after the last character, the next stop in another block", "q>1", 3, "r>0", 2, "q>#text 3 r>#text 2"},
      {"the body whole", "body", 0, "body", 1, "i 0 g>#text 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = LaidOut(u"<body id=body><div id=d><p id=q><img id=i width=10 height=10>cd</p></div>"
                       u"<p id=r>ef<b id=g>gh</b></p></body>");
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    doc->Selection->ShrinktoText();
    EXPECT_EQ(Real(*doc->Selection), c.real);
  }
}

TEST(DocumentSelection, SettingTextReplacesTheCharactersOfOneTextElement) {
  struct Case {
    const char* start;
    Integer sp;
    const char* end;
    Integer ep;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"p>0", 7, "p>0", 12, "there", "hello there"},
      {"p>0", 12, "p>0", 7, "there", "hello there"},  // backwards
      {"p>0", 1, "p>0", 7, "", "world"},
      {"p>0", 6, "b", 0, "!", "hello!"},  // an end before the next element is the end of the text
      {"p>0", 3, "p>0", 40, "y", "hey"},  // an end past the text is held to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = LaidOut(u"<p id=p>hello world<b id=b>x</b></p>");
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    doc->Selection->SetText(Utf8ToUtf16(c.value));
    EXPECT_EQ(Utf16ToUtf8(Ref(doc.get(), "p>0")->Content()), c.text);
    EXPECT_FALSE(doc->NeedRecalc);
  }
  // Over two text elements nothing changes.
  auto doc = LaidOut(u"<p id=p>hello world<b id=b>x</b></p>");
  Select(doc.get(), "p>0", 2, "b>0", 2);
  doc->Selection->SetText(u"z");
  EXPECT_EQ(Ref(doc.get(), "p>0")->Content(), u"hello world");
  EXPECT_EQ(Ref(doc.get(), "b>0")->Content(), u"x");
}

TEST(DocumentSelection, VisibleLengthCountsTheSelectedCharactersAndPictures) {
  struct Case {
    const char* start;
    Integer sp;
    const char* end;
    Integer ep;
    Integer length;
  };
  const Case cases[] = {
      {"p>0", 2, "p>0", 4, 2},  // within one block: end - start
      {"p>0", 2, "p>3", 2, 6},  // "bc" + "de" + picture + "f"
      {"p>3", 2, "p>0", 2, 6},  // backwards
      {"i", 0, "p>3", 3, 3},    // picture + "fg"
      {"p>0", 4, "p>3", 1, 3},  // nothing of the first and last blocks
  };
  auto doc = LaidOut(u"<p id=p>abc<b id=b>de</b><img id=i width=10 height=10>fg</p>");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.sp) + " " + c.end + " " + std::to_string(c.ep));
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    EXPECT_EQ(doc->Selection->VisibleLength(), c.length);
  }
}

TEST(DocumentSelection, FontsAreCountedOncePerNameWhateverTheCase) {
  auto doc = LaidOut(
      u"<p id=p style='font-family:Arial'>a<span style='font-family:Verdana'>b</span>"
      u"<i id=i style='font-family:ARIAL'>c</i></p><p id=q>d</p>");
  TDocSelection& s = *doc->Selection;
  Select(doc.get(), "p>0", 1, "i>0", 2);
  EXPECT_EQ(s.SelectedFontCount(), 2);
  Select(doc.get(), "p>0", 1, "p>0", 2);
  EXPECT_EQ(s.SelectedFontCount(), 1);
  s.Clear();
  EXPECT_EQ(s.SelectedFontCount(), 0);
}

// Positions come from outside (the editor, htcli): every answer stays defined at the ends of the Integer range.
TEST(DocumentSelection, EndsAtTheEdgesOfTheIntegerRangeAnswerWithoutOverflow) {
  const Integer lo = std::numeric_limits<Integer>::min(), hi = std::numeric_limits<Integer>::max();
  struct Case {
    const char* start;
    Integer sp;
    const char* end;
    Integer ep;
  };
  const Case cases[] = {{"p>0", lo, "p>0", hi}, {"p>0", hi, "p>0", lo}, {"i", lo, "p>2", hi},
                        {"i", hi, "i", lo},     {"p>0", lo, "p>2", lo}, {"p>2", hi, "i", hi}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.sp) + " " + c.end + " " + std::to_string(c.ep));
    auto doc = LaidOut(u"<p id=p>ab<img id=i width=10 height=10>cd</p>");
    TDocSelection& s = *doc->Selection;
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    EXPECT_GE(s.VisibleLength(), 0);
    (void)s.AbsoluteStart();
    (void)s.AbsoluteEnd();
    (void)Matching(doc.get(), [&](TElement* e) { return s.FullSelected(e) || s.PartiallyInSelection(e); });
    (void)s.LastSelected();
    s.SaveSelection();
    s.RestoreSelection();
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    s.SetText(u"z");
    Select(doc.get(), c.start, c.sp, c.end, c.ep);
    s.ShrinktoText();
  }
}

TEST(DocumentSelection, LastSelectedStepsBackFromAnEndBeforeItsText) {
  auto doc = LaidOut(u"<p id=p>ab</p><p id=q>cd</p>");
  TDocSelection& s = *doc->Selection;
  Select(doc.get(), "p>0", 1, "q>0", 1);
  EXPECT_EQ(Name(s.LastSelected()), "p>#text");
  Select(doc.get(), "p>0", 1, "q>0", 2);
  EXPECT_EQ(Name(s.LastSelected()), "q>#text");
  s.Clear();
  EXPECT_EQ(s.LastSelected(), nullptr);
  EXPECT_EQ(s.FirstCell(), nullptr);
  EXPECT_EQ(s.VisibleLength(), 0);
  EXPECT_EQ(s.AbsoluteStart(), 0);
}


// The blocks of a paragraph are reused, split again or freed by every pass: what was selected, and the words, read
// the same after passes at other widths, and the chain of blocks stays whole (a sanitized build catches a freed
// block that is still reached). A long word is cut into several blocks at the narrow widths and joins again at the
// wide ones, so each pass leaves blocks behind or makes new ones.
TEST(DocumentSelection, SelectionWordsAndBlockChainsSurvivePassesAtOtherWidths) {
  auto doc = LaidOut(u"<p id=p>one <span id=s>Pneumonoultramicroscopicsilicovolcanoconiosis</span> two three</p>");
  Select(doc.get(), "p>0", 2, "p>2", 4);
  const auto words = [&] {
    std::vector<std::string> out;
    THtWord w;
    for (Boolean more = doc->GetFirstWord(w); more; more = doc->GetNextWord(w, false))
      out.push_back(Utf16ToUtf8(w.Text()));
    return out;
  };
  // Every link in the paragraph's chain has its way back, and each block belongs to a text still in the tree.
  const auto chainIsWhole = [&] {
    Integer blocks = 0;
    for (THtLineBlock* b = doc->FirstRun(); b; b = b->NextBlock(), ++blocks) {
      if (b->NextBlock() && b->NextBlock()->PreviousBlock() != b) return false;
      if (!b->E || !(b->E == doc.get() || b->E->HasAsParent(doc.get()))) return false;
    }
    return blocks > 0;
  };
  const std::string selected = "ne Pneumonoultramicroscopicsilicovolcanoconiosis tw";
  const std::vector<std::string> allWords{"one", "Pneumonoultramicroscopicsilicovolcanoconiosis", "two", "three"};
  for (const Integer width : {800, 40, 800, 25, 300, 25}) {
    SCOPED_TRACE(width);
    doc->CalcSize(width, 600);
    EXPECT_EQ(Utf16ToUtf8(doc->SelectedText()), selected);
    EXPECT_EQ(words(), allWords);
    EXPECT_TRUE(chainIsWhole());
    Integer at = 5;  // the long word's first character
    const THtLineBlock* b = doc->GetLineBlockbyAbsoluteCharPosition(at);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->E, Ref(doc.get(), "s>0"));
  }
  // Taken out while its blocks stand cut into pieces in the chain: its neighbours close the gap before a pass runs.
  TElement* span = ById(doc.get(), u"s");
  span->Parent()->DeleteChild(span);
  EXPECT_TRUE(chainIsWhole());
  doc->CalcSize(40, 600);
  EXPECT_TRUE(chainIsWhole());
  EXPECT_EQ(words(), (std::vector<std::string>{"one", "two", "three"}));
}

// A document frees its flows with its tree, without unlinking a block: whatever of it moved into another document
// before (laid out in both) keeps its blocks whole there, whichever document goes first, and the survivor lays out
// and reads its selection and words as before. Pages of every kind of box; the sanitized build is the check.
TEST(DocumentSelection, ADocumentGoesWithItsFlowsAndWhatMovedOutKeepsItsBlocks) {
  const char16_t* pages[] = {
      u"<p>one <b id=m>two <i>three</i></b> four</p>",
      u"<div>a <span style='display:inline-block' id=m>b <em>c</em></span> d</div>",
      u"<div><span style='float:left' id=m>f g</span>h i <span style='position:absolute'>j</span></div>",
      u"<table><tr><td>k <b id=m>l m</b></td><td>n</td></tr></table>",
      u"<ul><li>o <span id=m>p q</span></li><li style='position:relative'>r</li></ul>",
      u"<style>b::before{content:'x y'} b::after{content:'z'}</style><p>s <b id=m>t u</b> v</p>",
  };
  for (const char16_t* page : pages)
    for (const bool sourceFirst : {true, false}) {
      SCOPED_TRACE(Utf16ToUtf8(page) + (sourceFirst ? " source first" : " target first"));
      auto source = LaidOut(page);
      source->CalcSize(40, 600);
      source->Selection->SelectAll();
      auto target = LaidOut(u"<p>w <span id=b>x</span> y</p>");
      target->Selection->SelectAll();
      TElement* moved = ById(source.get(), u"m");
      ASSERT_NE(moved, nullptr);
      ById(target.get(), u"b")->Add(moved);
      source->CalcSize(300, 600);
      target->CalcSize(30, 600);
      auto& first = sourceFirst ? source : target;
      auto& last = sourceFirst ? target : source;
      first.reset();
      last->CalcSize(500, 600);
      last->Selection->SelectAll();
      EXPECT_FALSE(last->SelectedText().empty());
      THtWord w;
      Integer words = 0;
      for (Boolean more = last->GetFirstWord(w); more; more = last->GetNextWord(w, false)) ++words;
      EXPECT_GT(words, 0);
      last.reset();
    }
}

}  // namespace
}  // namespace ht
