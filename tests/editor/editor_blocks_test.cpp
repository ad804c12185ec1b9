// Block formatting on a window-less host: alignment, headings, line height, lists, indentation and trailing empty
// paragraphs. Each case places the caret (or a selection), runs one command and compares the body's HTML; a case
// that changes the document is then undone in one step and must give back exactly the HTML before it, and a case
// that changes nothing must leave no undo step.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"

namespace ht {
namespace {

// The result is not trimmed, because the trailing paragraph cases compare the line breaks left at
// the body's end.
std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

using TOp = std::function<void(TTestEditorHost&)>;

// One row of a table: where to stand, what to run and what must come out. Op gets the host itself,
// so a row can call any editor command or first move the caret on its own.
struct TBlockCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Id;  // the caret goes to position Pos of this element's first text ("": the document's start)
  Integer Pos;
  Integer SelStart, SelEnd;  // absolute selection ends; 0, 0 for none
  TOp Op;
  const char* Expected;  // nullptr: the HTML stays as it was
};

// Each case gets a fresh host, so history, selection and the modified flag never carry over.
// SCOPED_TRACE puts the case's name on a failure, which would otherwise point only at the shared
// lines below.
void RunCases(const std::vector<TBlockCase>& Cases) {
  for (const TBlockCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    // Taken from the parsed document and not from c.Html, because writing it out changes the form:
    // id=a comes back as id="a", and a table gains its tbody.
    const std::string before = Body(h);
    // An empty Id and a null Id both reach PlaceAt as nullptr; the difference is that the empty
    // one has first put the caret at the document's start. Null is tested before the pointer is
    // read.
    if (c.Id && !*c.Id) h.CaretStart();
    // A failed placement returns from RunCases, so the remaining rows of the table do not run
    // either.
    ASSERT_TRUE(h.PlaceAt(c.Id && *c.Id ? c.Id : nullptr, c.Pos, c.SelStart, c.SelEnd));
    // Counted after the caret is placed, so that only steps added by the command make a
    // difference.
    const Integer undoBefore = h.History->Count();
    c.Op(h);
    if (!c.Expected) {
      EXPECT_EQ(Body(h), before);
      EXPECT_EQ(h.History->Count(), undoBefore) << "a command that changes nothing leaves no undo step";
      EXPECT_FALSE(h.Modified);
      continue;
    }
    EXPECT_EQ(Body(h), c.Expected);
    // SelEnd doubles as the flag for a selection. The ends are checked before the undo, while the
    // new markup is in place: absolute positions count text, so changing the tags around it must
    // not move them.
    if (c.SelEnd > 0) {
      EXPECT_EQ(h.Selection()->AbsoluteStart(), c.SelStart) << "the selection stays on the same characters";
      EXPECT_EQ(h.Selection()->AbsoluteEnd(), c.SelEnd);
    }
    // Exactly one more step, however many blocks the command touched; otherwise the single undo
    // below would give back only part of the HTML.
    EXPECT_EQ(h.History->Count(), undoBefore + 1);
    h.Undo();
    EXPECT_EQ(Body(h), before) << "one undo gives the HTML before back";
  }
}

// The lambda keeps the pointer and not a copy of the text, so V must outlive the case. The string
// literals passed in the tables do.
TOp Align(const char16_t* V) {
  return [V](TTestEditorHost& H) { H.SetAlignment(V); };
}
TOp Heading(Integer N) {
  return [N](TTestEditorHost& H) { H.SetHeaderLevel(N); };
}
TOp ListStyle(const char16_t* Tag, const char16_t* Type) {
  return [Tag, Type](TTestEditorHost& H) { H.SetListStyle(Tag, Type); };
}
const TOp kIndent = [](TTestEditorHost& H) { H.IncreaseIdent(); };
const TOp kOutdent = [](TTestEditorHost& H) { H.DecreaseIdent(); };
const TOp kUnlist = [](TTestEditorHost& H) { H.UnListSelection(); };
const TOp kTrim = [](TTestEditorHost& H) { H.RemoveTrailingEmptyPara(); };

TEST(EditorBlocks, AlignmentHeadingsAndLineHeight) {
  // Selection ends count characters from 1 across blocks, with the end left out: in the three
  // paragraph case 2 to 14 starts at the second letter of "one" and takes in all of "three", as 3
  // + 3 + 2 + 5 = 13. Partly selected blocks are aligned whole, and the nested div gets its own
  // style. In the wrapper case the style goes on the paragraph and not on the span. Heading takes
  // 0 to 6; -1 and 7 test both sides of that range.
  RunCases({
      {"center at the caret, the align attribute gone", u"<p id=a align=right>abc</p>", u"a", 2, 0, 0,
       Align(u"center"), "<p id=\"a\" style=\"text-align:center;\">abc</p>"},
      {"three paragraphs with their nested blocks", u"<p id=a>one</p><div id=b>two<div>in</div></div><p>three</p>",
       u"a", 1, 2, 14, Align(u"right"),
       "<p id=\"a\" style=\"text-align:right;\">one</p><div id=\"b\" style=\"text-align:right;\">two<div "
       "style=\"text-align:right;\">in</div></div><p style=\"text-align:right;\">three</p>"},
      {"a selection inside one inline wrapper aligns its block", u"<p id=a><span>abc<b>d</b></span>e</p>", u"a", 1,
       1, 3, Align(u"center"), "<p id=\"a\" style=\"text-align:center;\"><span>abc<b>d</b></span>e</p>"},
      {"a value that is no CSS word changes nothing", u"<p id=a>abc</p>", u"a", 2, 0, 0,
       Align(u"left; color: red"), nullptr},
      {"a paragraph becomes h2", u"<p id=a>abc</p>", u"a", 2, 0, 0, Heading(2), "<h2 id=\"a\">abc</h2>"},
      {"h2 back to the default paragraph", u"<h2 id=a>abc</h2>", u"a", 2, 0, 0, Heading(0), "<p id=\"a\">abc</p>"},
      {"a cell's own text is left alone", u"<table><tr><td id=a>abc</td></tr></table>", u"a", 2, 0, 0, Heading(2),
       nullptr},
      {"a level past 6 does nothing", u"<p id=a>abc</p>", u"a", 2, 0, 0, Heading(7), nullptr},
      {"a negative level does nothing", u"<p id=a>abc</p>", u"a", 2, 0, 0, Heading(-1), nullptr},
      {"line height", u"<p id=a>abc</p>", u"a", 2, 0, 0, [](TTestEditorHost& H) { H.SetLineHeight(u"150%"); },
       "<p id=\"a\" style=\"line-height:150%;\">abc</p>"},
      {"vertical alignment of the cell", u"<table><tr><td id=a>abc</td></tr></table>", u"a", 2, 0, 0,
       [](TTestEditorHost& H) { H.SetVerticalAlignment(u"middle"); },
       "<table><tbody><tr><td id=\"a\" style=\"vertical-align:middle;\">abc</td></tr></tbody></table>"},
      {"vertical alignment outside a cell does nothing", u"<p id=a>abc</p>", u"a", 2, 0, 0,
       [](TTestEditorHost& H) { H.SetVerticalAlignment(u"top"); }, nullptr},
  });
}

TEST(EditorBlocks, Lists) {
  // The id shows which element survives: a paragraph that becomes an item, or an item that becomes
  // a paragraph, keeps its id, while bare text of the body or a cell gets a new item without one.
  // Neighbouring lists of the same tag are joined, so a paragraph between two lists of one item
  // gives one list of three. Taking out a middle item does the reverse and leaves a list on each
  // side. A nested list cannot stay inside the new paragraph, so it follows it, ahead of the items
  // that came after.
  RunCases({
      {"ul to ol upper-roman, kept in the style attribute", u"<ul><li id=a>one</li><li>two</li></ul>", u"a", 2, 0, 0,
       ListStyle(u"ol", u"upper-roman"),
       "<ol style=\"list-style-type:upper-roman;\"><li id=\"a\">one</li><li>two</li></ol>"},
      {"an empty type takes the list-style-type off",
       u"<ol style=\"list-style-type: upper-roman;\"><li id=a>one</li></ol>", u"a", 2, 0, 0, ListStyle(u"ol", u""),
       "<ol><li id=\"a\">one</li></ol>"},
      {"a list tag other than ul and ol does nothing", u"<ul><li id=a>one</li></ul>", u"a", 2, 0, 0,
       ListStyle(u"script", u""), nullptr},
      {"text in the body into a new list", u"abc<p>x</p>", u"", 2, 0, 0, ListStyle(u"ul", u""),
       "<ul><li>abc</li></ul><p>x</p>"},
      {"an inline run of the body goes into the item whole", u"<b id=a>abc</b>", u"a", 2, 0, 0,
       ListStyle(u"ul", u""), "<ul><li><b id=\"a\">abc</b></li></ul>"},
      {"a paragraph joins the list before it", u"<ul><li>one</li></ul><p id=a>two</p>", u"a", 2, 0, 0,
       ListStyle(u"ul", u""), "<ul><li>one</li><li id=\"a\">two</li></ul>"},
      {"a paragraph between two lists joins both", u"<ul><li>one</li></ul><p id=a>two</p><ul><li>three</li></ul>",
       u"a", 2, 0, 0, ListStyle(u"ul", u""), "<ul><li>one</li><li id=\"a\">two</li><li>three</li></ul>"},
      {"a paragraph becomes the first item of the list after it", u"<p id=a>one</p><ol><li>two</li></ol>", u"a", 2,
       0, 0, ListStyle(u"ol", u""), "<ol><li id=\"a\">one</li><li>two</li></ol>"},
      {"two selected paragraphs become one list", u"<p id=a>one</p><p>two</p>", u"a", 1, 2, 6,
       ListStyle(u"ol", u""), "<ol><li id=\"a\">one</li><li>two</li></ol>"},
      {"the whole list undone into paragraphs", u"<ul><li id=a>one</li><li>two</li></ul>", u"a", 1, 2, 6, kUnlist,
       "<p id=\"a\">one</p><p>two</p>"},
      {"the only item at the caret", u"<p>x</p><ul><li id=a>one</li></ul>", u"a", 2, 0, 0, kUnlist,
       "<p>x</p><p id=\"a\">one</p>"},
      {"the middle item splits the list", u"<ul><li>one</li><li id=a>two</li><li>three</li></ul>", u"a", 2, 0, 0,
       kUnlist, "<ul><li>one</li></ul><p id=\"a\">two</p><ul><li>three</li></ul>"},
      {"a cell's text becomes an item inside the cell", u"<table><tr><td id=a>abc</td></tr></table>", u"a", 2, 0, 0,
       ListStyle(u"ul", u""), "<table><tbody><tr><td id=\"a\"><ul><li>abc</li></ul></td></tr></tbody></table>"},
      {"no item at the caret does nothing", u"<p id=a>one</p>", u"a", 2, 0, 0, kUnlist, nullptr},
      {"an item's nested list follows the paragraph it becomes",
       u"<ul><li>one</li><li id=a>two<ul><li>sub</li></ul></li><li>three</li></ul>", u"a", 2, 0, 0, kUnlist,
       "<ul><li>one</li></ul><p id=\"a\">two</p><ul><li>sub</li></ul><ul><li>three</li></ul>"},
      {"the only item out of its list with its nested list", u"<ul><li id=a>one<ol><li>sub</li></ol></li></ul>",
       u"a", 2, 0, 0, kOutdent, "<p id=\"a\">one</p><ol><li>sub</li></ol>"},
  });
}

TEST(EditorBlocks, Indentation) {
  // An item is indented by moving into a list inside the item before it, which is why the first
  // item has nowhere to go. When a nested item moves out, the order of the text must hold: with a,
  // b, c and the caret in b, a stays nested, b goes to the outer list and c is nested under b. The
  // style strings are compared exactly, so the wrapping blockquote has no semicolon after 0px,
  // while a paragraph turned into one has it. An item dissolved into its cell loses its id with
  // its tag.
  RunCases({
      {"the first item is not indented, without an undo step", u"<ul><li id=a>one</li><li>two</li></ul>", u"a", 2, 0,
       0, kIndent, nullptr},
      {"the second item nests under the first", u"<ul><li>one</li><li id=a>two</li></ul>", u"a", 2, 0, 0, kIndent,
       "<ul><li>one<ul><li id=\"a\">two</li></ul></li></ul>"},
      {"the third item joins the list nested in the second",
       u"<ul><li>one<ul><li>two</li></ul></li><li id=a>three</li></ul>", u"a", 2, 0, 0, kIndent,
       "<ul><li>one<ul><li>two</li><li id=\"a\">three</li></ul></li></ul>"},
      {"a paragraph becomes a blockquote", u"<p id=a>abc</p>", u"a", 2, 0, 0, kIndent,
       "<blockquote id=\"a\" style=\"margin-right:0px;\">abc</blockquote>"},
      {"the blockquote back to a paragraph, keeping its style",
       u"<blockquote id=a style=\"margin-right: 0px;\">abc</blockquote>", u"a", 2, 0, 0, kOutdent,
       "<p id=\"a\" style=\"margin-right: 0px;\">abc</p>"},
      {"a div is wrapped", u"<div id=a>abc</div>", u"a", 2, 0, 0, kIndent,
       "<blockquote style=\"margin-right:0px\"><div id=\"a\">abc</div></blockquote>"},
      {"a quote of paragraphs gives them back to the body", u"<blockquote><p id=a>abc</p><p>def</p></blockquote>",
       u"a", 2, 0, 0, kOutdent, "<p id=\"a\">abc</p><p>def</p>"},
      {"a nested quote leaves its quote", u"<blockquote><blockquote id=a>abc</blockquote></blockquote>", u"a", 2, 0,
       0, kOutdent, "<blockquote id=\"a\">abc</blockquote>"},
      {"the only item out of a top-level list", u"<ul><li id=a>one</li></ul>", u"a", 2, 0, 0, kOutdent,
       "<p id=\"a\">one</p>"},
      {"the last item after its list", u"<ul><li>one</li><li id=a>two</li></ul>", u"a", 2, 0, 0, kOutdent,
       "<ul><li>one</li></ul><p id=\"a\">two</p>"},
      {"the middle item of a top-level list splits it", u"<ol><li>one</li><li id=a>two</li><li>three</li></ol>", u"a",
       2, 0, 0, kOutdent, "<ol><li>one</li></ol><p id=\"a\">two</p><ol><li>three</li></ol>"},
      {"the only nested item moves into the outer list", u"<ul><li>one<ul><li id=a>two</li></ul></li></ul>", u"a", 2,
       0, 0, kOutdent, "<ul><li>one</li><li id=\"a\">two</li></ul>"},
      {"the middle nested item out, the rest nested under it",
       u"<ul><li>one<ul><li>a</li><li id=a>b</li><li>c</li></ul></li><li>two</li></ul>", u"a", 1, 0, 0, kOutdent,
       "<ul><li>one<ul><li>a</li></ul></li><li id=\"a\">b<ul><li>c</li></ul></li><li>two</li></ul>"},
      {"two selected nested items both move out", u"<ul><li>one<ul><li id=a>a</li><li>b</li></ul></li></ul>", u"a",
       1, 4, 6, kOutdent, "<ul><li>one</li><li id=\"a\">a</li><li>b</li></ul>"},
      {"the only item of a list in a cell dissolves into the cell",
       u"<table><tr><td><ul><li id=a>one</li></ul></td></tr></table>", u"a", 2, 0, 0, kOutdent,
       "<table><tbody><tr><td>one</td></tr></tbody></table>"},
      {"outside items and quotes outdent does nothing", u"<p id=a>abc</p>", u"a", 2, 0, 0, kOutdent, nullptr},
  });
}

TEST(EditorBlocks, TrailingEmptyParagraphs) {
  // A paragraph counts as empty with nothing in it or with just a non-breaking space. The line
  // breaks between paragraphs are neither removed nor a reason to stop: the second case starts
  // with three of them and ends with all three after the text. A blank paragraph ahead of text is
  // not trailing, so it stays.
  RunCases({
      {"two empty paragraphs after text go", u"<p>text</p><p>&nbsp;</p><p></p>", nullptr, 0, 0, 0, kTrim,
       "<p>text</p>"},
      {"blank text between them is stepped over", u"<p>text</p>\n<p>&nbsp;</p>\n<p>&nbsp;</p>\n", nullptr, 0, 0, 0,
       kTrim, "<p>text</p>\n\n\n"},
      {"the body's only paragraph stays", u"<p>&nbsp;</p>", nullptr, 0, 0, 0, kTrim, nullptr},
      {"a text paragraph at the end stays", u"<p>&nbsp;</p><p>text</p>", nullptr, 0, 0, 0, kTrim, nullptr},
  });
}

TEST(EditorBlocks, IndentEndingEarlyKeepsWhatMovedAndItsUndoStep) {
  // The second item nests, then the third has no anchor of its own (the second is moving too) and the first is a
  // unit as well: the work stops there, and what moved is still one undo step.
  TTestEditorHost h(u"<p id=a>x</p><ul><li>one</li><li>two</li></ul>");
  const std::string before = Body(h);
  h.CaretStart();
  h.SelectAll();
  h.IncreaseIdent();
  // Only the paragraph has changed, into a blockquote; both items stay where they were in the
  // list.
  EXPECT_EQ(Body(h), "<blockquote id=\"a\" style=\"margin-right:0px;\">x</blockquote><ul><li>one</li><li>two</li></ul>");
  EXPECT_TRUE(h.Modified);
  // The host is new, so the count is the command's own. It is asserted before the undo because
  // without a step there would be nothing to take back.
  ASSERT_EQ(h.History->Count(), 1);
  h.Undo();
  EXPECT_EQ(Body(h), before);
}

TEST(EditorBlocks, ParagraphAlignmentOfTheTypingStyle) {
  // The same property acts on what the caret stands at: an image gets an align attribute and a
  // float, a paragraph gets text-align. The expected image has its attributes in the order align,
  // id, src, style, although the source gives id, src, align.
  RunCases({
      {"an image floats left with the align attribute", u"<p id=a>x<img id=i src=\"a.png\" align=right>y</p>", nullptr,
       0, 0, 0,
       [](TTestEditorHost& H) {
         (void)H.CarettoElement(H.ById(u"i"), 1, true, false);
         // Set after the caret has moved to the image, since the alignment goes to whatever is at
         // the caret at that moment.
         H.TextStyle.SetParaAlign(thLeft);
       },
       "<p id=\"a\">x<img align=\"left\" id=\"i\" src=\"a.png\" style=\"float:left;\"/>y</p>"},
      {"a paragraph centred through the typing style", u"<p id=a>abc</p>", u"a", 2, 0, 0,
       [](TTestEditorHost& H) { H.TextStyle.SetParaAlign(thCenter); },
       "<p id=\"a\" style=\"text-align:center;\">abc</p>"},
      {"the cell's vertical alignment through the typing style", u"<table><tr><td id=a>abc</td></tr></table>", u"a",
       2, 0, 0, [](TTestEditorHost& H) { H.TextStyle.SetVAlign(vaBottom); },
       "<table><tbody><tr><td id=\"a\" style=\"vertical-align:bottom;\">abc</td></tr></tbody></table>"},
  });
}

TEST(EditorBlocks, MakeListItemOfNothingIsAnAssertion) {
  TTestEditorHost h(u"<p>x</p>");
  // The failed assertion arrives as an exception that can be caught, so the test run goes on after
  // it.
  EXPECT_THROW(h.MakeListItem(nullptr, u"ul", nullptr), EAssertionFailed);
}

}  // namespace
}  // namespace ht
