// The caret placed at a point on a window-less host (no scroll, scale 1: control pixels are document pixels): text,
// an empty table cell, an image selected as an object, the empty area below a table that ends the document; page
// moves; and the selection commands.
#include <gtest/gtest.h>

#include "editor/editor_test_host.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"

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

}  // namespace
}  // namespace ht
