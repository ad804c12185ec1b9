// The caret placed at a point on a window-less host (no scroll, scale 1: control pixels are document pixels): text,
// an empty table cell, an image selected as an object, the empty area below a table that ends the document; page
// moves; and the selection commands.
#include <gtest/gtest.h>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numbers.h"

namespace ht {
namespace {

// A point inside E: a few pixels in from the top-left corner of its box (of its line block for an image).
TPoint Inside(TElement* E) {
  TRectF r{E->RealLeft(), E->RealTop(), 0, 0};
  if (THtLineBlock* b = E->IsReplacedElement() ? E->FirstRun() : nullptr) r = b->RealRect();
  return TPoint{static_cast<Integer>(r.Left) + 3, static_cast<Integer>(r.Top) + 3};
}

TEST(EditorClicks, PlaceTheCaretSelectObjectsAndFillEmptyCells) {
  // In text: the character nearest to the point.
  {
    TTestEditorHost h(u"<p id=a>hello world</p>");
    TTextElement* t = h.TextOf(u"a");
    const TPoint p = Inside(h.ById(u"a"));
    h.SetCarettoPoint(p.X, p.Y);
    EXPECT_EQ(h.Current(), t);
    EXPECT_EQ(h.Caret.CurrentChar, 1);
  }
  // An empty cell gets a no-break space and the caret in front of it.
  {
    TTestEditorHost h(u"<table><tr><td id=c style=\"width: 50px; height: 30px\"></td><td>x</td></tr></table>");
    TElement* cell = h.ById(u"c");
    const TPoint p = Inside(cell);
    h.SetCarettoPoint(p.X, p.Y);
    ASSERT_EQ(cell->Count(), 1);
    EXPECT_EQ(h.Current(), cell->GetNode(0));
    EXPECT_EQ(h.Current()->Content(), String(1, Char(0x00A0)));
    EXPECT_EQ(h.Caret.CurrentChar, 1);
  }
  // An image is selected as an object, with no caret; a click in the text beside it places the caret again.
  {
    TTestEditorHost h(u"<p id=a>text <img id=i style=\"width: 40px; height: 40px; resize: both\"></p>");
    TElement* img = h.ById(u"i");
    const TPoint p = Inside(img);
    h.SetCarettoPoint(p.X, p.Y);
    EXPECT_EQ(h.fSelectedImage, img);
    EXPECT_EQ(h.Current(), img);
    EXPECT_FALSE(h.fCaretVisible);
    EXPECT_TRUE(img->Flags.Contains(efDesignerSelected));
    const TPoint q = Inside(h.ById(u"a"));
    h.SetCarettoPoint(q.X, q.Y + 20);
    EXPECT_EQ(h.fSelectedImage, nullptr);
    EXPECT_EQ(h.Current(), h.TextOf(u"a"));
    EXPECT_FALSE(img->Flags.Contains(efDesignerSelected));
  }
  // A drawing is selected as a whole, from any shape inside it; HTML inside it keeps the caret.
  {
    TTestEditorHost h(u"<p>x <svg id=s style=\"display: inline-block; width: 60px; height: 40px\"><g id=g "
                      u"style=\"display: block; width: 30px; height: 30px\"></g></svg></p>");
    TElement* svg = h.ById(u"s");
    // Hit testing lists what the last paint drew.
    TObject target;
    h.Doc->Draw(&target, TRect{0, 0, 400, 600});
    const TRectF r = svg->GetBoundingClientRect();
    h.SetCarettoPoint(static_cast<Integer>(r.Left) + 5, static_cast<Integer>(r.Top) + 5);
    EXPECT_EQ(h.Current(), svg);
    EXPECT_EQ(h.fSelectedImage, svg);
    EXPECT_FALSE(h.fCaretVisible);
  }
  // Below a table that ends the document: a new paragraph there.
  {
    TTestEditorHost h(u"<table id=t><tr><td>x</td></tr></table>", 400);
    TElement* t = h.ById(u"t");
    const Integer below = static_cast<Integer>(t->RealTop() + (t->OuterRect.Bottom - t->OuterRect.Top)) + 40;
    h.SetCarettoPoint(20, below);
    ASSERT_NE(t->Next(), nullptr);
    EXPECT_EQ(t->Next()->Tag(), u"p");
    EXPECT_EQ(h.Current(), t->Next()->GetNode(0));
  }
}

TEST(EditorSelection, SelectAllWordAndVisibleText) {
  TTestEditorHost h(u"<p id=a>one two</p><p id=b>three</p>");
  EXPECT_FALSE(h.Selected());
  h.SelectAll();
  EXPECT_TRUE(h.Selected());
  EXPECT_TRUE(h.Selection()->AllSelected());
  h.Selection()->Clear();
  (void)h.CarettoElement(h.TextOf(u"a"), 6, true, false);
  h.SelectWordAtCursor();
  ASSERT_TRUE(h.Selected());
  EXPECT_EQ(h.Selection()->RealStartPos(), 5);
  EXPECT_EQ(h.Selection()->RealEndPos(), 8);

  struct Case {
    const char16_t* Inner;
    Boolean Visible;
  } cases[] = {{u"", false}, {u"  \t ", false}, {u"&nbsp;", true}, {u"<b> x </b>", true}};
  for (const Case& c : cases) {
    TTestEditorHost k(String(u"<div id=d>") + c.Inner + u"</div>");
    EXPECT_EQ(HasVisibleText(k.ById(u"d")), c.Visible) << Utf16ToUtf8(c.Inner);
  }
}

TEST(EditorSelection, SelectTextbyStyleSelectsTheRunThatPassesTheTest) {
  struct Case {
    const char16_t* Html;
    const char16_t* Css;
    const char16_t* From;  // the id whose text the walk starts after; empty: the document start
    const char16_t* First;
    const char16_t* Last;  // ids of the selection's first and last text; empty: nothing selected
  } cases[] = {
      // A colour: the red run only; text without a colour of its own fails (its declared value is not 0).
      {u"<p>a <span id=r style=\"color:#ff0000\">red</span> b</p>", u"color: #ff0000", u"", u"r", u"r"},
      // Two neighbouring runs that pass form one selection; the first failing text ends it.
      {u"<p style=\"font-size:12px\">a<span id=x style=\"font-size:20px\">big</span><span id=y "
       u"style=\"font-size:20px\">ger</span> c<span style=\"font-size:20px\">z</span></p>",
       u"font-size: 20px", u"", u"x", u"y"},
      // The walk starts after FromElement: the second red run.
      {u"<p><span id=r style=\"color:red\">one</span> and <span id=s style=\"color:red\">two</span></p>",
       u"color: red", u"r", u"s", u"s"},
      // Nothing passes: nothing is selected.
      {u"<p id=a>plain</p>", u"color: #00ff00", u"", u"", u""},
      // A length the element does not declare passes: all of the paragraph.
      {u"<p id=a>one</p><p id=b>two</p>", u"margin-left: 7px", u"", u"a", u"b"},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(c.Html);
    h.SelectTextbyStyle(c.Css, *c.From ? h.TextOf(c.From) : nullptr);
    const std::string label = Utf16ToUtf8(c.Html) + " / " + Utf16ToUtf8(c.Css);
    if (!*c.First) {
      EXPECT_FALSE(h.Selected()) << label;
      continue;
    }
    ASSERT_TRUE(h.Selected()) << label;
    TTextElement* first = h.TextOf(c.First);
    TTextElement* last = h.TextOf(c.Last);
    EXPECT_EQ(h.Selection()->StartElement(), first) << label;
    EXPECT_EQ(h.Selection()->StartPos, first->FirstChar()) << label;
    EXPECT_EQ(h.Selection()->EndElement(), last) << label;
    EXPECT_EQ(h.Selection()->EndPos, last->LastChar() + 1) << label;
  }
}

TEST(EditorFootnotes, TheMarkersSelectionNamesTheFootnoteAndItsTextGoesInAsText) {
  // The class a footnote gets at its first style pass brings its marker in that same pass.
  TTestEditorHost h(u"<p id=a>Text<span id=n style=\"float: footnote\">old note</span> more.</p>");
  TElement* note = h.ById(u"n");
  ASSERT_NE(note->After, nullptr);
  EXPECT_EQ(h.FootnoteOfSelection(), nullptr);
  // A selection on the generated marker names the footnote; one on its text does not.
  h.Selection()->SetStartElement(static_cast<TElement*>(note->After));
  EXPECT_EQ(h.FootnoteOfSelection(), note);
  h.Selection()->SetStartElement(h.TextOf(u"n"));
  EXPECT_EQ(h.FootnoteOfSelection(), nullptr);
  // The answer is text, never markup, and one undo step.
  h.SetFootnoteText(note, u"<b>bold</b> & co");
  EXPECT_EQ(note->GetInnerHTML(), u"&lt;b&gt;bold&lt;/b&gt; &amp; co");
  EXPECT_EQ(note->Count(), 1);
  EXPECT_TRUE(h.Modified);
  EXPECT_EQ(h.History->Count(), 1);
  h.Undo();
  EXPECT_EQ(h.ById(u"n")->GetInnerHTML(), u"old note");
}

TEST(EditorDropMark, DropCaretRectMarksTheNearestCaretPlace) {
  // Over text: a one-pixel mark at the character boundary nearest to the point, as high as the font.
  {
    TTestEditorHost h(u"<p id=a style=\"font-size: 20px\">hello world</p>");
    TTextElement* t = h.TextOf(u"a");
    const TPointF at3 = t->CharPoint(3, true);
    const TRect r = h.DropCaretRect(static_cast<Integer>(at3.X) + 1, static_cast<Integer>(at3.Y) + 5);
    EXPECT_EQ(r.Right - r.Left, 1);
    EXPECT_EQ(r.Bottom - r.Top, 20);
    EXPECT_EQ(r.Left, static_cast<Integer>(Round(at3.X)));
    EXPECT_EQ(r.Top, static_cast<Integer>(Round(at3.Y)));
  }
  // Over an empty cell: a placeholder is put in to show the mark in front of it.
  {
    TTestEditorHost h(u"<table><tr><td id=c style=\"width: 50px; height: 30px\"></td><td>x</td></tr></table>");
    TElement* cell = h.ById(u"c");
    const TRect r = h.DropCaretRect(static_cast<Integer>(cell->RealLeft()) + 20, static_cast<Integer>(cell->RealTop()) + 10);
    ASSERT_EQ(cell->Count(), 1);
    EXPECT_EQ(cell->GetNode(0)->Content(), String(1, Char(0x00A0)));
    EXPECT_EQ(r.Right - r.Left, 1);
    EXPECT_GE(r.Left, static_cast<Integer>(cell->RealLeft()));
  }
}

}  // namespace
}  // namespace ht
