// The equation editor in a shown HTML editor: its keys, caret moves, clicks, paste and undo, the band's place, the
// write-back as one undo step, and the read-only, reload, deletion and pasted-markup hardening.
#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "edit_tools/math_editor.h"
#include "editor/core/editor_history.h"
#include "editor/editor_gui_helpers.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "mathml/math_document.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {

namespace {

// Opens the equation editor on a formula inside a shown HTML editor, drives it with direct key,
// mouse and paste calls, and checks the formula's markup, the caret and the undo counts. Two
// histories are involved: while open, the equation editor keeps its own StateStack and RedoStack,
// and the HTML editor's History gets a single step when editing ends. Most tests start with Open,
// whose reference is good only until FinalizeEditing, a press in the HTML editor, a reload or the
// formula's removal sets MathEditor to null. Results written back are read from the HTML document
// through Math.
std::string Utf8(const String& S) { return Utf16ToUtf8(S); }

class MathEditorTest : public TPanelFormTest {
 protected:
  // The form is a little larger than the 400 x 500 editor placed on it, so the editor fits whole.
  MathEditorTest() : TPanelFormTest(420, 520, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    // Has to come before any ShowMathEditor call, which the tests rely on to make a THtMathEditor.
    // TearDown removes it again before the form goes.
    InstallMathEditor();
  }
  void TearDown() override {
    RemoveMathEditor();
    TPanelFormTest::TearDown();
  }

  // An editor (400 x 500) holding Html, with the equation editor opened on the element "m1".
  THtMathEditor& Open(const String& Html) {
    FEditor = NewShownEditor(*FForm, Html);
    // The fixed size matters to the band test, whose expected places and width are worked out from
    // 400 x 500.
    FEditor->SetBounds(0, 0, 400, 500);
    (void)HtProcessMessages();
    FEditor->ShowMathEditor(Math());
    auto* m = dynamic_cast<THtMathEditor*>(FEditor->MathEditor);
    EXPECT_NE(m, nullptr);
    return *m;
  }

  // Looks the element up at each call, so after an undo or a write-back it gives the one now in
  // the document.
  TElement* Math() const { return FEditor->Doc()->GetElementbyId(u"m1"); }
  // The markup inside the math element, without the math tag itself.
  std::string Formula(THtMathEditor& M) const { return Utf8(M.Doc->InnerCode()); }
  // Counts the steps of the HTML editor, not the equation editor's own states.
  Integer HistoryCount() const { return FEditor->History->Count(); }

  // KeyDown takes the code by reference and may set it to 0. Code is a copy here, so callers can
  // pass plain numbers and do not see the change.
  static void Key(THtMathEditor& M, Word Code, TShiftState Shift = TShiftState()) { M.KeyDown(Code, Shift); }
  // The characters go in one by one, and each that changes the formula makes a state of its own:
  // "abc" leaves three.
  static void Type(THtMathEditor& M, StringView Text) {
    for (Char c : Text) M.KeyPress(c);
  }

  THtmlEditor* FEditor = nullptr;
};

const String kSum = u"<p><math id=\"m1\"><mi>x</mi><mo>+</mo><mn>1</mn></math> after</p>";

TEST_F(MathEditorTest, OpensOnTheFormulaWithItsCaretAtTheStart) {
  THtMathEditor& m = Open(kSum);
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.Parent(), FEditor);
  EXPECT_TRUE(m.CanEdit);
  ASSERT_TRUE(m.Doc);
  EXPECT_TRUE(m.Doc->EditorMode);
  EXPECT_EQ(Formula(m), "<mi>x</mi><mo>+</mo><mn>1</mn>");
  // Caret positions count from 1, so this is the place before the first character.
  EXPECT_EQ(m.Doc->AbsoluteCaretPosition(), 1);
  EXPECT_EQ(m.WantedKeys(), 131);
  // The drawn caret stands where the caret's rectangle is.
  ASSERT_NE(m.SystemCaret(), nullptr);
  EXPECT_EQ(m.SystemCaret()->X(), m.Doc->Caret.X);
  EXPECT_EQ(m.SystemCaret()->Height(), m.Doc->Caret.Height);
  // Two heights of zero would be equal as well and leave nothing to see, so the height is checked
  // by itself.
  EXPECT_GT(m.Doc->Caret.Height, 0);
}

TEST_F(MathEditorTest, ThreeKeysUndoneByThreeUndosAndAFourthDoesNothing) {
  THtMathEditor& m = Open(kSum);
  // Moves off the start, so that the caret position compared after the undos is not simply the one
  // a newly opened formula has.
  Key(m, 39);  // Right
  const std::string before = Formula(m);
  const Integer caretBefore = m.Doc->AbsoluteCaretPosition();
  Type(m, u"abc");
  EXPECT_NE(Formula(m), before);
  EXPECT_EQ(m.StateStack.Count(), 3);
  for (int i = 0; i < 3; ++i) Key(m, 90, TShiftState{ssCtrl});
  EXPECT_EQ(Formula(m), before);
  // A state holds the caret along with the markup, so undoing brings back both.
  EXPECT_EQ(m.Doc->AbsoluteCaretPosition(), caretBefore);
  EXPECT_TRUE(m.Doc->EditorMode);
  Key(m, 90, TShiftState{ssCtrl});
  EXPECT_EQ(Formula(m), before);
  // Still three: the undo on an empty stack must not push the unchanged formula as something to
  // redo.
  EXPECT_EQ(m.RedoStack.Count(), 3);
  // Redo brings the last undone key back; an edit then leaves nothing to redo.
  m.Redo();
  EXPECT_EQ(m.RedoStack.Count(), 2);
  Type(m, u"z");
  EXPECT_EQ(m.RedoStack.Count(), 0);
  const std::string after = Formula(m);
  // With nothing left to redo, the call has to leave the formula as it is.
  m.Redo();
  EXPECT_EQ(Formula(m), after);
}

TEST_F(MathEditorTest, ChordsInsertTheirCharactersAndCopyKeysChangeNothing) {
  struct TCase {
    Word Code;
    TShiftState Shift;
    const char* Inserted;  // nullptr: nothing changes
  };
  // Codes 189 and 109 must agree: an en dash with Ctrl, an em dash with Ctrl and Alt. Code 190
  // needs both keys for its ellipsis, and the row with Ctrl alone shows that half the chord does
  // nothing.
  const TCase cases[] = {
      {32, TShiftState{ssCtrl, ssShift}, "\u00a0"},
      {189, TShiftState{ssCtrl}, "\u2013"},
      {189, TShiftState{ssCtrl, ssAlt}, "\u2014"},
      {109, TShiftState{ssCtrl}, "\u2013"},
      {109, TShiftState{ssCtrl, ssAlt}, "\u2014"},
      {190, TShiftState{ssCtrl, ssAlt}, "\u2026"},
      {67, TShiftState{ssCtrl}, nullptr},   // Ctrl+C
      {88, TShiftState{ssCtrl}, nullptr},   // Ctrl+X
      {45, TShiftState{ssCtrl}, nullptr},   // Ctrl+Insert
      {89, TShiftState{ssCtrl}, nullptr},   // Ctrl+Y: no key redoes
      {190, TShiftState{ssCtrl}, nullptr},  // Ctrl+full stop alone
  };
  THtMathEditor& m = Open(u"<p><math id=\"m1\"><mi>x</mi></math></p>");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Code));
    m.SetMathML(u"<math><mi>x</mi></math>");
    // With the caret before the x, an inserted character must show up in front of it, which is
    // what the comparison below expects.
    m.CaretLineStart();
    m.RedoStack.Clear();
    // A made-up entry to redo. A key that redid would take it off and an edit would clear it, so
    // finding it in place shows that the key did neither.
    m.RedoStack.Push(THtMathEditorState{u"<math/>", 0});
    // Counted after the formula is set, so a state made by that call is not mistaken for one made
    // by the key.
    const Integer states = m.StateStack.Count();
    Word key = c.Code;
    m.KeyDown(key, c.Shift);
    if (c.Inserted) {
      EXPECT_EQ(Utf8(m.Doc->GetElement(0)->Text()), std::string(c.Inserted) + "x");
      EXPECT_EQ(m.StateStack.Count(), states + 1);
      // A key that was used is set to 0, which tells the caller that it has been dealt with.
      EXPECT_EQ(key, 0);
    } else {
      EXPECT_EQ(Formula(m), "<mi>x</mi>");
      EXPECT_EQ(m.StateStack.Count(), states);
      EXPECT_EQ(m.RedoStack.Count(), 1);
    }
  }
}

TEST_F(MathEditorTest, UpAndDownMoveBetweenTheParts) {
  THtMathEditor& m = Open(
      u"<p><math id=\"m1\"><mfrac><mi>a</mi><mi>b</mi></mfrac><msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup>"
      u"<msup><mi>y</mi><mn>3</mn></msup></math></p>");
  // Children are numbered in MathML order: the numerator before the denominator, and in msubsup
  // the base is 0, the subscript 1 and the superscript 2.
  TMathElement* frac = m.Doc->GetElement(0);
  TMathElement* subsup = m.Doc->GetElement(1);
  TMathElement* sup = m.Doc->GetElement(2);
  struct TCase {
    TMathElement* From;
    Boolean Up;
    TMathElement* To;  // the caret's element after the move, at its start
  };
  const TCase cases[] = {
      {frac->GetElement(1), true, frac->GetElement(0)},    // denominator up: numerator
      {frac->GetElement(0), true, frac->GetElement(0)},    // numerator up: stays
      {frac->GetElement(0), false, frac->GetElement(1)},   // numerator down: denominator
      {subsup->GetElement(2), false, subsup->GetElement(1)},  // superscript down: subscript
      {subsup->GetElement(1), true, subsup->GetElement(2)},   // subscript up: superscript
      {sup->GetElement(1), true, sup->GetElement(1)},      // msup: nothing
      {sup->GetElement(1), false, sup->GetElement(1)},
  };
  for (const TCase& c : cases) {
    // Starts at character 2, so that finding the caret at 1 after a move shows it was put at the
    // start of the new part and did not keep its old offset.
    m.CarettoElement(c.From, 2);
    if (c.Up)
      m.CaretUp();
    else
      m.CaretDown();
    EXPECT_EQ(m.Current(), c.To);
    // Where the caret stays in its element, only the element is checked, not the offset.
    if (c.To != c.From) EXPECT_EQ(m.CurrentChar(), 1);
  }
}

TEST_F(MathEditorTest, AClickOnAStructurePutsTheCaretIntoTheNextText) {
  THtMathEditor& m = Open(u"<p><math id=\"m1\"><mover><mi>abc</mi><mo>.</mo></mover><mi>d</mi></math></p>");
  TMathElement* over = m.Doc->GetElement(0);
  // Beside the accent: the structure itself, which has no caret stop of its own.
  m.MouseDown(mbLeft, TShiftState{ssLeft}, m.Doc->FLeftOffset + 2, m.Doc->FTopOffset + 2);
  // The caret goes into the structure's first child, its base text, and not into the accent.
  EXPECT_EQ(m.Current(), over->GetElement(0));
  // A click on the text after it.
  m.MouseDown(mbLeft, TShiftState{ssLeft}, m.Doc->FLeftOffset + 50, m.Doc->FTopOffset + 40);
  EXPECT_EQ(m.Current(), m.Doc->GetElement(1));
}

TEST_F(MathEditorTest, APasteReplacesTheFormulaAndBadPastesChangeNothing) {
  THtMathEditor& m = Open(kSum);
  Key(m, 39);
  // The names carry a namespace prefix, which the formula must come out without: m:mn is expected
  // back as plain mn.
  ASSERT_TRUE(m.PasteMathML(u"<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mn>42</m:mn></m:math>"));
  EXPECT_EQ(Formula(m), "<mn>42</mn>");
  // The old caret stood in an element that the paste replaced, so afterwards no element is
  // current.
  EXPECT_EQ(m.Current(), nullptr);
  EXPECT_TRUE(m.Doc->EditorMode);
  EXPECT_EQ(m.StateStack.Count(), 1);
  // Refused by the XML reader, or over 1 MB: no state, no change.
  const String big = u"<math><mi>" + String(THtMathEditor::kMaxPastedBytes, u'x') + u"</mi></math>";
  for (const String& bad : {String(u"<math><mi>x</mo></math>"), big}) {
    EXPECT_FALSE(m.PasteMathML(bad));
    EXPECT_EQ(Formula(m), "<mn>42</mn>");
    EXPECT_EQ(m.StateStack.Count(), 1);
  }
  // The whole paste is one state, so one undo brings back the full sum.
  m.Undo();
  EXPECT_EQ(Formula(m), "<mi>x</mi><mo>+</mo><mn>1</mn>");
}

TEST_F(MathEditorTest, TheBandCentresOnTheFormulasBottomInsideTheEditor) {
  struct TCase {
    Integer Above;
    Integer Top;
  };
  // The band is 160 high and centred on the formula's bottom, which is Above + 40. With 100 above,
  // the bottom is at 140 and the top at 140 - 80 = 60. With 0 above it would be 40 - 80 = -40, so
  // it stops at 0. With 400 above, centring would give 360, but the band is moved up to 260 and
  // ends at 420, inside the editor's 500.
  for (const TCase c : {TCase{0, 0}, TCase{100, 60}, TCase{400, 260}}) {
    SCOPED_TRACE(c.Above);
    // Margins and padding are zeroed and the height is set, so the formula's bottom does not
    // depend on default styles or fonts.
    THtMathEditor& m = Open(u"<style>body{margin:0;padding:0}</style><div style=\"height:" + IntToStr(c.Above) +
                            u"px\"></div><math id=\"m1\" style=\"display:block;height:40px;margin:0\"><mi>x</mi>"
                            u"</math><p>after</p>");
    EXPECT_EQ(m.Left(), 0);
    EXPECT_EQ(m.Top(), c.Top);
    EXPECT_EQ(m.Width(), 400);
    EXPECT_EQ(m.Height(), 160);
    // Open makes a new editor at each pass, so the old one is removed from the form first.
    delete FEditor;
  }
}

TEST_F(MathEditorTest, EndingWritesTheFormulaBackAsOneUndoStep) {
  THtMathEditor& m = Open(kSum);
  const Integer steps = HistoryCount();
  // At the end of the line the typed 2 joins the number already there, so 1 becomes 12 and no new
  // element appears.
  Key(m, 35);  // End
  Type(m, u"2");
  FEditor->FinalizeEditing();
  EXPECT_EQ(FEditor->MathEditor, nullptr);
  EXPECT_EQ(Utf8(Math()->GetInnerHTML()), "<mi>x</mi><mo>+</mo><mn>12</mn>");
  // However many keys were typed, the HTML editor sees a single step, and one undo takes all of it
  // back.
  EXPECT_EQ(HistoryCount(), steps + 1);
  FEditor->Undo();
  EXPECT_EQ(Utf8(Math()->GetInnerHTML()), "<mi>x</mi><mo>+</mo><mn>1</mn>");
  // An ending without a change records its step all the same; a press in the editor ends it too.
  FEditor->ShowMathEditor(Math());
  ASSERT_NE(FEditor->MathEditor, nullptr);
  const Integer again = HistoryCount();
  // The formula is near the top, so its band ends far above y = 400 and the press lands on the
  // HTML editor itself.
  FEditor->MouseDown(mbLeft, TShiftState{ssLeft}, 300, 400);
  EXPECT_EQ(FEditor->MathEditor, nullptr);
  EXPECT_EQ(HistoryCount(), again + 1);
}

TEST_F(MathEditorTest, AReadOnlyEditorChangesAndWritesNothing) {
  FEditor = NewShownEditor(*FForm, kSum);
  // Read-only is set before the equation editor opens, which is why Open is not used here: it
  // would open the formula while the editor could still be edited.
  FEditor->SetReadOnly(true);
  FEditor->ShowMathEditor(Math());
  auto* mp = dynamic_cast<THtMathEditor*>(FEditor->MathEditor);
  ASSERT_NE(mp, nullptr);
  THtMathEditor& m = *mp;
  EXPECT_FALSE(m.CanEdit);
  Key(m, 35);  // End
  // Of the keys that follow, only Left may have an effect, so the caret must end up exactly one
  // place before this one.
  const Integer end = m.Doc->AbsoluteCaretPosition();
  Key(m, 46);  // Delete
  Key(m, 37);  // Left
  Key(m, 46);
  Key(m, 32, TShiftState{ssCtrl, ssShift});  // no-break space
  Key(m, 189, TShiftState{ssCtrl});          // en dash
  // Covers both a letter and a backspace, which arrives as a character and not as a key code.
  Type(m, u"q\b");
  EXPECT_FALSE(m.PasteMathML(u"<math><mn>9</mn></math>"));
  EXPECT_EQ(Formula(m), "<mi>x</mi><mo>+</mo><mn>1</mn>");
  EXPECT_EQ(m.StateStack.Count(), 0);
  // Moves still work.
  EXPECT_EQ(m.Doc->AbsoluteCaretPosition(), end - 1);
  const Integer steps = HistoryCount();
  FEditor->FinalizeEditing();
  EXPECT_EQ(FEditor->MathEditor, nullptr);
  // An editable formula records a step even when it was not changed; a read-only one must not.
  EXPECT_EQ(HistoryCount(), steps);
  EXPECT_EQ(Utf8(Math()->GetInnerHTML()), "<mi>x</mi><mo>+</mo><mn>1</mn>");
}

TEST_F(MathEditorTest, AReloadOrTheFormulasDeletionFreesItWithoutWritingBack) {
  THtMathEditor& m = Open(kSum);
  // Leaves an unsaved change in the equation editor, so there is something that could wrongly be
  // written back.
  Type(m, u"7");
  TStringList html;
  html.SetText(u"<p>new</p>");
  FEditor->SetHTML(html);
  EXPECT_EQ(FEditor->MathEditor, nullptr);
  EXPECT_EQ(FEditor->MathElement, nullptr);
  FEditor->MouseDown(mbLeft, TShiftState{ssLeft}, 10, 10);  // would have written into the freed element

  THtMathEditor& m2 = Open(u"<p>a</p><div id=\"d\"><math id=\"m1\"><mi>x</mi></math></div><p>b</p>");
  Type(m2, u"7");
  // Counted after the typing, so only the removal of the block and the closing that comes with it
  // are measured.
  const Integer steps = HistoryCount();
  // The block holding the formula goes (its element's destructor tells the editor).
  FEditor->Doc()->GetElementbyId(u"d")->SetInnerHTML(u"<p>c</p>");
  EXPECT_EQ(FEditor->MathEditor, nullptr);
  EXPECT_EQ(FEditor->MathElement, nullptr);
  EXPECT_EQ(HistoryCount(), steps);
}

TEST_F(MathEditorTest, TheWriteBackIsCleanedAsAPaste) {
  THtMathEditor& m = Open(kSum);
  ASSERT_TRUE(m.PasteMathML(
      u"<math><mtext onclick=\"steal()\">a<img src=\"file:///etc/passwd\"/><iframe src=\"x.html\"></iframe>"
      u"</mtext><mi href=\"javascript:x()\">y</mi></math>"));
  FEditor->FinalizeEditing();
  // The outer markup is searched, so anything left on the math element itself would be found too.
  const std::string html = Utf8(Math()->GetOuterHTML());
  EXPECT_EQ(html.find("onclick"), std::string::npos) << html;
  EXPECT_EQ(html.find("passwd"), std::string::npos) << html;
  EXPECT_EQ(html.find("iframe"), std::string::npos) << html;
  EXPECT_EQ(html.find("javascript"), std::string::npos) << html;
  // The exact match shows both halves of the cleaning: the element and its text are kept, and its
  // address is gone.
  EXPECT_NE(html.find("<mi>y</mi>"), std::string::npos) << html;
}

TEST_F(MathEditorTest, ADoubleClickOnAFormulaOpensIt) {
  FEditor = NewShownEditor(*FForm, u"<p>ab <math id=\"m1\"><mi>x</mi></math></p>");
  TElement* math = Math();
  // The rectangle is turned into canvas coordinates, which the mouse calls below are given. The 3
  // pixels move the point off the edge and into the formula.
  const TPoint p = math->ClientToDestCanvas(TPoint{static_cast<Integer>(math->OuterRect.Left) + 3,
                                                   static_cast<Integer>(math->OuterRect.Top) + 3});
  // A full double click: a plain press and release, then a second pair marked with ssDouble at the
  // same point.
  FEditor->MouseDown(mbLeft, TShiftState{ssLeft}, p.X, p.Y);
  FEditor->MouseUp(mbLeft, TShiftState{}, p.X, p.Y);
  FEditor->MouseDown(mbLeft, TShiftState{ssLeft, ssDouble}, p.X, p.Y);
  FEditor->MouseUp(mbLeft, TShiftState{ssDouble}, p.X, p.Y);
  ASSERT_NE(FEditor->MathEditor, nullptr);
  EXPECT_EQ(FEditor->MathElement, math);
  // The keys typed next are the formula's: the press that opened it leaves it the focus.
  EXPECT_TRUE(FEditor->MathEditor->Focused());
  EXPECT_FALSE(FEditor->Focused());
}

}  // namespace

}  // namespace ht
