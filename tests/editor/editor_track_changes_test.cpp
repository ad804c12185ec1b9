// Tracked changes on a window-less host: the markers and their titles, the report of them, their acceptance, and
// what outside text (an author's name, a title from a pasted document, marked text) can never do: end an attribute,
// add markup to the document or to the report.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "elements/tables/table_elements.h"
#include "markup/html_tokenizer.h"

namespace ht {
namespace {

// The written form differs from the HTML loaded: rows gain a tbody, class comes before id and an
// img is closed with a slash. Undo is therefore checked against a Body taken before the command,
// never against the source literal.
std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

// A host whose clock stands still, so that titles can be compared whole.
class TTrackingHost : public TTestEditorHost {
 public:
  // Tracking is switched on only after the base constructor has loaded the HTML and laid it out,
  // so the starting document is not itself recorded as a change.
  explicit TTrackingHost(const String& Html, const String& Author = u"Ann") : TTestEditorHost(Html) {
    fTrackChanges = true;
    fAuthor = Author;
  }
  // MarkAdded and a later ChangeTitle must give the same time, or the whole-title comparisons
  // would depend on when the test runs.
  TDateTime ChangeTime() const override { return 46000.5; }
};

// Root itself is counted when its tag matches. The loop ends when NextElement gives nil and does
// not check that it is still below Root; the callers pass a body or the only table of a document,
// where that makes no difference.
Integer CountTag(TElement* Root, const char16_t* Tag) {
  Integer n = 0;
  for (TElement* e = Root; e; e = e->NextElement())
    if (e->Tag() == Tag) ++n;
  return n;
}

TEST(EditorTrackChanges, MarkersWrapTheElementWithClassAndTitle) {
  TTrackingHost h(u"<p id=\"p\"><b id=\"b\">new</b> old</p><table><tr><td id=\"c\">x<i>y</i></td></tr></table>");
  // The title reads "<b>Ann</b> " and then the time. Adding 5 steps over the five characters of
  // "</b> ", so only the time is left.
  const String stamp = h.ChangeTitle().substr(h.ChangeTitle().find(u"</b> ") + 5);
  EXPECT_FALSE(stamp.empty());
  TElement* added = h.MarkAdded(h.ById(u"b"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetAttribute(u"title"), u"<b>Ann</b> " + stamp);
  EXPECT_TRUE(h.IsInAdded(h.ById(u"b")));
  EXPECT_FALSE(h.IsInDeleted(h.ById(u"b")));
  // An element already inside an insertion gets no second marker around it, and nil tells the
  // caller so.
  EXPECT_EQ(h.MarkAdded(h.ById(u"b")), nullptr) << "already inside an insertion";
  // A cell keeps its place in the grid: a span inside it takes its content.
  TElement* cell = h.ById(u"c");
  // For a cell the marker goes inside and takes over the children, here the text and the italic
  // element. A span around the cell would stand between the row and its cell.
  TElement* deleted = h.MarkDeleted(cell);
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(deleted->Parent(), cell);
  // GetAttribute gives the title with its plain angle brackets, as compared above, while the
  // written HTML has them escaped.
  EXPECT_EQ(Utf16ToUtf8(cell->GetInnerHTML()),
            "<span class=\"_deleted\" title=\"&lt;b&gt;Ann&lt;/b&gt; " + Utf16ToUtf8(stamp) + "\">x<i>y</i></span>");
  h.fTrackChanges = false;
  EXPECT_EQ(h.MarkAdded(h.ById(u"p")), nullptr) << "nothing is marked while changes are not tracked";
}

TEST(EditorTrackChanges, TrackedRowDeletionMarksTheRow) {
  TTrackingHost h(u"<table id=\"t\"><tr><td>a</td></tr><tr><td>b</td></tr></table>");
  const std::string before = Body(h);
  // Row numbers start at 0, so this is the row holding "b". With tracking on it stays in the
  // table, and the row count below is still 2.
  h.DeleteTableRow(dynamic_cast<TTableElement*>(h.ById(u"t")), 1);
  auto* t = dynamic_cast<TTableElement*>(h.ById(u"t"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RowCount, 2);
  // The row carries class and title itself instead of being wrapped in a span. The comparison is
  // exact, so a class list joined with a blank to an empty old value would fail.
  EXPECT_EQ(t->Row(1)->GetAttribute(u"class"), u"_deleted") << "no stray blank before the class";
  EXPECT_EQ(t->Row(1)->GetAttribute(u"title"), h.ChangeTitle());
  h.Undo();
  EXPECT_EQ(Body(h), before);
}

TEST(EditorTrackChanges, CaretAtDeletedStartOnlyAtTheMarkersFirstCharacter) {
  TTrackingHost h(u"<p id=\"p\">x<span id=\"d\" class=\"_deleted\" title=\"t\">del</span></p>");
  TElement* del = h.ById(u"d", 0);
  TElement* x = h.ById(u"p", 0);
  // Caret positions count from 1, and 1 stands before the first character. Position 1 counts only
  // in the marker's own run: in "x", just before the marker, it does not.
  struct {
    TElement* E;
    Integer Pos;
    Boolean Expected;
  } cases[] = {{del, 1, true}, {del, 2, false}, {x, 1, false}};
  for (const auto& c : cases) {
    h.CarettoStartof(c.E);
    // CarettoStartof makes the run current, then the position is set directly, which allows 2 to
    // be tested without moving the caret by keys.
    h.Caret.CurrentChar = c.Pos;
    EXPECT_EQ(h.CaretAtDeletedStart(), c.Expected) << c.Pos;
  }
}

TEST(EditorTrackChanges, ReportListsEveryMarkerInDocumentOrder) {
  TTestEditorHost empty(u"<p>plain</p>");
  // Without markers the report is an empty body element, not an empty string.
  EXPECT_EQ(Utf16ToUtf8(empty.ChangesReport()), "<body></body>");

  TTestEditorHost h(
      u"<p>ab<span class=\"_added\" title=\"<b>Ann</b> 1.1.2026\">cd</span><span class=\"_deleted\" "
      u"title=\"<b>Bo</b> 2.1.2026\">ef</span></p>");
  // pos is the amount of text in front of the marker: "ab" gives 2 for the insertion, and "abcd"
  // gives 4 for the deletion, so inserted text counts as well.
  EXPECT_EQ(Utf16ToUtf8(h.ChangesReport()),
            "<body><a href=\"#\" class=\"added\" pos=\"2\"><span class=\"author\"><b>Ann</b> 1.1.2026</span><br>"
            "<i class=\"fa fa-pencil-square-o\"></i> <span class=\"content\">cd</span></a>"
            "<a href=\"#\" class=\"deleted\" pos=\"4\"><span class=\"author\"><b>Bo</b> 2.1.2026</span><br>"
            "<i class=\"fa fa-scissors\"></i> <span class=\"content\">ef</span></a></body>");

  // At most 200 characters of the marked text, never half a surrogate pair.
  const String longText(250, u'x');
  // 199 letters, then a character that takes two UTF-16 units, the 200th and 201st. A plain cut at
  // 200 would keep only its first half, so the report has to stop at 199.
  String pair(199, u'y');
  pair += u"\U0001F600z";
  const String open = u"<span class=\"_added\" title=\"t\">";
  TTestEditorHost cut(u"<p>" + open + longText + u"</span>" + open + pair + u"</span></p>");
  const std::string report = Utf16ToUtf8(cut.ChangesReport());
  // The end of the opening tag and the closing tag are part of the text searched for, which makes
  // this exactly 200 characters and not a piece of a longer run.
  EXPECT_NE(report.find("\">" + std::string(200, 'x') + "</span>"), std::string::npos);
  EXPECT_EQ(report.find(std::string(201, 'x')), std::string::npos);
  EXPECT_NE(report.find("\">" + std::string(199, 'y') + "</span>"), std::string::npos);
}

TEST(EditorTrackChanges, AcceptAllRemovesDeletionsKeepsInsertionsAsOneUndoStep) {
  // The row span cases follow one rule: a cell reaching below its deleted row moves to the next
  // row, at its own column, and loses one from its span. "c" with rowspan 3 lands before "e" with
  // 2. Two deleted rows under a span of 3 leave 1, which is written without the attribute.
  struct TCase {
    const char* Name;
    const char16_t* Html;
    // An accepted insertion keeps its span and title and loses only the marker class. "note
    // _added" becomes "note", and a class left empty disappears as an attribute.
    const char* Expected;
  } cases[] = {
      {"a deletion inside an addition",
       u"<p><span class=\"_added\" title=\"t\">ab<span class=\"_deleted\" title=\"t\">cd</span>ef</span></p>",
       "<p><span title=\"t\">abef</span></p>"},
      {"another class stays", u"<p><span class=\"note _added\" title=\"t\">ab</span>c</p>",
       "<p><span class=\"note\" title=\"t\">ab</span>c</p>"},
      {"a deleted row holding a row span hands the cell down, one row shorter",
       u"<table><tr><td>a</td><td>b</td></tr><tr class=\"_deleted\"><td rowspan=\"3\">c</td><td>d</td></tr>"
       u"<tr><td>e</td></tr><tr><td>f</td></tr></table>",
       "<table><tbody><tr><td>a</td><td>b</td></tr><tr><td rowspan=\"2\">c</td><td>e</td></tr><tr><td>f</td></tr>"
       "</tbody></table>"},
      {"a row span in a later column goes after the cells before it",
       u"<table><tr class=\"_deleted\"><td>a</td><td rowspan=\"2\">b</td></tr><tr><td>c</td></tr></table>",
       "<table><tbody><tr><td>c</td><td>b</td></tr></tbody></table>"},
      {"two deleted rows under one row span",
       u"<table><tr class=\"_deleted\"><td rowspan=\"3\">a</td><td>b</td></tr><tr class=\"_deleted\"><td>c</td>"
       u"</tr><tr><td>d</td></tr></table>",
       "<table><tbody><tr><td>a</td><td>d</td></tr></tbody></table>"},
      {"a deleted row through its table, the row span over it shrinks",
       u"<table><tr><td rowspan=\"3\">a</td><td>b</td></tr><tr class=\"_deleted\"><td>e</td></tr>"
       u"<tr><td>h</td></tr></table>",
       "<table><tbody><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>h</td></tr></tbody></table>"},
      {"the only row deleted takes its table with a deletion in the caption",
       u"<table><caption>a<span class=\"_deleted\" title=\"t\">b</span></caption><tr class=\"_deleted\">"
       u"<td>c</td></tr></table><p>d</p>",
       "<p>d</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const std::string before = Body(h);
    h.ApplyAllChanges();
    EXPECT_EQ(Body(h), c.Expected);
    // However many markers a case holds, nested ones included, acceptance records one snapshot, so
    // the single Undo below has to bring everything back.
    EXPECT_EQ(h.History->Count(), 1);
    EXPECT_TRUE(h.Modified) << "a host that saves on Modified must see the acceptance";
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
  TTestEditorHost none(u"<p>plain</p>");
  // With nothing to accept, neither an undo step nor the Modified flag may appear.
  none.ApplyAllChanges();
  EXPECT_EQ(none.History->Count(), 0);
  EXPECT_FALSE(none.Modified);
}

// The body with every title written as "T".
std::string Titled(TTestEditorHost& H) {
  // The match runs to the next quote, which works because a quote inside a title is written
  // escaped. Titles that came with the loaded HTML are replaced too, so "t" and a fresh author
  // title both read "T".
  static const std::regex title(" title=\"[^\"]*\"");
  return std::regex_replace(Body(H), title, " title=\"T\"");
}

TEST(EditorTrackChanges, TypingAndDeletingKeepTheOldTextInMarkers) {
  using TOp = std::function<void(TTrackingHost&)>;
  // Characters go in one by one through AddChar, so the second has to find the insertion made by
  // the first and join it. The inner lambda copies the pointer because Text is gone once the outer
  // one returns.
  auto type = [](const char16_t* Text) {
    return [Text](TTrackingHost& H) {
      for (const char16_t* c = Text; *c; ++c) H.AddChar(*c);
    };
  };
  // Going backwards, each further character must be put in front of those already in the marker:
  // "d" first, then "c", and the marker reads "cd".
  auto backspace = [](Integer N) {
    return [N](TTrackingHost& H) {
      for (Integer i = 0; i < N; ++i) H.DeletePreviousChar();
    };
  };
  auto del = [](Integer N) {
    return [N](TTrackingHost& H) {
      // Run and position are read again on each turn because marking splits the run and moves the
      // caret. For "abcd" at 2, two deletions end in the run "d" at position 1, with "bc" in the
      // marker.
      for (Integer i = 0; i < N; ++i) H.DeleteChar(H.Current(), H.Caret.CurrentChar);
    };
  };
  struct TCase {
    const char* Name;
    const char16_t* Html;
    const char16_t* CaretIn;
    // Positions count from 1, so in "abc" 4 is behind the last character and 1 is in front of the
    // first.
    Integer Pos;
    TOp Op;
    // Compared after Titled, so titles show as "T" here whatever the case's HTML gave them.
    const char* Expected;
    const char* CaretText;  // the caret's run afterwards (nil: not checked)
    // Shows on which side of the marker typing would go on: "xy" with 3 is behind the "y", still
    // inside the insertion.
    Integer CaretPos;
  } cases[] = {
      {"two typed characters in one insertion", u"<p id=\"p\">abc</p>", u"p", 4, type(u"xy"),
       "<p id=\"p\">abc<span class=\"_added\" title=\"T\">xy</span></p>", "xy", 3},
      {"Backspace twice keeps both characters in order", u"<p id=\"p\">abcd</p>", u"p", 5, backspace(2),
       "<p id=\"p\">ab<span class=\"_deleted\" title=\"T\">cd</span></p>", "ab", 3},
      {"Delete twice inside a run", u"<p id=\"p\">abcd</p>", u"p", 2, del(2),
       "<p id=\"p\">a<span class=\"_deleted\" title=\"T\">bc</span>d</p>", "d", 1},
      {"deleting inside an insertion removes for real",
       u"<p id=\"p\">a<span id=\"s\" class=\"_added\" title=\"t\">xyz</span></p>", u"s", 2, backspace(1),
       "<p id=\"p\">a<span class=\"_added\" id=\"s\" title=\"T\">yz</span></p>", "yz", 1},
      {"typing at a deletion's start goes in front of it",
       u"<p id=\"p\">x<span id=\"d\" class=\"_deleted\" title=\"t\">del</span></p>", u"d", 1, type(u"q"),
       "<p id=\"p\">x<span class=\"_added\" title=\"T\">q</span><span class=\"_deleted\" id=\"d\" "
       "title=\"T\">del</span></p>",
       "q", 2},
      {"typing inside a deletion goes after it",
       u"<p id=\"p\">x<span id=\"d\" class=\"_deleted\" title=\"t\">del</span></p>", u"d", 2, type(u"q"),
       "<p id=\"p\">x<span class=\"_deleted\" id=\"d\" title=\"T\">del</span><span class=\"_added\" "
       "title=\"T\">q</span></p>",
       "q", 2},
      {"Delete at a deletion's end takes the character after it",
       u"<p id=\"p\">x<span id=\"d\" class=\"_deleted\" title=\"t\">del</span>yz</p>", u"d", 4, del(1),
       "<p id=\"p\">x<span class=\"_deleted\" id=\"d\" title=\"T\">dely</span>z</p>", "z", 1},
      {"Delete on a run's last character, twice, goes on past it",
       u"<p id=\"p\"><b id=\"b\">ab</b>cd</p>", u"b", 2, del(2),
       "<p id=\"p\"><b id=\"b\">a<span class=\"_deleted\" title=\"T\">bc</span></b>d</p>", "d", 1},
      {"Delete on a paragraph's last character leaves the caret past the deletion", u"<p id=\"p\">ab</p>", u"p", 2,
       del(1), "<p id=\"p\">a<span class=\"_deleted\" title=\"T\">b</span></p>", "b", 2},
      {"Delete on a one-character run goes on past it", u"<p id=\"p\"><i id=\"i\">a</i>bc</p>", u"i", 1, del(2),
       "<p id=\"p\"><i id=\"i\"><span class=\"_deleted\" title=\"T\">ab</span></i>c</p>", "c", 1},
      {"everything selected goes into one deletion", u"<p id=\"p\">a</p><p>b</p>", u"p", 1,
       [](TTrackingHost& H) {
         // Selecting all puts both paragraphs into one div marker instead of giving each paragraph
         // its own.
         H.SelectAll();
         H.DeleteSelection(true, true, true);
       },
       "<div class=\"_deleted\" title=\"T\"><p id=\"p\">a</p><p>b</p></div>", "a", 1},
      {"Delete in front of a picture marks it", u"<p id=\"p\">a<img src=\"x.gif\">b</p>", u"p", 2, del(1),
       "<p id=\"p\">a<span class=\"_deleted\" title=\"T\"><img src=\"x.gif\"/></span>b</p>", "b", 1},
      {"Backspace after a picture marks it", u"<p id=\"p\">a<img src=\"x.gif\"><i id=\"i\">b</i></p>", u"i", 1,
       backspace(1), "<p id=\"p\">a<span class=\"_deleted\" title=\"T\"><img src=\"x.gif\"/></span><i id=\"i\">b</i></p>",
       "a", 2},
      {"Delete in front of a line break marks it", u"<p id=\"p\">a<br>b</p>", u"p", 2, del(1),
       "<p id=\"p\">a<span class=\"_deleted\" title=\"T\"><br/></span>b</p>", "b", 1},
      {"pasted text in a marker of its own", u"<p id=\"p\">abcd</p>", u"p", 3,
       [](TTrackingHost& H) { (void)H.AddHTMLAtCursor(u"xy"); },
       "<p id=\"p\">ab<span class=\"_added\" title=\"T\">xy</span>cd</p>", nullptr, 0},
      {"pasted markup in a marker of its own", u"<p id=\"p\">abcd</p>", u"p", 3,
       [](TTrackingHost& H) { (void)H.AddHTMLAtCursor(u"<b>x</b> <i>y</i>"); },
       "<p id=\"p\">ab<span class=\"_added\" title=\"T\"><b>x</b> <i>y</i></span>cd</p>", nullptr, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrackingHost h(c.Html);
    const std::string before = Body(h);
    // A wrong id in the table makes PlaceAt return false. The assertion then leaves the whole
    // test, so the cases after it do not run.
    ASSERT_TRUE(h.PlaceAt(c.CaretIn, c.Pos));
    c.Op(h);
    EXPECT_EQ(Titled(h), c.Expected);
    // The paste cases pass nil here, since they check the document only.
    if (c.CaretText) {
      ASSERT_NE(h.Current(), nullptr);
      EXPECT_EQ(Utf16ToUtf8(h.Current()->GetInnerText()), c.CaretText);
      EXPECT_EQ(h.Caret.CurrentChar, c.CaretPos);
    }
    while (h.History->Count() > 0) h.Undo();
    // The loop before this undoes every recorded step, so a case may take one step or several.
    // Only the final document matters here.
    EXPECT_EQ(Body(h), before) << "undo gives the HTML before back";
  }
}

TEST(EditorTrackChanges, SelectionsFieldsAndStringsKeepTheOldTextInMarkers) {
  using TOp = std::function<void(TTrackingHost&)>;
  // The selection from character P0 of element I0's text to before character P1 of element I1's text, deleted.
  auto deleteSelected = [](const char16_t* I0, Integer P0, const char16_t* I1, Integer P1) {
    // Ids and positions are captured by copy, since the returned function runs long after
    // deleteSelected has ended.
    return [=](TTrackingHost& H) {
      TDocSelection* sel = H.Selection();
      sel->SetStartElement(H.TextOf(I0));
      sel->StartPos = P0;
      sel->SetEndElement(H.TextOf(I1));
      // The end position is exclusive: 2 to 5 in "abcdef" selects "bcd".
      sel->EndPos = P1;
      H.DeleteSelection(true, true, true);
    };
  };
  // AddString inserts the text in one call, unlike the character-wise typing of the test before.
  auto addString = [](const char16_t* Text) { return [Text](TTrackingHost& H) { H.AddString(Text); }; };
  struct TCase {
    const char* Name;
    const char16_t* Html;
    const char16_t* CaretIn;
    Integer Pos;
    TOp Op;
    // Text inside an insertion is really removed, other text is kept in a deletion marker. A
    // selection from 2 in the inserted "xyz" to 3 in "efgh" therefore loses "yz" and marks "ef".
    const char* Expected;
    const char* CaretText;  // the caret's run afterwards
    Integer CaretPos;
    // False for strings added without a selection: those cases skip the history and undo checks. A
    // string that replaces a selection does record one.
    Boolean Undoable;  // the command records a snapshot
  } cases[] = {
      {"a selection inside one run: the middle part", u"<p id=\"p\">abcdef</p>", u"p", 1,
       deleteSelected(u"p", 2, u"p", 5), "<p id=\"p\">a<span class=\"_deleted\" title=\"T\">bcd</span>ef</p>", "ef",
       1, true},
      {"a selection across two paragraphs: the tail of one, the head of the other",
       u"<p id=\"p\">abcd</p><p id=\"q\">efgh</p>", u"p", 1, deleteSelected(u"p", 3, u"q", 3),
       "<p id=\"p\">ab<span class=\"_deleted\" title=\"T\">cd</span></p><p id=\"q\"><span class=\"_deleted\" "
       "title=\"T\">ef</span>gh</p>",
       "ab", 3, true},
      {"the parts of one selection in one paragraph form one marker",
       u"<p id=\"p\">ab<b id=\"b\">cd</b><img src=\"x.gif\">ef</p>", u"p", 1,
       [](TTrackingHost& H) {
         TDocSelection* sel = H.Selection();
         sel->SetStartElement(H.TextOf(u"p"));
         sel->StartPos = 2;
         // Child 3 is the text "ef", after "ab", the bold element and the picture. TextOf would
         // not do, as it always takes child 0.
         sel->SetEndElement(H.ById(u"p", 3));
         sel->EndPos = 2;
         H.DeleteSelection(true, true, true);
       },
       "<p id=\"p\">a<span class=\"_deleted\" title=\"T\">b<b id=\"b\">cd</b><img src=\"x.gif\"/>e</span>f</p>",
       "a", 2, true},
      {"a paragraph and a list between are marked whole, in one marker",
       u"<p id=\"p\">abcd</p><p id=\"m\">mid</p><ul><li>one</li></ul><p id=\"q\">efgh</p>", u"p", 1,
       deleteSelected(u"p", 3, u"q", 3),
       "<p id=\"p\">ab<span class=\"_deleted\" title=\"T\">cd</span></p><span class=\"_deleted\" title=\"T\"><p "
       "id=\"m\">mid</p><ul><li>one</li></ul></span><p id=\"q\"><span class=\"_deleted\" title=\"T\">ef</span>gh</p>",
       "ab", 3, true},
      {"a start run selected whole widens to its paragraph selected whole",
       u"<p id=\"p\"><b id=\"b\">bold</b> tail</p><p id=\"q\">efgh</p>", u"p", 1, deleteSelected(u"b", 1, u"q", 2),
       "<span class=\"_deleted\" title=\"T\"><p id=\"p\"><b id=\"b\">bold</b> tail</p></span><p id=\"q\"><span "
       "class=\"_deleted\" title=\"T\">e</span>fgh</p>",
       "fgh", 1, true},
      {"a table between is marked whole",
       u"<p id=\"p\">ab</p><table><tr><td>c1</td><td>c2</td></tr></table><p id=\"q\">ef</p>", u"p", 1,
       deleteSelected(u"p", 2, u"q", 2),
       "<p id=\"p\">a<span class=\"_deleted\" title=\"T\">b</span></p><span class=\"_deleted\" title=\"T\"><table>"
       "<tbody><tr><td>c1</td><td>c2</td></tr></tbody></table></span><p id=\"q\"><span class=\"_deleted\" "
       "title=\"T\">e</span>f</p>",
       "a", 2, true},
      {"selected cells keep their content in markers",
       u"<table><tr><td id=\"a\">ab</td><td id=\"b\">cd</td></tr><tr><td>x</td><td>y</td></tr></table>", u"a", 1,
       deleteSelected(u"a", 2, u"b", 2),
       "<table><tbody><tr><td id=\"a\"><span class=\"_deleted\" title=\"T\">ab</span></td><td id=\"b\"><span "
       "class=\"_deleted\" title=\"T\">cd</span></td></tr><tr><td>x</td><td>y</td></tr></tbody></table>",
       "ab", 1, true},
      {"a table selected whole stays, marked",
       u"<p id=\"p\">z</p><table><tr><td id=\"a\">ab</td><td id=\"b\">cd</td></tr></table>", u"a", 1,
       deleteSelected(u"a", 1, u"b", 3),
       "<p id=\"p\">z</p><span class=\"_deleted\" title=\"T\"><table><tbody><tr><td id=\"a\">ab</td><td "
       "id=\"b\">cd</td></tr></tbody></table></span>",
       "ab", 1, true},
      {"what lies in an insertion goes for real, the rest is marked",
       u"<p id=\"p\">a<span id=\"s\" class=\"_added\" title=\"t\">xyz</span></p><p id=\"q\">efgh</p>", u"p", 1,
       deleteSelected(u"s", 2, u"q", 3),
       "<p id=\"p\">a<span class=\"_added\" id=\"s\" title=\"T\">x</span></p><p id=\"q\"><span "
       "class=\"_deleted\" title=\"T\">ef</span>gh</p>",
       "x", 2, true},
      {"an insertion selected whole at the start goes for real",
       u"<p id=\"p\">a<span id=\"s\" class=\"_added\" title=\"t\">xyz</span></p><p id=\"q\">efgh</p>", u"p", 1,
       deleteSelected(u"s", 1, u"q", 3),
       "<p id=\"p\">a</p><p id=\"q\"><span class=\"_deleted\" title=\"T\">ef</span>gh</p>", "gh", 1, true},
      {"a selection inside an insertion goes for real",
       u"<p id=\"p\">a<span id=\"s\" class=\"_added\" title=\"t\">xyz</span></p>", u"p", 1,
       deleteSelected(u"s", 1, u"s", 3), "<p id=\"p\">a<span class=\"_added\" id=\"s\" title=\"T\">z</span></p>",
       "z", 1, true},
      {"a deleted template field is marked", u"<p id=\"p\">x<xtemplate id=\"f\">name</xtemplate>y</p>", u"f", 1,
       [](TTrackingHost& H) { H.DeleteChar(H.Current(), 1); },
       "<p id=\"p\">x<span class=\"_deleted\" title=\"T\"><xtemplate id=\"f\">name</xtemplate></span>y</p>", "x",
       2, true},
      {"a string inside a run goes into an insertion of its own", u"<p id=\"p\">abcd</p>", u"p", 3,
       addString(u"xy"), "<p id=\"p\">ab<span class=\"_added\" title=\"T\">xy</span>cd</p>", "xy", 3, false},
      {"a string inside an insertion extends it",
       u"<p id=\"p\">a<span id=\"s\" class=\"_added\" title=\"t\">xyz</span></p>", u"s", 2, addString(u"QQ"),
       "<p id=\"p\">a<span class=\"_added\" id=\"s\" title=\"T\">xQQyz</span></p>", "xQQyz", 4, false},
      {"a string replaces the selection, not the paragraph's start", u"<p id=\"p\">abcd</p>", u"p", 1,
       [](TTrackingHost& H) {
         TDocSelection* sel = H.Selection();
         sel->SetStartElement(H.TextOf(u"p"));
         // The caret was placed at 1 while the selection covers "bc", from 2 to 4. The new text
         // has to follow the marked "bc"; inserted at the old caret it would land before the "a".
         sel->StartPos = 2;
         sel->SetEndElement(H.TextOf(u"p"));
         sel->EndPos = 4;
         H.AddString(u"xy");
       },
       "<p id=\"p\">a<span class=\"_deleted\" title=\"T\">bc</span><span class=\"_added\" title=\"T\">xy</span>d</p>",
       "xy", 3, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrackingHost h(c.Html);
    const std::string before = Body(h);
    ASSERT_TRUE(h.PlaceAt(c.CaretIn, c.Pos));
    c.Op(h);
    EXPECT_EQ(Titled(h), c.Expected);
    ASSERT_NE(h.Current(), nullptr);
    EXPECT_EQ(Utf16ToUtf8(h.Current()->GetInnerText()), c.CaretText);
    EXPECT_EQ(h.Caret.CurrentChar, c.CaretPos);
    EXPECT_TRUE(h.Modified);
    if (!c.Undoable) continue;
    // A selection may leave several markers, for instance one in each of two paragraphs, yet it is
    // a single undo step.
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before) << "one undo gives the HTML before back";
  }
}

// A row deleted for real and a tracked deletion of it accepted leave the same table; a second tracked deletion of a
// row keeps the first author's title.
TEST(EditorTrackChanges, RowDeletedOrAcceptedLeavesTheSameTable) {
  // Two columns, four rows: "b" spans rows 0 and 1, "c" rows 1 to 3.
  const char16_t* html =
      u"<table id=\"t\"><tr><td>a</td><td rowspan=\"2\">b</td></tr><tr><td rowspan=\"3\">c</td></tr>"
      u"<tr><td>e</td></tr><tr><td>f</td></tr></table>";
  // The cells left: only those that start in the row and span no row below it go.
  const Integer cellsLeft[] = {4, 5, 4, 4};
  // Of the five cells, deleting row 0 removes "a" and hands "b" down, leaving 4. In row 1 only "c"
  // starts, and it reaches further down, so all 5 stay. Rows 2 and 3 lose "e" and "f".
  for (Integer row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    TTestEditorHost plain(html);
    plain.DeleteTableRow(dynamic_cast<TTableElement*>(plain.ById(u"t")), row);
    TTrackingHost tracked(html);
    tracked.DeleteTableRow(dynamic_cast<TTableElement*>(tracked.ById(u"t")), row);
    const std::string once = Body(tracked);
    // Another author makes a rewritten title visible. That is why Body is compared here and not
    // Titled, which would hide the difference.
    tracked.fAuthor = u"Bo";
    tracked.DeleteTableRow(dynamic_cast<TTableElement*>(tracked.ById(u"t")), row);
    EXPECT_EQ(Body(tracked), once) << "the first author's title stays";
    // Marking a row that is already marked adds no undo step.
    EXPECT_EQ(tracked.History->Count(), 1);
    tracked.ApplyAllChanges();
    // The host without tracking removed the row at once, the other marked it and then accepted.
    // Both ways must handle row spans alike.
    EXPECT_EQ(Body(tracked), Body(plain));
    auto* t = dynamic_cast<TTableElement*>(plain.ById(u"t"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->RowCount, 3);
    EXPECT_EQ(CountTag(t, u"td"), cellsLeft[row]) << Body(plain);
  }
}

// A row marked deleted, then a selection from the table's cell to cells of loaded markup outside any table, taken
// as cells: every cell marked is in the second undo step, and undoing both gives the HTML back.
TEST(EditorTrackChanges, CellsSelectedOutsideTheStartsTableUndoneWhole) {
  TTrackingHost h(u"<table><tr c\u0007=\"c\u0007\" \uFFFD=\"\uFFFD\" \uFFFDlass=\"_deleted\"><td rowspan=\"3\">a</td>"
                  u"<td>b\u0007\uFFFD\uFFFD\uFFFD</td></tr><tr></tr></table><tdtd><td>b\u0007\uFFFD\uFFFD\uFFFD</td><tr>"
                  u"<td>&gt;<p>x<img src=\"y.gif\">z</p></td></tr></tdtd>");
  const std::string before = Body(h);
  TTableElement* t = nullptr;
  // The table has no id to look up, so the walk stops at the first element that is a table.
  for (TElement* e = h.Doc.get(); e && !t; e = e->NextElement()) t = dynamic_cast<TTableElement*>(e);
  ASSERT_NE(t, nullptr);
  // This records the first undo step, and the selection deleted below has to record its own on top
  // of it.
  h.DeleteTableRow(t, 0);
  h.Selection()->SetAbsoluteStart(6);
  h.Selection()->SetAbsoluteEnd(15);
  h.DeleteSelection(true, true, true);
  // Taken before the undo, which would wipe out the state that the failure message has to show.
  const std::string after = Body(h);
  while (h.CanUndo()) h.Undo();
  EXPECT_EQ(Body(h), before) << "after the deletion: " << after;
}

TEST(EditorTrackChanges, HtmlIntoAnEmptyDocumentIsOneInsertion) {
  TTrackingHost h(u"");
  // No caret is placed first: the empty document has no run to put it in. The insertion must still
  // succeed, and its marker is a div around the pasted paragraph.
  ASSERT_NE(h.AddHTMLAtCursor(u"<p>new</p>"), nullptr);
  EXPECT_EQ(Titled(h), "<div class=\"_added\" title=\"T\"><p>new</p></div>");
}

// Outside text stays text: a name or a title holding markup ends no attribute and adds no element, in the document
// or in the report.
TEST(EditorTrackChanges, HostileNamesAndTitlesStayText) {
  // Each name tries another way out of its place: a quote that ends the attribute, an element, a
  // quote followed by a new attribute, an entity that must not be read as already escaped, and a
  // single quote.
  for (const char16_t* author : {u"a\"b", u"<script>alert(1)</script>", u"x\" onmouseover=\"y", u"&amp;<b>", u"'>"}) {
    TTrackingHost h(u"<p id=\"p\"><i id=\"i\">w</i></p>", author);
    TElement* m = h.MarkAdded(h.ById(u"i"));
    ASSERT_NE(m, nullptr);
    const String title = m->GetAttribute(u"title");
    // The title is itself markup, so the name is escaped once inside it, and 3 is the length of
    // "<b>". Writing the attribute escapes the whole title a second time, and reading it back must
    // undo only that second layer.
    EXPECT_EQ(title.substr(0, 3 + EscapeHTML(author).size()), u"<b>" + EscapeHTML(author));
    // The document written and read again: the same title, no new attribute, no new element.
    TTestEditorHost again(h.Doc->Body()->GetInnerHTML());
    // The marker has no id, but it was put around "i", so it is found as that element's parent.
    TElement* span = again.ById(u"i")->Parent();
    EXPECT_EQ(span->GetAttribute(u"title"), title);
    EXPECT_FALSE(span->HasAttribute(u"onmouseover"));
    EXPECT_EQ(CountTag(again.Doc->Body(), u"script"), 0);
    // The report takes the editor's own title as it stands: the name inside it is escaped.
    const std::string report = Utf16ToUtf8(again.ChangesReport());
    EXPECT_EQ(report.find("<script"), std::string::npos) << report;
    // The search includes the plain quote, because the words themselves may appear in the report
    // as escaped text.
    EXPECT_EQ(report.find("onmouseover=\"y"), std::string::npos) << report;
  }
  // A title of a pasted document and marked text that look like markup are escaped into the report.
  TTestEditorHost pasted(
      u"<p><span class=\"_deleted\" title=\"<img src=x onerror=alert(1)>\">&lt;script&gt;</span>"
      u"<span class=\"_added\" title=\"<b>x</b> <i>y</i>\">z</span></p>");
  const std::string report = Utf16ToUtf8(pasted.ChangesReport());
  EXPECT_EQ(report.find("<img"), std::string::npos) << report;
  EXPECT_EQ(report.find("<script"), std::string::npos) << report;
  // The report's own icons are i elements with a class, so the search needs the "y" to hit only
  // the title's markup. That title begins like one of the editor's own, and the extra element
  // after the bold name has to get it escaped.
  EXPECT_EQ(report.find("<i>y"), std::string::npos) << report;
  // Escaped, not dropped: the reader of the report still sees the foreign title and the marked
  // text as they were written.
  EXPECT_NE(report.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << report;
  EXPECT_NE(report.find("&lt;script&gt;"), std::string::npos) << report;
}

}  // namespace
}  // namespace ht
