// Enter, line breaks, Delete and Backspace on a window-less host: each case places the caret, runs one command, and
// compares the document's HTML after it; then one undo must give back exactly the HTML before it.
#include <gtest/gtest.h>

#include <string>

#include "elements/image_element.h"

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"

namespace ht {
namespace {

// Serialises the tree, so the result differs from the source the cases are built from: attribute
// values gain quotes, a table gains its tbody, and a no-break space comes out as &nbsp;. UTF-8
// lets it be compared with the narrow Expected strings.
std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

// Break and SoftBreak both end in AddLineBreak and differ only in its last argument. That argument
// decides whether a break at a paragraph's end makes a new paragraph or stays inside as a br.
enum class TOp { Enter, Break, SoftBreak, Delete, Backspace };

struct TEditCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Id;  // the caret goes into this element's child node Child at position Pos
  // Child -1 takes the element's NextLineElement instead of a direct child, for text that sits
  // deeper, as in a bold wrapper. Pos counts UTF-16 units from 1: in "abc" 1 is in front of the a
  // and 4 is behind the c.
  Integer Child, Pos;
  TOp Op;
  const char* Expected;
};

// Works on the caret the caller has already placed. Return values are dropped because the cases
// judge a command by the document it leaves. DeleteChar is told its place, while the other
// commands find it from the host.
void RunOp(TTestEditorHost& H, TOp Op) {
  switch (Op) {
    case TOp::Enter: (void)H.SplitBlockAtCursor(true); break;
    case TOp::Break: (void)H.AddLineBreak(nullptr, true, false); break;
    case TOp::SoftBreak: (void)H.AddLineBreak(nullptr, true, true); break;
    case TOp::Delete: H.DeleteChar(H.Current(), H.Caret.CurrentChar); break;
    case TOp::Backspace: H.DeletePreviousChar(); break;
  }
}

// N is deduced so that a plain array can be passed by reference and still be walked with a
// range-for. A new host per case keeps one case's history and caret out of the next.
template <size_t N>
void RunCases(const TEditCase (&Cases)[N]) {
  for (const TEditCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    // Taken from the parsed document, not from c.Html, since undo is compared in serialised form
    // and the two texts differ even when nothing was edited.
    const std::string before = Body(h);
    TElement* at = c.Child >= 0 ? h.ById(c.Id, c.Child) : h.ById(c.Id)->NextLineElement();
    // A failed ASSERT returns from this helper, so the remaining cases of the table are not run;
    // the EXPECT checks below let the loop go on.
    ASSERT_NE(at, nullptr);
    (void)h.CarettoElement(at, c.Pos, true, false);
    RunOp(h, c.Op);
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_NE(h.Current(), nullptr);
    // A single call on purpose: a command that recorded its work as several steps would leave part
    // of it behind and fail the next comparison. A case whose command changes nothing must come
    // through this unchanged as well.
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// Position 3 in "abcd" lies between b and c, so the halves are "ab" and "cd". A block split in its
// text keeps its attributes on both halves, id included, while the block made at a block's end
// starts without them. A lone no-break space counts as an empty item: at top level it is replaced
// by a new paragraph, but in a nested list the item itself moves out, which is why its id survives
// there.
TEST(EditorNewline, EnterSplitsTheBlockAtTheCaret) {
  const TEditCase cases[] = {
      {"end of the last paragraph", u"<p id=a>abc</p>", u"a", 0, 4, TOp::Enter, "<p id=\"a\">abc</p><p>&nbsp;</p>"},
      {"middle of a paragraph", u"<p id=a>abcd</p>", u"a", 0, 3, TOp::Enter,
       "<p id=\"a\">ab</p><p id=\"a\">cd</p>"},
      {"start of a paragraph", u"<p id=a>abcd</p>", u"a", 0, 1, TOp::Enter, "<p id=\"a\">&nbsp;</p><p id=\"a\">abcd</p>"},
      {"inline formatting kept on both sides", u"<p>a<b id=b>bcd</b></p>", u"b", 0, 2, TOp::Enter,
       "<p>a<b id=\"b\">b</b></p><p><b id=\"b\">cd</b></p>"},
      {"items split", u"<ul><li id=a>abcd</li></ul>", u"a", 0, 3, TOp::Enter,
       "<ul><li id=\"a\">ab</li><li id=\"a\">cd</li></ul>"},
      {"a new item at an item's end", u"<ul><li id=a>ab</li></ul><p>x</p>", u"a", 0, 3, TOp::Enter,
       "<ul><li id=\"a\">ab</li><li>&nbsp;</li></ul><p>x</p>"},
      {"the empty last item leaves a top-level list", u"<ul><li>ab</li><li id=e>&nbsp;</li></ul>", u"e", 0, 1,
       TOp::Enter, "<ul><li>ab</li></ul><p>&nbsp;</p>"},
      {"the empty last item moves out of a nested list",
       u"<ul><li>a<ul><li>b</li><li id=e>&nbsp;</li></ul></li></ul>", u"e", 0, 1, TOp::Enter,
       "<ul><li>a<ul><li>b</li></ul></li><li id=\"e\">&nbsp;</li></ul>"},
      {"a term gives a definition", u"<dl><dt id=t>term</dt></dl>", u"t", 0, 5, TOp::Enter,
       "<dl><dt id=\"t\">term</dt><dd>&nbsp;</dd></dl>"},
      {"a definition gives a term", u"<dl><dd id=d>def</dd></dl>", u"d", 0, 4, TOp::Enter,
       "<dl><dd id=\"d\">def</dd><dt>&nbsp;</dt></dl>"},
      {"a heading is followed by a paragraph", u"<h1 id=h>Title</h1>", u"h", 0, 6, TOp::Enter,
       "<h1 id=\"h\">Title</h1><p>&nbsp;</p>"},
  };
  RunCases(cases);
}


// A br at the end of a paragraph or cell is followed by a no-break space, so that the caret has
// text to stand in. A hard break in an item splits it without copying the id, unlike Enter. In the
// pre case position 7 is behind four spaces and "ab"; the new line repeats the four spaces, and
// the break is written as CR LF text, not as a br.
TEST(EditorNewline, LineBreaksGoWhereTheCaretIs) {
  const TEditCase cases[] = {
      {"a break inside text", u"<p id=a>abcd</p>", u"a", 0, 3, TOp::SoftBreak, "<p id=\"a\">ab<br/>cd</p>"},
      {"a hard break at a paragraph's end makes a paragraph", u"<p id=a>ab</p>", u"a", 0, 3, TOp::Break,
       "<p id=\"a\">ab</p><p>&nbsp;</p>"},
      {"a soft break at a paragraph's end keeps a caret stop after it", u"<p id=a>ab</p>", u"a", 0, 3,
       TOp::SoftBreak, "<p id=\"a\">ab<br/>&nbsp;</p>"},
      {"a hard break in a list item splits the item", u"<ul><li id=a>abcd</li></ul>", u"a", 0, 3, TOp::Break,
       "<ul><li id=\"a\">ab</li><li>cd</li></ul>"},
      {"a hard break at a cell's end stays in the cell", u"<table><tr><td id=c>ab</td></tr></table>", u"c", 0, 3,
       TOp::Break, "<table><tbody><tr><td id=\"c\">ab<br/>&nbsp;</td></tr></tbody></table>"},
      {"a paragraph before a first-cell table", u"<table><tr><td id=c>ab</td></tr></table>", u"c", 0, 1,
       TOp::Break, "<p><br/></p><table><tbody><tr><td id=\"c\">ab</td></tr></tbody></table>"},
      {"the pre indent", u"<pre id=p>    abcd\nx</pre>", u"p", 0, 7, TOp::SoftBreak,
       "<pre id=\"p\">    ab\r\n    cd\nx</pre>"},
  };
  RunCases(cases);
}

// In the surrogate cases the a is unit 1, the pair units 2 and 3, and the b unit 4; Delete at 2
// and Backspace at 4 must both take units 2 and 3 together. Joining keeps the first paragraph's
// tag, so its id stays when it has one and the second one's id is lost. Backspace at the start of
// a cell changes nothing, because cells do not join.
TEST(EditorDelete, DeleteAndBackspaceTakeOneCharacterOrJoin) {
  const TEditCase cases[] = {
      {"abc to ac", u"<p id=a>abc</p>", u"a", 0, 2, TOp::Delete, "<p id=\"a\">ac</p>"},
      {"backspace abc to ac", u"<p id=a>abc</p>", u"a", 0, 3, TOp::Backspace, "<p id=\"a\">ac</p>"},
      {"a surrogate pair goes as one", u"<p id=a>a\U0001F600b</p>", u"a", 0, 2, TOp::Delete, "<p id=\"a\">ab</p>"},
      {"a pair goes as one backwards", u"<p id=a>a\U0001F600b</p>", u"a", 0, 4, TOp::Backspace,
       "<p id=\"a\">ab</p>"},
      {"joining a paragraph", u"<p id=a>ab</p><p>cd</p>", u"a", 0, 3, TOp::Delete, "<p id=\"a\">abcd</p>"},
      {"backspace joins a paragraph", u"<p>ab</p><p id=b>cd</p>", u"b", 0, 1, TOp::Backspace, "<p>abcd</p>"},
      {"a following table removed", u"<p id=a>ab</p><table><tr><td>x</td></tr></table>", u"a", 0, 3, TOp::Delete,
       "<p id=\"a\">ab</p>"},
      {"an empty one-item list removed", u"<p id=a>ab</p><ul><li></li></ul><p>z</p>", u"a", 0, 3, TOp::Delete,
       "<p id=\"a\">ab</p><p>z</p>"},
      {"a line break removed", u"<p id=a>ab<br>cd</p>", u"a", 0, 3, TOp::Delete, "<p id=\"a\">abcd</p>"},
      {"the placeholder left by a bold word", u"<p>x</p><p id=a><b>c</b></p>", u"a", -1, 1, TOp::Delete,
       "<p>x</p><p id=\"a\">&nbsp;</p>"},
      {"cells kept apart", u"<table><tr><td>ab</td><td id=c>cd</td></tr></table>", u"c", 0, 1, TOp::Backspace,
       "<table><tbody><tr><td>ab</td><td id=\"c\">cd</td></tr></tbody></table>"},
      {"backspace at the document's start takes an empty paragraph before it", u"<p></p><p id=b>cd</p>", u"b", 0, 1,
       TOp::Backspace, "<p id=\"b\">cd</p>"},
      {"the first item of a longer list leaves it", u"<ul><li id=a>ab</li><li>cd</li></ul>", u"a", 0, 1,
       TOp::Backspace, "<p>ab</p><ul><li>cd</li></ul>"},
  };
  RunCases(cases);
}

struct TSelectionCase {
  const char* Name;
  const char16_t* Html;
  // Start is included and End is not. Paragraph ends take no position: in abc, mid, def the range
  // 2 to 8 covers b, c, m, i, d and the d of "def", leaving "aef". A table takes one in front of
  // its text: with cell "ab" and paragraph "cd", 1 is the table, a is 2, b is 3 and c is 4, so 1
  // to 5 leaves "d".
  Integer Start, End;  // absolute selection positions (2, 4 selects the second and third character); 0, -1 all
  const char* Expected;
};

// What the deletion empties is removed with its wrappers, be it an inline element, a list or a
// box, except where the caret would lose its place: an emptied paragraph or cell then keeps a
// no-break space.
TEST(EditorDelete, DeletingTheSelectionKeepsACaretStop) {
  const TSelectionCase cases[] = {
      {"inside one run", u"<p>abcdef</p>", 2, 4, "<p>adef</p>"},
      {"a whole run leaves the placeholder", u"<p>x</p><p><b>abc</b></p>", 2, 5, "<p>x</p><p>&nbsp;</p>"},
      {"a run inside a line goes with its wrapper", u"<p>x<b>abc</b>y</p>", 2, 5, "<p>xy</p>"},
      {"across paragraphs the end blocks join", u"<p>abc</p><p>mid</p><p>def</p>", 2, 8, "<p>aef</p>"},
      {"a whole first paragraph goes", u"<p>abc</p><p>def</p>", 1, 5, "<p>ef</p>"},
      {"a run selected whole widens to its wrapper", u"<p>x<b>abc</b></p><p>def</p>", 2, 6, "<p>xef</p>"},
      {"list items join", u"<ul><li>abc</li><li>def</li></ul>", 2, 5, "<ul><li>aef</li></ul>"},
      {"a list emptied by the join goes", u"<p>abc</p><ul><li>def</li></ul>", 2, 5, "<p>aef</p>"},
      {"an end run selected whole goes with its wrapper", u"<p>abc</p><p><i>de</i>f</p>", 2, 6, "<p>af</p>"},
      {"a box emptied by the end's removal goes", u"<p>abc</p><div><p>x</p><p>de</p></div><p>f</p>", 2, 7,
       "<p>a</p><p>f</p>"},
      {"a cell emptied from its start keeps a caret stop", u"<table><tr><td>ab</td></tr></table><p>cd</p>", 1, 5,
       "<table><tbody><tr><td>&nbsp;</td></tr></tbody></table><p>d</p>"},
      {"paragraphs join inside a cell", u"<table><tr><td><p>abc</p><p>def</p></td><td>x</td></tr></table>", 3, 6,
       "<table><tbody><tr><td><p>aef</p></td><td>x</td></tr></tbody></table>"},
      {"select-all to one paragraph", u"<p>abc</p><ul><li>d</li></ul>", 0, -1, "<p>&nbsp;</p>"},
  };
  for (const TSelectionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const std::string before = Body(h);
    // A negative End stands for the whole document, which is selected through SelectAll because
    // the table cannot know the last position.
    if (c.End < 0) {
      h.SelectAll();
    } else {
      h.Selection()->SetAbsoluteStart(c.Start);
      h.Selection()->SetAbsoluteEnd(c.End);
    }
    h.DeleteSelection(true, true, true);
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_FALSE(h.Selected());
    EXPECT_NE(h.Current(), nullptr);
    // Removing text, joining blocks and adding the placeholder must be recorded as one step. It is
    // counted before Undo, so that the comparison after it covers the entire edit.
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// The selection runs from one cell's text to another's. Cells a to b cover the first row, so the
// table stays with two emptied cells; a to d cover all four, and the table is removed.
TEST(EditorDelete, ACellSelectionEmptiesItsCellsOrTakesTheWholeTable) {
  struct TCase {
    const char* Name;
    const char16_t *From, *To;
    const char* Expected;
  } cases[] = {
      {"part of the table: each selected cell holds a no-break space", u"a", u"b",
       "<p>x</p><table><tbody><tr><td id=\"a\">&nbsp;</td><td id=\"b\">&nbsp;</td></tr><tr><td id=\"c\">three</td>"
       "<td id=\"d\">four</td></tr></tbody></table><p>y</p>"},
      {"the whole table goes", u"a", u"d", "<p>x</p><p>y</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(u"<p>x</p><table><tr><td id=a>one</td><td id=b>two</td></tr><tr><td id=c>three</td>"
                      u"<td id=d>four</td></tr></table><p>y</p>");
    const std::string before = Body(h);
    h.Selection()->SetStartElement(h.TextOf(c.From));
    h.Selection()->StartPos = 1;
    h.Selection()->SetEndElement(h.TextOf(c.To));
    // Position 3 is inside "two" and "four", not at their end, yet the cell is emptied whole: in
    // cell mode the text positions do not limit what goes.
    h.Selection()->EndPos = 3;
    // If the selection were not in cell mode, the deletion below would exercise the ordinary text
    // path, so the test stops here.
    ASSERT_TRUE(h.Selection()->CellMode);
    h.DeleteSelection(true, true, true);
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_FALSE(h.Selected());
    EXPECT_NE(h.Current(), nullptr);
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// A character deleted inside a run lays out only what it touched: the caret and the lines stand where a full
// relayout of the document puts them, also when the paragraph loses a line and what follows moves up.
TEST(EditorDelete, ARelayoutAfterADeletionMatchesAFullOne) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Integer Pos;
    TOp Op;
    // False is checked too: the following paragraph must then not have moved up. In the 75px box,
    // position 11 is behind the final c; without that letter the second word fits on the first
    // line again, and the paragraph below rises.
    Boolean Moves;  // what follows moves up
  } cases[] = {
      {"inside a line", u"<p id=a>abcdef</p><p id=n>next</p>", 3, TOp::Delete, false},
      {"a paragraph loses a line", u"<div style=\"width:75px\"><p id=a>aaaa bbbbc</p></div><p id=n>next</p>",
       11, TOp::Backspace, true},
      {"in a table cell", u"<table><tr><td id=a>abcdef</td><td>x</td></tr></table><p id=n>next</p>", 4,
       TOp::Backspace, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    (void)h.CarettoElement(h.TextOf(u"a"), c.Pos, true, false);
    // Must be read before the command, which lays out the document itself.
    const Single topBefore = h.ById(u"n")->OuterRect.Top;
    RunOp(h, c.Op);
    EXPECT_EQ(h.ById(u"n")->OuterRect.Top < topBefore, c.Moves);
    // These are the results of the partial layout. They are saved before Relayout replaces them,
    // and the caret is updated after it, so that both sets of coordinates come from their own
    // layout. The comparison is exact, with no tolerance.
    const Integer x = h.Caret.X, y = h.Caret.Y;
    const Single nextTop = h.ById(u"n")->OuterRect.Top;
    h.Relayout();
    h.UpdateCaret();
    EXPECT_EQ(h.Caret.X, x);
    EXPECT_EQ(h.Caret.Y, y);
    EXPECT_EQ(h.ById(u"n")->OuterRect.Top, nextTop);
  }
}

// "one two" has seven characters, so position 8 is its end. Once "two" is gone the space ends the
// paragraph, where a plain one would collapse, so it is kept as a no-break space. Undo has to
// bring the ordinary space back.
TEST(EditorDelete, CtrlBackspaceTakesTheWordBeforeTheCaretAsOneStep) {
  TTestEditorHost h(u"<p id=a>one two</p>");
  (void)h.CarettoElement(h.TextOf(u"a"), 8, true, false);
  h.DeletePreviousWord();
  EXPECT_EQ(Body(h), "<p id=\"a\">one&nbsp;</p>");
  EXPECT_EQ(h.History->Count(), 1);
  h.Undo();
  EXPECT_EQ(Body(h), "<p id=\"a\">one two</p>");
}

// Where the caret stands decides what is split. Inside a text, the text is divided and the rule
// stays in the paragraph. Between two runs the paragraph itself is divided, and both parts carry
// its id. With nothing in front of the caret, the rule goes before the paragraph and nothing is
// split.
TEST(EditorNewline, AHorizontalRuleGoesAtTheCaret) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Integer Pos;  // in the paragraph's last text
    const char* Expected;
  } cases[] = {
      {"inside text", u"<p id=a>abcd</p>", 3, "<p id=\"a\">ab<hr/>cd</p>"},
      {"a paragraph split at its second run", u"<p id=a><b>x</b>cd</p>", 1,
       "<p id=\"a\"><b>x</b></p><hr/><p id=\"a\">cd</p>"},
      {"in front of a paragraph", u"<p id=a>cd</p>", 1, "<hr/><p id=\"a\">cd</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const std::string before = Body(h);
    // The last child is the text in each case: with a bold run in front, Count is 2 and node 1 is
    // "cd".
    TElement* p = h.ById(u"a");
    (void)h.CarettoElement(AsElement(p->GetNode(p->Count() - 1)), c.Pos, true, false);
    EXPECT_NE(h.AddHR(), nullptr);
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// With the option on, the new paragraph takes the alignment and the bold wrapper, but not the id.
// In the list case the alignment comes from the ul, since the paragraph that replaces the item no
// longer stands inside it.
TEST(EditorNewline, EnterCarriesTheFormattingWhenAskedTo) {
  struct TCase {
    const char* Name;
    Boolean Preserve;
    const char* Expected;
    // Html and Pos have defaults, so a case that leaves them out uses this bold paragraph with the
    // caret behind "abc"; the list case sets both.
    const char16_t* Html = u"<p id=a style=\"text-align:right\"><b>abc</b></p>";
    Integer Pos = 4;
  } cases[] = {
      {"an empty last item leaves its list with the alignment", true,
       "<ul style=\"text-align:center\"><li>x</li></ul><p style=\"text-align:center;\">&nbsp;</p>",
       u"<ul style=\"text-align:center\"><li>x</li><li id=a>&nbsp;</li></ul>", 1},
      {"bold, right-aligned text carried", true,
       "<p id=\"a\" style=\"text-align:right\"><b>abc</b></p><p style=\"text-align:right;\"><b>&nbsp;</b></p>"},
      {"nothing carried by default", false, "<p id=\"a\" style=\"text-align:right\"><b>abc</b></p><p>&nbsp;</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    h.fPreserveStyleOnNewBlock = c.Preserve;
    const std::string before = Body(h);
    (void)h.CarettoElement(h.ById(u"a")->NextLineElement(), c.Pos, true, false);
    // Null is the expected result here although the block has been split, so it must not be read
    // as a failure.
    EXPECT_EQ(h.SplitBlockAtCursor(true), nullptr);
    EXPECT_EQ(Body(h), c.Expected);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// Objects at the caret: each case places the caret in the paragraph's text, inserts, and compares; one undo gives
// back the HTML before it.
TEST(EditorInsert, ObjectsGoAtTheCaretAsOneUndoStep) {
  // FootnoteAfterSelection first places the caret at 1 and then selects 2 to 4, which is "bc"; the
  // note lands behind the c, so the selection's end wins over the caret. SplitToRoot divides the
  // paragraph and the div around it, and puts an empty paragraph between the halves.
  enum class TKind { Footnote, FootnoteAfterSelection, ImageUrl, ImageBytes, SplitToRoot };
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Integer Pos;
    TKind Kind;
    const char* Expected;
  } cases[] = {
      {"a footnote at the caret, its text escaped", u"<p id=a>abcd</p>", 3, TKind::Footnote,
       "<p id=\"a\">ab<span class=\" footnote\" style=\"float:footnote\">&lt;b&gt; &amp; x</span>cd</p>"},
      {"a footnote after the selection", u"<p id=a>abcd</p>", 1, TKind::FootnoteAfterSelection,
       "<p id=\"a\">abc<span class=\" footnote\" style=\"float:footnote\">&lt;b&gt; &amp; x</span>d</p>"},
      {"an image in a word", u"<p id=a>abcd</p>", 3, TKind::ImageUrl,
       "<p id=\"a\">ab<img height=\"10\" src=\"pic.png\" width=\"20\"/>cd</p>"},
      {"an image from bytes", u"<p id=a>abcd</p>", 3, TKind::ImageBytes,
       "<p id=\"a\">ab<img src=\"data:image/png;base64,AQID\"/>cd</p>"},
      {"every block split down to the body", u"<div id=d><p id=a>abcd</p><p>e</p></div>", 3, TKind::SplitToRoot,
       "<div id=\"d\"><p id=\"a\">ab</p></div><p>&nbsp;</p><div id=\"d\"><p id=\"a\">cd</p><p>e</p></div>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const std::string before = Body(h);
    TTextElement* t = h.TextOf(u"a");
    (void)h.CarettoElement(t, c.Pos, true, false);
    switch (c.Kind) {
      case TKind::Footnote:
        EXPECT_NE(h.InsertFootnote(u"<b> & x"), nullptr);
        // The caret ends up behind the note, at the start of the text split off, so typing goes on
        // in the paragraph and not in the footnote.
        EXPECT_EQ(Utf16ToUtf8(AsTextElement(h.Current())->Text), "cd");
        EXPECT_EQ(h.Caret.CurrentChar, 1);
        break;
      case TKind::FootnoteAfterSelection:
        h.Selection()->SetStartElement(t);
        h.Selection()->StartPos = 2;
        h.Selection()->SetEndElement(t);
        h.Selection()->EndPos = 4;
        EXPECT_NE(h.InsertFootnote(u"<b> & x"), nullptr);
        break;
      case TKind::ImageUrl: EXPECT_NE(h.AddImageAtCursor(u"pic.png", 20, 10, u""), nullptr); break;
      // The bytes 1, 2, 3 are AQID in base64. No size is passed, so the image gets no width or
      // height attribute.
      case TKind::ImageBytes: EXPECT_NE(h.AddImageAtCursor(TBytes{1, 2, 3}, u"", u"png", u""), nullptr); break;
      case TKind::SplitToRoot: h.SplitBlocktoRoot(t, c.Pos); break;
    }
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_NE(h.Current(), nullptr);
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// The flag is false only at position 1, where the rule goes in front of the whole text. At 3 the
// text is split around the rule, and at 5, behind the d, the rule follows it; both report true.
TEST(EditorInsert, InsertElementToTellsWhetherTheCaretPassesTheElement) {
  struct TCase {
    const char* Name;
    Integer Pos;
    Boolean Moves;
    const char* Expected;
  } cases[] = {
      {"in front of the text", 1, false, "<p id=\"a\"><hr/>abcd</p>"},
      {"into the split text", 3, true, "<p id=\"a\">ab<hr/>cd</p>"},
      {"after the text", 5, true, "<p id=\"a\">abcd<hr/></p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(u"<p id=a>abcd</p>");
    const std::string before = Body(h);
    // Starts as the opposite of the expected answer, so a call that left the flag unset would
    // fail.
    Boolean moves = !c.Moves;
    std::unique_ptr<TElement> hr = h.Doc->CreateElement(u"hr");
    // release gives up the pointer's ownership, so nothing in this test frees the rule after the
    // call.
    ASSERT_TRUE(h.InsertElementTo(hr.release(), h.TextOf(u"a"), c.Pos, moves));
    EXPECT_EQ(moves, c.Moves);
    EXPECT_EQ(Body(h), c.Expected);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// A format that could end the data URL's media type is not written into it.
TEST(EditorInsert, AnImageFormatCannotReachIntoTheDataUrl) {
  TTestEditorHost h(u"<p id=a>ab</p>");
  (void)h.CarettoElement(h.TextOf(u"a"), 2, true, false);
  // In a data URL a semicolon starts a parameter and the first comma starts the data. The whole
  // format is given up for "bitmap" rather than cut down to "png", while the bytes still come out
  // as AQID.
  TImageElement* img = h.AddImageAtCursor(TBytes{1, 2, 3}, u"", u"png;x=\"y\",AAAA", u"");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(Utf16ToUtf8(img->Url()), "data:image/bitmap;base64,AQID");
}

}  // namespace
}  // namespace ht
