// Inline formatting of the selection on a window-less host: wrapping exactly the selected characters, taking
// formatting off again, CSS on the selection, letter case, clearing formatting, the format painter's pick-up, and the
// tree operations under them. Selections are given as the selection's absolute positions (2..5 selects the second to
// the fourth character of a document that starts with text).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/editor_test_host.h"
#include "layout/element_style.h"

namespace ht {
namespace {

std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

void Select(TTestEditorHost& H, Integer A, Integer B) {
  H.Selection()->SetAbsoluteStart(A);
  H.Selection()->SetAbsoluteEnd(B);
}

struct TFormatCase {
  const char16_t* Html;
  Integer Start, End;
  const char16_t* Tag;
  const char16_t* Attributes;
  const char* Expected;
};

// Each case through Op: the document's HTML after it, the selection on the same characters, and no snapshot (the
// callers record it).
template <size_t N>
void RunFormatCases(const TFormatCase (&Cases)[N], void (THtEditorCore::*Op)(const String&, const String&)) {
  for (const TFormatCase& c : Cases) {
    TTestEditorHost h(c.Html);
    Select(h, c.Start, c.End);
    (h.*Op)(c.Tag, c.Attributes);
    EXPECT_EQ(Body(h), c.Expected) << Utf16ToUtf8(c.Html);
    ASSERT_TRUE(h.Selected()) << Utf16ToUtf8(c.Html);
    EXPECT_EQ(h.Selection()->AbsoluteStart(), c.Start) << Utf16ToUtf8(c.Html);
    EXPECT_EQ(h.Selection()->AbsoluteEnd(), c.End) << Utf16ToUtf8(c.Html);
    EXPECT_EQ(h.History->Count(), 0) << Utf16ToUtf8(c.Html);
  }
}

TEST(EditorFormat, TagSelectionWrapsExactlyTheSelectedCharacters) {
  const TFormatCase cases[] = {
      // cde of abcdefg: three runs, the middle one bold.
      {u"<p>abcdefg</p>", 3, 6, u"b", u"", "<p>ab<b>cde</b>fg</p>"},
      // A run already under "B" without attributes gets no second wrapper.
      {u"<p><B>abc</B></p>", 1, 4, u"b", u"", "<p><b>abc</b></p>"},
      // Across runs: the tail of the first, the whole second, the head of the third.
      {u"<p>abc<i>def</i>ghi</p>", 2, 9, u"u", u"", "<p>a<u>bc</u><i><u>def</u></i><u>gh</u>i</p>"},
      // Attributes go on the wrapper; spaces at the pieces' edges stay spaces.
      {u"<p>one two three</p>", 5, 8, u"span", u"style=\"color: #ff0000\"",
       "<p>one <span style=\"color: #ff0000\">two</span> three</p>"},
      // A template field is wrapped whole, never split.
      {u"<p>a<xtemplate>{{name}}</xtemplate>b</p>", 3, 5, u"b", u"", "<p>a<b><xtemplate>{{name}}</xtemplate></b>b</p>"},
      // An inline image is wrapped as a whole.
      {u"<p>a<img src=\"x.png\" style=\"width: 10px; height: 10px\">b</p>", 1, 4, u"span", u"class=\"k\"",
       "<p><span class=\"k\">a</span><span class=\"k\"><img src=\"x.png\" style=\"width: 10px; height: 10px\"/></span><span "
       "class=\"k\">b</span></p>"},
  };
  RunFormatCases(cases, &THtEditorCore::TagSelection);
}

// Formatting many runs keeps the document order numbers without numbering the whole document again for each run
// (that made formatting n paragraphs cost n squared): every element still follows the one before it.
TEST(EditorFormat, TaggingManyRunsKeepsTheDocumentOrderAscending) {
  String html;
  for (int i = 0; i < 60; ++i) html += u"<p>one <i>two</i> three</p>";
  TTestEditorHost h(html);
  h.SelectAll();
  const Integer total = h.Selection()->AbsoluteEnd();
  ASSERT_GT(total, 600);
  Select(h, 3, total - 2);
  h.TagSelection(u"b", u"");
  Select(h, 5, total - 6);
  h.SetSelectionCSS(u"color: red");
  h.UntagSelection(u"b", u"");
  const TElement* prev = nullptr;
  Integer count = 0;
  for (TElement* e = h.Doc.get(); e; e = e->NextElement(), ++count) {
    if (prev) ASSERT_LT(prev->Index, e->Index) << count;
    prev = e;
  }
  EXPECT_GT(count, 240);
}

// A font name that tries to end the CSS string, the declaration or the attribute comes back as the same name once
// the quoted declaration is written out and read again; control characters other than line ends are dropped.
TEST(EditorFormat, QuotedFontNamesSurviveTheStyleAttributeWhole) {
  const struct {
    String Name, Expected;
  } cases[] = {
      {u"a'b\"c", u"a'b\"c"},
      {u"x; color: red", u"x; color: red"},
      {u"q}</style><script>", u"q}</style><script>"},
      {u"back\\slash\\", u"back\\slash\\"},
      {String(u"nul") + Char(0) + u"x", u"nulx"},
      {u"line\nend", u"line\nend"},
  };
  for (const auto& c : cases) {
    TTestEditorHost h(u"<p>abc</p>");
    Select(h, 1, 4);
    h.TagSelection(u"span", StyleAttribute(u"font-family: " + CssQuotedFontName(c.Name)));
    TElement* span = AsElement(AsElement(h.Doc->Body()->GetNode(0))->GetNode(0));
    ASSERT_EQ(Utf16ToUtf8(span->Tag()), "span") << Body(h);
    EXPECT_EQ(Utf16ToUtf8(span->Style()->FontFamily()), Utf16ToUtf8(c.Expected)) << Body(h);
    // Written out and read again: the same name, and the text still the only text.
    TTestEditorHost again(h.Doc->Body()->GetInnerHTML());
    TElement* span2 = AsElement(AsElement(again.Doc->Body()->GetNode(0))->GetNode(0));
    EXPECT_EQ(Utf16ToUtf8(span2->Style()->FontFamily()), Utf16ToUtf8(c.Expected)) << Body(h);
    EXPECT_EQ(Utf16ToUtf8(again.Doc->Body()->InnerText()), "abc") << Body(h);
  }
}

TEST(EditorFormat, UntagSelectionTakesTheFormattingOffTheSelectedCharactersOnly) {
  const TFormatCase cases[] = {
      // The middle character of a bold word: bold, plain, bold.
      {u"<p><b>abc</b></p>", 2, 3, u"b", u"", "<p><b>a</b>b<b>c</b></p>"},
      // "strong" is bold too.
      {u"<p>x <strong>abc</strong></p>", 3, 6, u"b", u"", "<p>x abc</p>"},
      // Italic from a class rule (no wrapper): a span cancels it.
      {u"<style>.it { font-style: italic }</style><p class=\"it\">abc</p>", 2, 3, u"i", u"",
       "<style>.it { font-style: italic }</style><p class=\"it\">a<span style=\"font-style:normal\">b</span>c</p>"},
      // A paragraph whose own style is bold is no wrapper: it stays, the characters get a span.
      {u"<p style=\"font-weight: bold\">abc</p>", 2, 3, u"b", u"",
       "<p style=\"font-weight: bold\">a<span style=\"font-weight:normal\">b</span>c</p>"},
      // A span whose style is the bold equivalent is a wrapper.
      {u"<p><span style=\"font-weight: bold\">abc</span></p>", 1, 4, u"b", u"", "<p>abc</p>"},
      // A run of a lone no-break space in the wrapper is kept (and keeps its formatting).
      {u"<p><b><i>&nbsp;</i>word</b></p>", 2, 6, u"b", u"", "<p><i><b>&nbsp;</b></i>word</p>"},
      // The rest of the wrapper keeps its formatting.
      {u"<p><u>ab<i>cd</i>ef</u></p>", 3, 5, u"u", u"", "<p><u>ab</u><i>cd</i><u>ef</u></p>"},
  };
  RunFormatCases(cases, &THtEditorCore::UntagSelection);
}

TEST(EditorFormat, SetSelectionCSSChangesAWholeElementOrWrapsThePart) {
  struct Case {
    const char16_t* Html;
    Integer Start, End;
    const char16_t* Css;
    const char* Expected;
  } cases[] = {
      // Part of a run: a span with the declarations.
      {u"<p>abcdef</p>", 2, 4, u"color: #00ff00;", "<p>a<span style=\"color: #00ff00;\">bc</span>def</p>"},
      // The only run of a span that declares the property: the span's declaration changes in place.
      {u"<p>a<span style=\"font-size: 20px\">big</span>b</p>", 2, 5, u"font-size: 30px;",
       "<p>a<span style=\"font-size:30px;\">big</span>b</p>"},
      // A whole paragraph takes the declarations itself, after they come off what it holds.
      {u"<p>ab<span style=\"color: red\">c</span></p><p>def</p>", 1, 4, u"color: blue;",
       "<p style=\"color:blue;\">ab<span style=\"\">c</span></p><p>def</p>"},
      // Everything selected: each paragraph takes the declarations; the body keeps its own style.
      {u"<p>ab</p><p>cd</p>", -1, -1, u"color: blue;", "<p style=\"color:blue;\">ab</p><p style=\"color:blue;\">cd</p>"},
      // A sub selected whole becomes a span (the size would fight its own).
      {u"<p>x<sub>23</sub>y</p>", 1, 5, u"font-size: 10px;", "<p style=\"font-size:10px;\">x<span>23</span>y</p>"},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(c.Html);
    Select(h, std::max<Integer>(c.Start, 1), std::max<Integer>(c.End, 2));
    (void)h.CarettoElement(h.Selection()->RealStartElement(), 1, false, false);
    // (-1: everything.)
    if (c.Start < 0)
      h.SelectAll();
    else
      Select(h, c.Start, c.End);
    h.SetSelectionCSS(c.Css);
    EXPECT_EQ(Body(h), c.Expected) << Utf16ToUtf8(c.Html);
  }
}

TEST(EditorFormat, SetSelectionCaseChangesExactlyTheSelectedCharacters) {
  struct Case {
    const char16_t* Html;
    Integer Start, End;
    TTextCaseAction Action;
    const char* Expected;
  } cases[] = {
      // From the middle of one run to the middle of the next, through a run between them.
      {u"<p>abc<b>def</b>ghi</p>", 2, 9, tcaUpper, "<p>aBC<b>DEF</b>GHi</p>"},
      {u"<p>ABC DEF</p>", 1, 5, tcaLower, "<p>abc DEF</p>"},
      {u"<p>hello wORLD. foo bar</p>", 1, 23, tcaFirstUpper, "<p>Hello World. Foo Bar</p>"},
      {u"<p>hello wORLD. foo bar</p>", 1, 23, tcaSentense, "<p>Hello world. Foo bar</p>"},
      // A selection inside a sentence does not start one.
      {u"<p>one TWO three</p>", 5, 14, tcaSentense, "<p>one two three</p>"},
      // One character for one: the sharp s has no single upper-case letter and stays, the rest keeps its place.
      {u"<p>straße x</p>", 1, 9, tcaUpper, "<p>STRAßE X</p>"},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(c.Html);
    Select(h, c.Start, c.End);
    h.SetSelectionCase(c.Action);
    EXPECT_EQ(Body(h), c.Expected) << Utf16ToUtf8(c.Html) << " " << static_cast<int>(c.Action);
  }
}

TEST(EditorFormat, ClearSelectionFormattingRemovesWrappersAndInlineFormatting) {
  struct Case {
    const char16_t* Html;
    Integer Start, End;
    const char* Expected;
    Integer Snapshots;
  } cases[] = {
      // A word alone in a "b" inside a coloured span: both wrappers go.
      {u"<p><span style=\"color: red\"><b>word</b></span> x</p>", 1, 5, "<p>word x</p>", 1},
      // Formatting properties come off an inline style and the attribute says so; a selected element's parent with
      // one child loses its whole inline style.
      {u"<p>x <a href=\"v\" style=\"color: red; margin-left: 2px\">a<i>b</i></a> y</p>", 1, 4,
       "<p>x <a href=\"v\" style=\"margin-left:2px;\">a<i>b</i></a> y</p>", 1},
      // Tracked changes stay in place.
      {u"<p><span class=\"_added\">new</span> <b>x</b></p>", 1, 6, "<p><span class=\"_added\">new</span> x</p>", 1},
      // Nothing to clear: no undo step is left behind.
      {u"<p>plain text</p>", 1, 6, "<p>plain text</p>", 0},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(c.Html);
    Select(h, c.Start, c.End);
    h.ClearSelectionFormatting();
    EXPECT_EQ(Body(h), c.Expected) << Utf16ToUtf8(c.Html);
    EXPECT_EQ(h.History->Count(), c.Snapshots) << Utf16ToUtf8(c.Html);
  }
}

TEST(EditorFormat, FormatPainterPicksUpTheFormatWithItsDefaults) {
  {
    TTestEditorHost h(u"<p>plain text</p>");
    Select(h, 2, 4);
    h.GetFormatFromSelection();
    const std::string p = Utf16ToUtf8(h.FFormatPainter);
    for (const char* pair : {"font-weight:normal;", "font-style:normal;", "text-decoration:none;",
                             "vertical-align:inherit;", "background:none;", "color:#000000;", "font-size:16px;"})
      EXPECT_NE(p.find(pair), std::string::npos) << pair << " in " << p;
  }
  // The innermost declaration wins; an empty selection keeps what was picked up.
  {
    TTestEditorHost h(u"<p style=\"color: blue\"><span style=\"color: red; font-weight: bold\">red</span> x</p>");
    Select(h, 2, 3);
    h.GetFormatFromSelection();
    const std::string p = Utf16ToUtf8(h.FFormatPainter);
    EXPECT_NE(p.find("color:red;"), std::string::npos) << p;
    EXPECT_NE(p.find("font-weight:bold;"), std::string::npos) << p;
    h.Selection()->Clear();
    h.GetFormatFromSelection();
    EXPECT_EQ(Utf16ToUtf8(h.FFormatPainter), p);
  }
}

TEST(EditorFormat, UntagRunUnwrapsTheNearestInlineWrapperOfTheTag) {
  TTestEditorHost h(u"<p><em>ab<b id=w>cd</b>ef</em></p>");
  TTextElement* t = h.TextOf(u"w");
  // "i" finds the "em" (the same formatting); the rest of it stays italic.
  h.UntagRun(t, u"i", u"");
  EXPECT_EQ(Body(h), "<p><em>ab</em><b id=\"w\">cd</b><em>ef</em></p>");
  // No wrapper of the tag before the block: nothing changes.
  h.UntagRun(t, u"u", u"");
  EXPECT_EQ(Body(h), "<p><em>ab</em><b id=\"w\">cd</b><em>ef</em></p>");
}

TEST(EditorFormat, CellModeFormatsTheSelectedCellsThemselves) {
  TTestEditorHost h(u"<table><tr><td id=a>one</td><td id=b>two</td></tr><tr><td id=c>three</td><td>four</td></tr>"
                    u"</table>");
  h.Selection()->SetStartElement(h.TextOf(u"a"));
  h.Selection()->StartPos = 1;
  h.Selection()->SetEndElement(h.TextOf(u"b"));
  h.Selection()->EndPos = 4;
  ASSERT_TRUE(h.Selection()->CellMode);
  h.TagSelection(u"b", u"");
  EXPECT_EQ(h.ById(u"a")->SelfStyle(), u"font-weight:bold;");
  EXPECT_EQ(h.ById(u"b")->SelfStyle(), u"font-weight:bold;");
  EXPECT_EQ(h.ById(u"c")->SelfStyle(), u"");
  h.UntagSelection(u"b", u"");
  EXPECT_EQ(h.ById(u"a")->SelfStyle(), u"");
  EXPECT_TRUE(h.Modified);
}

// Formatting over whole tables (bold, italic, a font, CSS) puts no wrapper directly into a table, a row group or a
// row: read again, such a wrapper would leave the table and the document would change under the editor (an undo
// snapshot or a preview's restore reads it again). Whether the selection starts at the table's first text or at the
// table element itself (as the editor's window selects everything), the text of the cells still takes the formatting,
// as a wrapper or as the property on an element that holds it.
TEST(EditorFormat, FormattingOverATableLeavesItsStructureAsTheReaderKeepsIt) {
  const char16_t* const documents[] = {
      u"<table><tr><td>a</td><td>b</td></tr></table>",
      u"<p>x</p><table><tr><td>a</td><td></td></tr><tr><td>c</td><td>d</td></tr></table><p>y</p>",
      u"<table><caption>cap</caption><thead><tr><th>h</th></tr></thead><tbody><tr><td>a<br>b</td></tr></tbody></table>",
      u"<table><tr><td><table><tr><td>in</td></tr></table></td><td><p>p</p></td></tr></table>",
  };
  struct TOp {
    const char16_t* Tag;  // TagSelection's tag, or nil for SetSelectionCSS
    const char16_t* Attributes;
    const char16_t* Property;  // the property that states the formatting on an element
  } const ops[] = {
      {u"b", u"", u"font-weight"},
      {u"i", u"", u"font-style"},
      {u"span", u"style=\"font-family: 'Courier New'\"", u"font-family"},
      {nullptr, u"color: #ff0000;", u"color"},
  };
  for (const char16_t* html : documents)
    for (const TOp& op : ops)
      for (const Boolean fromTable : {false, true}) {
        SCOPED_TRACE(Utf16ToUtf8(html) + " " + Utf16ToUtf8(op.Tag ? op.Tag : op.Attributes) +
                     (fromTable ? " from the table" : ""));
        TTestEditorHost h(html);
        h.SelectAll();
        TElement* first = h.Doc->Body();
        if (fromTable) {
          // From the table element itself to the last text's end.
          TElement* last = h.Doc->Body()->LastDescendant();
          while (last && !Is<TTextElement>(last)) last = last->PreviousElement();
          ASSERT_NE(last, nullptr);
          TElement* table = h.Doc->Body();
          while (table && table->Tag() != u"table") table = table->NextElement();
          ASSERT_NE(table, nullptr);
          h.Selection()->SetStartElement(table);
          first = table;
          h.Selection()->StartPos = 0;
          h.Selection()->SetEndElement(last);
          h.Selection()->EndPos = static_cast<Integer>(AsTextElement(last)->Text.size()) + 1;
        }
        if (op.Tag)
          h.TagSelection(op.Tag, op.Attributes);
        else
          h.SetSelectionCSS(op.Attributes);
        const String body = h.Doc->Body()->GetInnerHTML();
        for (TElement* e = h.Doc->Body(); e; e = e->NextElement()) {
          TElement* parent = e->Parent();
          if (!parent || !editor_tree::HoldsTablePartsOnly(parent) || Is<TTextElement>(e)) continue;
          EXPECT_TRUE(editor_tree::IsTablePart(e))
              << Utf16ToUtf8(e->Tag()) << " in " << Utf16ToUtf8(parent->Tag()) << ": " << Utf16ToUtf8(body);
        }
        TTestEditorHost again(body);
        EXPECT_EQ(Body(again), Utf16ToUtf8(body));
        for (TElement* e = h.Doc->Body(); e; e = e->NextElement()) {
          TTextElement* t = AsTextElement(e);
          // (A caption is no cell: formatting the cells of a selected table leaves it alone.)
          if (!t || t->Index < first->Index || t->Text.empty() || t->IsLineBreak() || t->Parent()->Tag() == u"caption")
            continue;
          Boolean marked = false;
          for (TElement* a = t->Parent(); a && a != h.Doc->Body() && !marked; a = a->Parent())
            marked = (op.Tag && a->Tag() == op.Tag) || a->SelfStyle().find(op.Property) != String::npos;
          EXPECT_TRUE(marked) << Utf16ToUtf8(t->Text) << ": " << Utf16ToUtf8(body);
        }
      }
}

TEST(EditorFormat, SameFormatTagTreatsTagsOfOneFormattingAsEqual) {
  struct Case {
    const char16_t* A;
    const char16_t* B;
    Boolean Same;
  } cases[] = {{u"STRONG", u"b", true}, {u"EM", u"i", true},    {u"cite", u"I", true}, {u"del", u"strike", true},
               {u"s", u"DEL", true},    {u"ins", u"u", true},   {u"b", u"i", false},   {u"span", u"SPAN", true},
               {u"u", u"s", false}};
  for (const Case& c : cases)
    EXPECT_EQ(SameFormatTag(c.A, c.B), c.Same) << Utf16ToUtf8(c.A) << " " << Utf16ToUtf8(c.B);
}

TEST(EditorFormat, WrapBlockAndJoinBlocksMoveElementsInOrder) {
  TTestEditorHost h(u"<div id=d><p id=a>one</p></div><div id=t><p id=x>x</p></div>");
  TElement* w = h.WrapBlock(h.ById(u"a"), u"blockquote", u"class=\"q\"");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Body(h), "<div id=\"d\"><blockquote class=\"q\"><p id=\"a\">one</p></blockquote></div><div id=\"t\"><p "
                     "id=\"x\">x</p></div>");
  EXPECT_EQ(h.WrapBlock(h.Doc.get(), u"b", u""), nullptr) << "nothing wraps an element without a parent";
  // Without After, the children go to the front in their order; the emptied block goes.
  TTestEditorHost k(u"<div id=b><span>1</span><span>2</span></div><div id=t><i>x</i></div>");
  k.JoinBlocks(k.ById(u"b"), k.ById(u"t"), nullptr, true);
  EXPECT_EQ(Body(k), "<div id=\"t\"><span>1</span><span>2</span><i>x</i></div>");
  EXPECT_TRUE(k.Modified);
  // A run wrapper under an ancestor of the same tag is dissolved; leading blank runs go.
  TTestEditorHost j(u"<p><span id=b><b>&nbsp;</b><b>bold</b> y</span></p><p><b id=t>x</b></p>");
  j.JoinBlocks(j.ById(u"b"), j.ById(u"t"), j.ById(u"t", 0), true);
  EXPECT_EQ(Body(j), "<p></p><p><b id=\"t\">xbold y</b></p>");
  // A block's content joining a line that ends in a wrapper goes behind the wrapper.
  TTestEditorHost m(u"<p id=b>plain</p><p><b id=t>x</b></p>");
  m.JoinBlocks(m.ById(u"b"), m.ById(u"t"), m.ById(u"t", 0), true);
  EXPECT_EQ(Body(m), "<p><b id=\"t\">x</b>plain</p>");
}

}  // namespace
}  // namespace ht
