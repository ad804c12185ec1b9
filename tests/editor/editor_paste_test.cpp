// HTML merged at the caret on a window-less host: text, inline content and blocks pasted at the caret, a selection
// replaced, an empty document loaded whole; every paste undone gives back the HTML before it. Then the clean-up of
// clipboard HTML and plain text as HTML under the paste options, and the rules that keep pasted markup safe.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/core/pasted_markup.h"
#include "editor/editor_test_host.h"

namespace ht {
namespace {

std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

// The caret's element's text and the characters before the caret in it.
std::string CaretText(TTestEditorHost& H) {
  TTextElement* t = H.Current() ? AsTextElement(H.Current()) : nullptr;
  if (!t) return "-";
  return Utf16ToUtf8(t->Text.substr(0, static_cast<size_t>(std::max(H.Caret.CurrentChar - 1, 0)))) + "|";
}

struct TPasteCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Id;  // the caret at position Pos of this element's first line element
  Integer Pos;
  Integer SelStart, SelEnd;  // absolute selection ends; 0, 0 for none
  const char16_t* Pasted;
  Cardinal Options;  // options added to the defaults
  const char* Expected;
  const char* Caret;  // the caret's run up to the caret, then "|"; nullptr: not checked
};

Cardinal Opt(THtEditorOption O) { return 1u << static_cast<unsigned>(O); }

void RunPasteCases(const std::vector<TPasteCase>& Cases) {
  for (const TPasteCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    h.fEditorOptions = THtEditorOptions::FromRaw(h.fEditorOptions.Raw() | c.Options);
    const std::string before = Body(h);
    if (c.Id) {
      TElement* e = h.ById(c.Id);
      ASSERT_NE(e, nullptr);
      TElement* at = e->NextLineElement();
      ASSERT_NE(at, nullptr);
      (void)h.CarettoElement(at, c.Pos, true, false);
    }
    if (c.SelEnd > 0) {
      h.Selection()->SetAbsoluteStart(c.SelStart);
      h.Selection()->SetAbsoluteEnd(c.SelEnd);
    }
    const Integer undoBefore = h.History->Count();
    TElement* first = h.AddHTMLAtCursor(c.Pasted);
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_NE(first, nullptr);
    if (c.Caret) EXPECT_EQ(CaretText(h), c.Caret);
    EXPECT_TRUE(h.Modified);
    EXPECT_EQ(h.History->Count(), undoBefore + (c.SelEnd > 0 ? 2 : 1)) << "one step, and one for a replaced selection";
    h.Undo();
    if (c.SelEnd > 0) h.Undo();
    EXPECT_EQ(Body(h), before) << "undo gives the HTML before back";
  }
}

TEST(EditorPaste, HtmlAtTheCaret) {
  RunPasteCases({
      {"plain text into a run", u"<p id=a>abcd</p>", u"a", 3, 0, 0, u"XY", 0, "<p id=\"a\">abXYcd</p>", "abXY|"},
      {"text with entities stays text", u"<p id=a>ab</p>", u"a", 2, 0, 0, u"&lt;b&gt;", 0, "<p id=\"a\">a&lt;b&gt;b</p>",
       "a<b>|"},
      {"inline markup", u"<p id=a>abcd</p>", u"a", 3, 0, 0, u"<b>X</b>", 0, "<p id=\"a\">ab<b>X</b>cd</p>", "X|"},
      {"formatting the caret has is dropped", u"<p id=a><b id=b>abcd</b></p>", u"b", 3, 0, 0, u"<b>X</b> <i>Y</i>", 0,
       "<p id=\"a\"><b id=\"b\">abX <i>Y</i>cd</b></p>", "Y|"},
      {"one paragraph mid-paragraph", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<p>XX</p>", 0,
       "<p id=\"a\">aaXX</p><p id=\"a\">bb</p>", "|"},
      {"two paragraphs mid-paragraph", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<p>XX</p><p>YY</p>", 0,
       "<p id=\"a\">aaXX</p><p>YY</p><p id=\"a\">bb</p>", "|"},
      {"a table between the halves", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<table><tr><td>T</td></tr></table>", 0,
       "<p id=\"a\">aa</p><table><tbody><tr><td>T</td></tr></tbody></table><p id=\"a\">bb</p>", "T|"},
      {"a selection replaced", u"<p id=a>abcdef</p>", u"a", 1, 2, 5, u"<i>X</i>", 0, "<p id=\"a\">a<i>X</i>ef</p>",
       "X|"},
      {"list items into a paragraph become a list", u"<p id=a>ab</p>", u"a", 3, 0, 0, u"<li>1</li><li>2</li>", 0,
       "<p id=\"a\">ab</p><ul><li>1</li><li>2</li></ul>", "ab|"},
      {"no block join when asked", u"<p id=a>aabb</p>", u"a", 3, 0, 0, u"<p>XX</p>", Opt(eoDisableBlockJoinOnPaste),
       "<p id=\"a\">aa</p><p>XX</p><p id=\"a\">bb</p>", "XX|"},
  });
}

TEST(EditorPaste, EmptyDocumentIsLoadedWhole) {
  TTestEditorHost h(u"");
  TElement* r = h.AddHTMLAtCursor(u"<p>one</p><script>x()</script><p onclick=\"y()\">two</p>");
  EXPECT_EQ(r, h.Doc->Body());
  EXPECT_EQ(Body(h), "<p>one</p><p>two</p>");
  EXPECT_EQ(h.History->Count(), 1);
  h.Undo();
  EXPECT_EQ(Body(h), "");
}

TEST(EditorPaste, NothingToInsert) {
  TTestEditorHost h(u"<p id=a>ab</p>");
  (void)h.CarettoElement(h.ById(u"a")->NextLineElement(), 2, true, false);
  EXPECT_EQ(h.AddHTMLAtCursor(u""), nullptr);
  EXPECT_EQ(h.AddHTMLAtCursor(u"<script>alert(1)</script>"), nullptr);
  EXPECT_EQ(Body(h), "<p id=\"a\">ab</p>");
  EXPECT_EQ(h.History->Count(), 0);
}

TEST(EditorPaste, NoDocumentRaises) {
  TTestEditorHost h(u"<p>a</p>");
  std::unique_ptr<THtDocument> gone = std::move(h.Doc);
  h.ForgetAllElements();
  try {
    (void)h.AddHTMLAtCursor(u"x");
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), "Document is not created");
  }
  h.Doc = std::move(gone);
}

}  // namespace
}  // namespace ht
