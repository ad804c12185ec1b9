// The caret's moves on a window-less host: characters (surrogate pairs, objects, the end of a table that ends the
// document), words, line and paragraph ends, up and down with the remembered column and the table-column rule, the
// cell moves, a read-only editor that only scrolls, and the character and word at the caret.
#include <gtest/gtest.h>

#include <functional>

#include "editor/editor_test_host.h"
#include "layout/line_blocks.h"

namespace ht {
namespace {

using TMove = std::function<void(TTestEditorHost&)>;

struct TMoveCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* FromId;  // the caret starts in this element's first child
  Integer FromPos;
  TMove Move;
  const char16_t* ToId;  // nullptr: no current element; u"": the document's last child of the body's last child
  Integer ToPos;
};

void RunMoveCases(const std::vector<TMoveCase>& Cases) {
  for (const TMoveCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    TElement* from = h.ById(c.FromId, 0);
    ASSERT_NE(from, nullptr);
    (void)h.CarettoElement(from, c.FromPos, true, false);
    c.Move(h);
    if (!c.ToId) {
      EXPECT_EQ(h.Current(), nullptr);
      continue;
    }
    ASSERT_NE(h.Current(), nullptr);
    EXPECT_EQ(h.Current(), h.ById(c.ToId, 0)) << Utf16ToUtf8(h.Current()->Content());
    EXPECT_EQ(h.Caret.CurrentChar, c.ToPos);
  }
}

const TMove kNext = [](TTestEditorHost& h) { (void)h.CaretNext(); };
const TMove kPrev = [](TTestEditorHost& h) { (void)h.CaretPrevious(false); };
const TMove kNextWord = [](TTestEditorHost& h) { h.CaretNextWord(); };
const TMove kPrevWord = [](TTestEditorHost& h) { h.CaretPreviousWord(); };
const TMove kLineStart = [](TTestEditorHost& h) { h.CaretLineStart(); };
const TMove kLineEnd = [](TTestEditorHost& h) { h.CaretLineEnd(); };
const TMove kParaStart = [](TTestEditorHost& h) { h.CaretParaStart(); };
const TMove kParaEnd = [](TTestEditorHost& h) { h.CaretParaEnd(); };
const TMove kEnd = [](TTestEditorHost& h) { h.CaretEnd(); };
const TMove kNextCell = [](TTestEditorHost& h) { h.CaretNextCell(); };
const TMove kPrevCell = [](TTestEditorHost& h) { h.CaretPreviousCell(); };
const TMove kFirstCell = [](TTestEditorHost& h) { h.CaretFirstCell(); };
const TMove kLastCell = [](TTestEditorHost& h) { h.CaretLastCell(); };

TEST(EditorCaretMoves, ByCharacterWordLineAndParagraph) {
  RunMoveCases({
      {"next over a surrogate pair", u"<p id=a>a\U0001F600b</p>", u"a", 2, kNext, u"a", 4},
      {"previous over a surrogate pair", u"<p id=a>a\U0001F600b</p>", u"a", 4, kPrev, u"a", 2},
      {"next into the following paragraph", u"<p id=a>ab</p><p id=b>cd</p>", u"a", 3, kNext, u"b", 1},
      {"previous into the paragraph before", u"<p id=a>ab</p><p id=b>cd</p>", u"b", 1, kPrev, u"a", 3},
      {"next at the document end stays", u"<p id=a>ab</p>", u"a", 3, kNext, u"a", 3},
      {"next word stops in front of the next word", u"<p id=a>one, two</p>", u"a", 1, kNextWord, u"a", 6},
      {"next word from just behind a word stops in front of the next one", u"<p id=a>one, two three</p>", u"a", 4,
       kNextWord, u"a", 6},
      {"next word from a space between words", u"<p id=a>one two</p>", u"a", 4, kNextWord, u"a", 5},
      {"next word from behind a paragraph's last word", u"<p id=a>one</p><p id=b>two three</p>", u"a", 4, kNextWord,
       u"b", 1},
      {"previous word from the end stops there too", u"<p id=a>one, two</p>", u"a", 9, kPrevWord, u"a", 6},
      {"previous word from inside a word", u"<p id=a>one, two</p>", u"a", 3, kPrevWord, u"a", 1},
      {"line end of a placeholder stays in front of it", u"<p id=a>&nbsp;</p>", u"a", 1, kLineEnd, u"a", 1},
      {"document end on a final placeholder too", u"<p id=b>x</p><p id=a>&nbsp;</p>", u"b", 1, kEnd, u"a", 1},
      {"line end of text", u"<p id=a>abc</p>", u"a", 1, kLineEnd, u"a", 4},
      {"line start", u"<p id=a>abc</p>", u"a", 3, kLineStart, u"a", 1},
      {"paragraph end", u"<p id=a>one</p><p id=b>two</p>", u"a", 1, kParaEnd, u"a", 4},
      {"paragraph end at its end goes to the next one's", u"<p id=a>one</p><p id=b>two</p>", u"a", 4, kParaEnd, u"b",
       4},
      {"paragraph end at the document's end leaves no place", u"<p id=a>one</p><p id=b>two</p>", u"b", 4, kParaEnd,
       nullptr, 0},
      {"paragraph start", u"<p id=a>one</p><p id=b>two</p>", u"b", 3, kParaStart, u"b", 1},
      {"paragraph start at the document's start leaves no place", u"<p id=a>one</p><p id=b>two</p>", u"a", 1,
       kParaStart, nullptr, 0},
  });
}

TEST(EditorCaretMoves, TableCells) {
  const char16_t* grid =
      u"<table><tr><td id=a>a</td><td id=b>b</td><td id=c>c</td></tr>"
      u"<tr><td id=d>d</td><td id=e>e</td><td id=f>f</td></tr></table><p id=p>after</p>";
  RunMoveCases({
      {"next cell", grid, u"a", 1, kNextCell, u"b", 1},
      {"next cell after the last is what follows the table", grid, u"f", 1, kNextCell, u"p", 1},
      {"previous cell", grid, u"e", 1, kPrevCell, u"d", 1},
      {"first cell of the row", grid, u"f", 2, kFirstCell, u"d", 1},
      {"last cell of the row", grid, u"d", 1, kLastCell, u"f", 1},
  });
}

TEST(EditorCaretMoves, TheEndOfATableThatEndsTheDocumentGetsAPlaceholder) {
  // Next at the end of the last cell.
  {
    TTestEditorHost h(u"<p>x</p><table id=t><tr><td id=c>end</td></tr></table>");
    (void)h.CarettoElement(h.TextOf(u"c"), 4, true, false);
    EXPECT_FALSE(h.CaretNext());
    TElement* t = h.ById(u"t");
    ASSERT_NE(t->Next(), nullptr);
    EXPECT_EQ(h.Current(), t->Next());
    EXPECT_EQ(h.Current()->Content(), String(1, Char(0x00A0)));
  }
  // Down from the last row, where the line below on screen is the next cell of the same row.
  {
    TTestEditorHost h(u"<table id=t><tr><td id=a>a</td><td id=b>b<br>b2</td></tr></table>");
    (void)h.CarettoElement(h.TextOf(u"a"), 1, true, false);
    EXPECT_FALSE(h.CaretDown());
    TElement* t = h.ById(u"t");
    ASSERT_NE(t->Next(), nullptr);
    EXPECT_EQ(h.Current(), t->Next());
  }
  // Outside a table the end of the document is the end.
  {
    TTestEditorHost h(u"<p id=a>end</p>");
    (void)h.CarettoElement(h.TextOf(u"a"), 4, true, false);
    EXPECT_FALSE(h.CaretNext());
    EXPECT_EQ(h.Current(), h.TextOf(u"a"));
    EXPECT_EQ(h.ById(u"a")->Next(), nullptr);
  }
}

TEST(EditorCaretMoves, UpAndDownKeepTheColumn) {
  // Down in a table goes to the cell below even when the line below on screen is the row's next cell.
  {
    TTestEditorHost h(
        u"<table><tr><td id=a>a</td><td id=b>b<br>b2</td></tr><tr><td id=c>c</td><td id=d>d</td></tr></table>");
    (void)h.CarettoElement(h.TextOf(u"a"), 1, true, false);
    EXPECT_TRUE(h.CaretDown());
    EXPECT_EQ(h.Current(), h.TextOf(u"c"));
    EXPECT_TRUE(h.CaretUp());
    EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  }
  // Down over a short line and up again returns to the column it started from.
  {
    TTestEditorHost h(u"<p id=a>a long first line</p><p id=b>ab</p><p id=c>another long line</p>");
    (void)h.CarettoElement(h.TextOf(u"a"), 10, true, false);
    const Integer column = h.Caret.UserX;
    EXPECT_TRUE(h.CaretDown());
    EXPECT_EQ(h.Current(), h.TextOf(u"b"));
    EXPECT_EQ(h.Caret.CurrentChar, 3);
    EXPECT_TRUE(h.CaretDown());
    EXPECT_EQ(h.Current(), h.TextOf(u"c"));
    EXPECT_TRUE(h.CaretUp());
    EXPECT_TRUE(h.CaretUp());
    EXPECT_EQ(h.Current(), h.TextOf(u"a"));
    EXPECT_EQ(h.Caret.CurrentChar, 10);
    EXPECT_EQ(h.Caret.UserX, column);
    // Up from the first line has nowhere to go.
    EXPECT_FALSE(h.CaretUp());
  }
  // A read-only editor without a caret only scrolls, by 12 pixels.
  {
    TTestEditorHost h(u"<p id=a>one</p><p id=b>two</p>");
    (void)h.CarettoElement(h.TextOf(u"a"), 1, true, false);
    h.ReadOnly = true;
    h.fEditorOptions.Exclude(eoCaretVisible);
    EXPECT_TRUE(h.CaretDown());
    EXPECT_TRUE(h.CaretDown());
    EXPECT_TRUE(h.CaretUp());
    EXPECT_EQ(h.ScrolledY, 12);
    EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  }
}

TEST(EditorCaretMoves, DocumentStartSkipsAFloatedBox) {
  TTestEditorHost h(u"<div style=\"float: left\">float</div><p id=a>text</p>");
  h.CaretStart();
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  EXPECT_EQ(h.Caret.CurrentChar, 1);
}

TEST(EditorCaretMoves, LineEndBehindAnObjectThatEndsTheDocumentAddsALineBreak) {
  TTestEditorHost h(u"<p id=a>x<img id=i style=\"width: 20px; height: 10px\"></p>");
  (void)h.CarettoElement(h.ById(u"i"), 1, true, false);
  h.CaretLineEnd();
  ASSERT_NE(h.Current(), nullptr);
  EXPECT_TRUE(h.Current()->IsLineBreak());
  EXPECT_EQ(h.Current()->Previous(), h.ById(u"i"));
  EXPECT_TRUE(h.Modified);
}

TEST(EditorCaretMoves, TheCharacterAndTheWordAtTheCaret) {
  TTestEditorHost h(u"<p id=a>one two</p><p id=b>x<br>y</p>");
  TTextElement* a = h.TextOf(u"a");
  struct Case {
    TElement* E;
    Integer Pos;
    Char C;
    const char16_t* Word;
  } cases[] = {
      {a, 1, u'o', u"one"},
      {a, 4, u' ', u""},
      {a, 6, u'w', u"two"},
      {h.ById(u"b", 1), 1, u'\n', u""},
  };
  for (const Case& c : cases) {
    (void)h.CarettoElement(c.E, c.Pos, true, false);
    EXPECT_EQ(h.CharAtCursor(), c.C) << c.Pos;
    if (c.E == a) EXPECT_EQ(h.WordAtCursor(), c.Word) << c.Pos;
  }
}

}  // namespace
}  // namespace ht
