// The typing style's setters on a window-less host: the change protocol (the word at the caret, one snapshot, the
// selection put back), values that wait for typing, inline objects formatted whole, elements that are no caret stop
// styled themselves, and font names that can break neither the CSS nor the attribute.
#include <gtest/gtest.h>

#include <string>

#include "css/css_style_sheet.h"
#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "layout/element_style.h"

namespace ht {
namespace {

std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

// The first text element holding Text.
TTextElement* TextHolding(TTestEditorHost& H, const char16_t* Text) {
  for (TElement* e = H.Doc.get(); e; e = e->NextElement())
    if (TTextElement* t = AsTextElement(e); t && t->Text == Text) return t;
  return nullptr;
}

// The caret at CharPos of element Id's text, the typing style read there as a caret move reads it.
void CaretAt(TTestEditorHost& H, const char16_t* Id, Integer CharPos) {
  TTextElement* t = H.TextOf(Id);
  if (!t) t = TextHolding(H, Id);
  (void)H.CarettoElement(t, CharPos, true, false);
  H.TextStyle.SetEditor(&H);
  H.LastStyle.SetEditor(&H);
  H.TextStyle.Assign(H.Current());
  H.LastStyle.Assign(H.Current());
}

TEST(EditorTypingStyle, SettersFormatTheSelectionOrTheWordAtTheCaret) {
  struct Case {
    const char* Name;
    const char16_t* Html;
    const char16_t* Caret;  // the caret's text: the id of its parent, or the text itself
    Integer CaretPos;
    Integer SelA, SelB;     // absolute selection, 0 0 for none
    std::function<void(THtEditorTextStyle&)> Set;
    const char* Expected;
    Integer Snapshots;
    Boolean Pending;
  } cases[] = {
      // (The caret's text is given by the id of its parent, or by the text itself.)
      {"italic inside a word wraps the word", u"<p id=a>hello world</p>", u"a", 3, 0, 0,
       [](THtEditorTextStyle& s) { s.SetItalic(true); }, "<p id=\"a\"><i>hello</i> world</p>", 1, false},
      {"bold between words waits for typing", u"<p id=a>one two</p>", u"a", 4, 0, 0,
       [](THtEditorTextStyle& s) { s.SetBold(true); }, "<p id=\"a\">one two</p>", 0, true},
      {"the stored value does nothing", u"<p id=a>plain</p>", u"a", 2, 1, 4,
       [](THtEditorTextStyle& s) { s.SetBold(false); }, "<p id=\"a\">plain</p>", 0, false},
      {"a colour on the selection", u"<p id=a>plain text</p>", u"a", 2, 1, 6,
       [](THtEditorTextStyle& s) { s.SetColor(0xFFFF0000u); },
       "<p id=\"a\"><span style=\"color: #ff0000\">plain</span> text</p>", 1, false},
      {"a background colour", u"<p id=a>plain text</p>", u"a", 8, 0, 0,
       [](THtEditorTextStyle& s) { s.SetBgColor(0xFF00FF00u); },
       "<p id=\"a\">plain <span style=\"background-color: #00ff00\">text</span></p>", 1, false},
      {"upper case is the CSS keyword", u"<p id=a>plain text</p>", u"a", 2, 0, 0,
       [](THtEditorTextStyle& s) { s.SetTextTransform(cttUpperCase); },
       "<p id=\"a\"><span style=\"text-transform: uppercase\">plain</span> text</p>", 1, false},
      {"subscript replaces superscript", u"<p>x<sup>23</sup></p>", u"23", 1, 0, 0,
       [](THtEditorTextStyle& s) { s.SetSubscript(true); }, "<p>x<sub>23</sub></p>", 1, false},
      {"subscript off unwraps a bare sub", u"<p>x<sub>23</sub>y</p>", u"23", 1, 0, 0,
       [](THtEditorTextStyle& s) {
         s.fSubscript = true;
         s.SetSubscript(false);
       },
       "<p>x23y</p>", 1, false},
      {"subscript off keeps a sub with attributes as a span", u"<p>x<sub class=\"k\">23</sub>y</p>", u"23", 1, 0, 0,
       [](THtEditorTextStyle& s) {
         s.fSubscript = true;
         s.SetSubscript(false);
       },
       "<p>x<span class=\"k\">23</span>y</p>", 1, false},
      {"a font size on the word", u"<p id=a>big word</p>", u"a", 2, 0, 0,
       [](THtEditorTextStyle& s) { s.SetFontSizeValue(20, muPX); },
       "<p id=\"a\"><span style=\"font-size:20px;\">big</span> word</p>", 1, false},
      {"the size the selection already has does nothing", u"<p id=a style=\"font-size: 12pt\">big word</p>", u"a", 2, 1, 4,
       [](THtEditorTextStyle& s) { s.SetFontSizeValue(12, muPt); },
       "<p id=\"a\" style=\"font-size: 12pt\">big word</p>", 0, false},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(c.Html);
    CaretAt(h, c.Caret, c.CaretPos);
    if (c.SelA) {
      h.Selection()->SetAbsoluteStart(c.SelA);
      h.Selection()->SetAbsoluteEnd(c.SelB);
    }
    const Integer abs = h.GetAbsoluteCaretPosition();
    c.Set(h.TextStyle);
    EXPECT_EQ(Body(h), c.Expected) << c.Name;
    EXPECT_EQ(h.History->Count(), c.Snapshots) << c.Name;
    EXPECT_EQ(h.TextStyle.fStyleChanged, c.Pending) << c.Name;
    EXPECT_FALSE(h.fCaretDisabled) << c.Name;
    // A change at the caret ends as it began: no selection, the caret on the same character.
    if (!c.SelA) {
      EXPECT_FALSE(h.Selected()) << c.Name;
      EXPECT_EQ(h.GetAbsoluteCaretPosition(), abs) << c.Name;
    }
  }
}

TEST(EditorTypingStyle, PendingValuesStayInTheTypingStyle) {
  TTestEditorHost h(u"<p id=a>one two</p>");
  CaretAt(h, u"a", 4);
  h.TextStyle.SetBold(true);
  EXPECT_TRUE(h.TextStyle.fBold);
  EXPECT_FALSE(h.LastStyle.fBold);
  // Without a current element the value waits too, and the toolbars hear of it.
  TTestEditorHost k(u"<p id=a>x</p>");
  k.TextStyle.SetEditor(&k);
  const Integer moves = k.CaretMoves;
  k.TextStyle.SetItalic(true);
  EXPECT_TRUE(k.TextStyle.fItalic);
  EXPECT_TRUE(k.TextStyle.fStyleChanged);
  EXPECT_EQ(k.CaretMoves, moves + 1);
}

TEST(EditorTypingStyle, AnInlineImageIsFormattedWhole) {
  TTestEditorHost h(u"<p id=a>x<img id=i src=\"p.png\" style=\"width: 10px; height: 10px\">y</p>");
  TElement* img = h.ById(u"i");
  (void)h.CarettoElement(img, 1, true, false);
  h.TextStyle.SetEditor(&h);
  h.TextStyle.Assign(img);
  h.TextStyle.SetColor(0xFF0000FFu);
  EXPECT_EQ(Body(h), "<p id=\"a\">x<span style=\"color: #0000ff\"><img id=\"i\" src=\"p.png\" style=\"width: 10px; "
                     "height: 10px\"/></span>y</p>");
  EXPECT_EQ(h.History->Count(), 1);
}

TEST(EditorTypingStyle, AnElementThatIsNoCaretStopIsStyledItselfAndLosesWhatTheScreenLost) {
  TTestEditorHost h(u"<div id=d style=\"margin-left: 3px\">block</div>");
  TElement* d = h.ById(u"d");
  h.TextStyle.SetEditor(&h);
  h.fCurrent = d;
  h.TextStyle.SetUnderline(true);
  EXPECT_EQ(Body(h), "<div id=\"d\" style=\"margin-left:3px;text-decoration:underline;\">block</div>");
  h.TextStyle.SetUnderline(false);
  h.TextStyle.SetStrikeout(true);
  h.TextStyle.SetStrikeout(false);
  // The attribute says what the screen shows: saved, sent and undo HTML have no decoration either.
  EXPECT_EQ(Body(h), "<div id=\"d\" style=\"margin-left:3px;\">block</div>");
  EXPECT_EQ(h.History->Count(), 4);
  h.fCurrent = nullptr;
}

TEST(EditorTypingStyle, FontNamesCanEndNeitherTheCssStringNorTheAttribute) {
  const char16_t* names[] = {u"Plain Sans", u"O'Brien", u"Say \"Hi\"", u"a' onclick='x", u"b\"><script>x</script>",
                             u"back\\slash; color: red"};
  for (const char16_t* name : names) {
    TTestEditorHost h(u"<p id=a>word here</p>");
    CaretAt(h, u"a", 2);
    h.TextStyle.SetFontName(name);
    // The document read again from its HTML holds one span whose font family is the name, and nothing else.
    const String html = h.Doc->Body()->GetInnerHTML();
    TTestEditorHost k(html);
    TElement* span = nullptr;
    Integer elements = 0;
    for (TElement* e = k.Doc->Body()->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode()) {
        ++elements;
        if (e->Tag() == u"span") span = e;
      }
    ASSERT_NE(span, nullptr) << Utf16ToUtf8(html);
    EXPECT_EQ(elements, 2) << Utf16ToUtf8(html);
    EXPECT_EQ(span->Attributes()->Count(), 1) << Utf16ToUtf8(html);
    EXPECT_EQ(span->Style()->FontFamily(), name) << Utf16ToUtf8(html);
    EXPECT_EQ(span->Style()->TextColor(), k.Doc->Body()->Style()->TextColor()) << Utf16ToUtf8(html);
  }
}

TEST(EditorTypingStyle, ClearCSSTakesOnePropertyOffTheInlineStylesInsideTheCurrentElement) {
  TTestEditorHost h(u"<div id=d style=\"color: red\"><p style=\"color: blue; margin-left: 2px\">a<span "
                    u"style=\"color: green\">b</span></p></div><p id=o style=\"color: red\">x</p>");
  h.TextStyle.SetEditor(&h);
  h.fCurrent = h.ById(u"d");
  h.TextStyle.ClearCSS(u"color");
  EXPECT_EQ(Body(h), "<div id=\"d\" style=\"color: red\"><p style=\"margin-left:2px;\">a<span style=\"\">b</span></p></div><p "
                     "id=\"o\" style=\"color: red\">x</p>");
  EXPECT_EQ(h.History->Count(), 1);
  h.fCurrent = nullptr;
}

TEST(EditorTypingStyle, StoredDocumentsKeepTheirCaseInEitherSpelling) {
  TTestEditorHost h(u"<p><span id=a style=\"text-transform: upper-case\">x</span><span id=b style=\"text-transform: "
                    u"uppercase\">y</span><span id=c style=\"text-transform: lower-case\">z</span></p>");
  EXPECT_EQ(h.ById(u"a")->Style()->TextTransform(), cttUpperCase);
  EXPECT_EQ(h.ById(u"b")->Style()->TextTransform(), cttUpperCase);
  EXPECT_EQ(h.ById(u"c")->Style()->TextTransform(), cttLowerCase);
}

TEST(EditorTypingStyle, FontSizeInViewportUnitsWithoutAViewportIsZero) {
  TTestEditorHost h(u"<p id=a>x</p>");
  CaretAt(h, u"a", 1);
  h.Doc->ClientWidth = 0;
  h.Doc->ClientHeight = 0;
  EXPECT_EQ(h.TextStyle.GetFontSizeValue(muVW), 0);
  EXPECT_EQ(h.TextStyle.GetFontSizeValue(muVH), 0);
}

TEST(EditorTypingStyle, TwoFontsInTheSelectionGiveNoFontName) {
  TTestEditorHost h(u"<p id=a>one <span style=\"font-family: 'Courier New'\">two</span></p>");
  CaretAt(h, u"a", 1);
  EXPECT_FALSE(h.TextStyle.fFontName.empty());
  h.Selection()->SetAbsoluteStart(1);
  h.Selection()->SetAbsoluteEnd(8);
  h.TextStyle.Assign(h.Current());
  EXPECT_TRUE(h.TextStyle.fFontName.empty());
}

void Select(TTestEditorHost& H, TElement* A, Integer APos, TElement* B, Integer BPos) {
  TDocSelection* sel = H.Selection();
  sel->SetStartElement(A);
  sel->StartPos = APos;
  sel->SetEndElement(B);
  sel->EndPos = BPos;
}

// A selection shows the format of its first character, wherever the caret stands: a drag over a sub's text from
// either side starts or ends at the edge of the text around it (the caret lands there), and still reads as
// subscript. Without a selection the caret's own text counts (the text before it at a boundary).
TEST(EditorTypingStyle, ASelectionReadsTheFormatOfTheTextItCovers) {
  struct TEnd {
    Integer Child;  // child node of element "p" (its texts), or -1 for the text of element "s"
    Integer Pos;
  };
  struct Case {
    const char* Name;
    const char16_t* Html;
    TEnd Start, End, Caret;  // Start.Pos 0: no selection
    Boolean Sub, Sup, Bold;
  } cases[] = {
      {"dragged left to right over a sub", u"<p id=p>ab<sub id=s>cd</sub>ef</p>", {0, 3}, {-1, 3}, {2, 1}, true,
       false, false},
      {"dragged right to left over a sub", u"<p id=p>ab<sub id=s>cd</sub>ef</p>", {-1, 3}, {0, 3}, {0, 3}, true,
       false, false},
      {"dragged over a sup", u"<p id=p>ab<sup id=s>cd</sup>ef</p>", {0, 3}, {-1, 3}, {2, 1}, false, true, false},
      {"from inside the text before", u"<p id=p>ab<sub id=s>cd</sub>ef</p>", {0, 2}, {-1, 3}, {-1, 3}, false, false,
       false},
      {"behind an object", u"<p id=p><img width=8 height=8><b id=s>cd</b></p>", {0, 2}, {-1, 3}, {0, 2}, false,
       false, true},
      {"the caret alone at the boundary", u"<p id=p>ab<sub id=s>cd</sub>ef</p>", {0, 0}, {0, 0}, {0, 3}, false,
       false, false},
      {"the caret alone inside", u"<p id=p>ab<sub id=s>cd</sub>ef</p>", {0, 0}, {0, 0}, {-1, 2}, true, false, false},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(c.Html);
    h.TextStyle.SetEditor(&h);
    h.LastStyle.SetEditor(&h);
    const auto at = [&](const TEnd& E) { return E.Child < 0 ? h.ById(u"s", 0) : h.ById(u"p", E.Child); };
    if (c.Start.Pos) Select(h, at(c.Start), c.Start.Pos, at(c.End), c.End.Pos);
    // The caret placed as the end of a drag or a Shift move places it: the selection stays.
    h.Shift = c.Start.Pos != 0;
    (void)h.CarettoElement(at(c.Caret), c.Caret.Pos, true, false);
    ASSERT_EQ(h.Selected(), c.Start.Pos != 0) << c.Name;
    EXPECT_EQ(h.TextStyle.fSubscript, c.Sub) << c.Name;
    EXPECT_EQ(h.TextStyle.fSuperscript, c.Sup) << c.Name;
    EXPECT_EQ(h.TextStyle.fBold, c.Bold) << c.Name;
    EXPECT_EQ(h.LastStyle.fSubscript, c.Sub) << c.Name;
  }
  // The subscript toggle on such a selection takes the sub off: one step, which gives the sub back.
  TTestEditorHost h(u"<p id=p>ab<sub>cd</sub>ef</p>");
  h.TextStyle.SetEditor(&h);
  h.LastStyle.SetEditor(&h);
  const std::string before = Body(h);
  Select(h, AsElement(h.ById(u"p", 1)->GetNode(0)), 3, h.ById(u"p", 0), 3);
  h.Shift = true;
  (void)h.CarettoElement(h.ById(u"p", 0), 3, true, false);
  h.TextStyle.SetSuperscript(false);
  h.TextStyle.SetSubscript(!h.TextStyle.fSubscript);
  EXPECT_EQ(Body(h), "<p id=\"p\">abcdef</p>");
  EXPECT_EQ(h.History->Count(), 1);
  h.Undo();
  EXPECT_EQ(Body(h), before);
}

}  // namespace
}  // namespace ht
