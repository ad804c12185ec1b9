// The equation editor against outside input and odd lifetimes: pasted MathML that carries other markup, characters
// that need two UTF-16 units, formulas nested as deep as the document allows, and the host editor changing under an
// open equation editor.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "document/document.h"
#include "edit_tools/math_editor.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/editor_gui_helpers.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "markup/attributes.h"
#include "mathml/math_document.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {

namespace {

std::string Utf8(const String& S) { return Utf16ToUtf8(S); }

class MathEditorOutsideInputTest : public TPanelFormTest {
 protected:
  MathEditorOutsideInputTest() : TPanelFormTest(420, 520, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    InstallMathEditor();
  }
  void TearDown() override {
    RemoveMathEditor();
    TPanelFormTest::TearDown();
  }

  THtMathEditor& Open(const String& Html) {
    FEditor = NewShownEditor(*FForm, Html);
    FEditor->SetBounds(0, 0, 400, 500);
    (void)HtProcessMessages();
    return Reopen();
  }
  THtMathEditor& Reopen() {
    FEditor->ShowMathEditor(Math());
    auto* m = dynamic_cast<THtMathEditor*>(FEditor->MathEditor);
    EXPECT_NE(m, nullptr);
    return *m;
  }

  TElement* Math() const { return FEditor->Doc()->GetElementbyId(u"m1"); }
  static void Press(THtMathEditor& M, Char C) { M.KeyPress(C); }
  std::string Written() const { return Utf8(Math()->GetInnerHTML()); }

  THtmlEditor* FEditor = nullptr;
};

const String kFormula = u"<p>a</p><p id=\"p\">b <math id=\"m1\"><mi>x</mi></math> c</p>";

// What may stand in a written formula: MathML's own elements.
const std::unordered_set<std::string> kFormulaTags{
    "maction", "maligngroup", "malignmark", "menclose", "merror",     "mfenced",    "mfrac",         "mglyph",
    "mi",      "mlabeledtr",  "mlongdiv",   "mmultiscripts", "mn",    "mo",         "mover",         "mpadded",
    "mphantom", "mprescripts", "mroot",     "mrow",     "ms",         "mscarries",  "mscarry",       "msgroup",
    "msline",  "mspace",      "msqrt",      "msrow",    "mstack",     "mstyle",     "msub",          "msubsup",
    "msup",    "mtable",      "mtd",        "mtext",    "mtr",        "munder",     "munderover",    "none",
    "semantics", "annotation", "annotation-xml", "ph"};

TEST_F(MathEditorOutsideInputTest, APastedFormulaWritesBackNothingButMathML) {
  const char16_t* const pastes[] = {
      u"<math><mtext><img src=\"http://track.example/p.gif\"/>t</mtext><mi>a</mi></math>",
      u"<math><mtext><b>bold</b><a href=\"http://e.example/\">link</a></mtext></math>",
      u"<math><style>p{display:none}</style><mi>a</mi></math>",
      u"<math><mtext><form action=\"http://e.example/\"><input name=\"q\"/></form></mtext></math>",
      u"<math><semantics><mi>a</mi><annotation-xml encoding=\"text/html\"><img src=\"http://e.example/i.png\"/>"
      u"<div>d</div></annotation-xml></semantics></math>",
      u"<math xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:script>x()</h:script><h:img src=\"file:///x\"/><mi>a</mi>"
      u"</math>",
      u"<math><mtext><title>&lt;/title&gt;&lt;img src=x onerror=y()&gt;</title></mtext></math>",
      u"<math><mtext><textarea>&lt;/textarea&gt;&lt;img src=x&gt;</textarea><plaintext/></mtext><mi>z</mi></math>",
      u"<math><mtext><svg><foreignObject><img src=\"file:///x\"/></foreignObject></svg></mtext></math>",
      u"<math><mi>a<!-- note --></mi><?pi x?><mi onclick=\"y()\" href=\"javascript:y()\">b</mi></math>",
  };
  for (const char16_t* paste : pastes) {
    SCOPED_TRACE(Utf8(paste));
    THtMathEditor& m = Open(kFormula);
    ASSERT_TRUE(m.PasteMathML(paste));
    FEditor->FinalizeEditing();
    const std::string written = Written();
    for (TElement* e = Math()->NextElement(); e && ElementInside(e, Math()); e = e->NextElement()) {
      if (e->Tag().empty()) continue;  // text
      EXPECT_EQ(kFormulaTags.count(Utf8(LowerCase(e->Tag()))), 1u) << Utf8(e->Tag()) << " in " << written;
      if (const THtAttributes* a = e->Attributes())
        for (Integer i = 0; i < a->Count(); ++i) {
          const std::string name = Utf8(LowerCase(a->GetName(i)));
          EXPECT_NE(name.rfind("on", 0), 0u) << name << " in " << written;
        }
    }
    for (const char* bad : {"<!--", "javascript:", "file:"}) EXPECT_EQ(written.find(bad), std::string::npos) << written;
    // What was written reads back to the same formula.
    Reopen();
    FEditor->FinalizeEditing();
    EXPECT_EQ(Written(), written);
    delete FEditor;
  }
}

TEST_F(MathEditorOutsideInputTest, AFormulaOpenedWithOtherMarkupShowsWhatItWillWriteBack) {
  THtMathEditor& m =
      Open(u"<p><math id=\"m1\"><mtable><tr><td>1</td></tr></mtable><mtext><b>b</b>t</mtext></math></p>");
  EXPECT_EQ(Utf8(m.Doc->InnerCode()), "<mtable></mtable><mtext>t</mtext>");
  FEditor->FinalizeEditing();
  EXPECT_EQ(Written(), "<mtable></mtable><mtext>t</mtext>");
}

TEST_F(MathEditorOutsideInputTest, PastedCDataAndCommentsBecomeTheTextTheFormulaShows) {
  THtMathEditor& m = Open(kFormula);
  ASSERT_TRUE(m.PasteMathML(u"<math><mi><![CDATA[a<b]]>&amp;c<!-- d --></mi></math>"));
  EXPECT_EQ(Utf8(m.Doc->InnerCode()), "<mi>a&lt;b&amp;c</mi>");
  FEditor->FinalizeEditing();
  EXPECT_EQ(Written(), "<mi>a&lt;b&amp;c</mi>");
}

TEST_F(MathEditorOutsideInputTest, ACharacterOfTwoUnitsIsOneEditAndLoneUnitsTypeNothing) {
  THtMathEditor& m = Open(kFormula);
  for (Char c : String(u"\U0001D465")) Press(m, c);  // mathematical italic x: two key presses, one character
  EXPECT_EQ(m.StateStack.Count(), 1);
  EXPECT_EQ(m.Doc->InnerCode(), u"<mi>&#x01D465;x</mi>");  // the pair written as one reference
  for (Char c : {Char(0xD835), Char(u'q'), Char(0xDC65), Char(0)}) Press(m, c);  // a lone high, a lone low unit
  EXPECT_EQ(m.Doc->InnerCode(), u"<mi>&#x01D465;qx</mi>");
  m.Undo();
  EXPECT_EQ(m.Doc->InnerCode(), u"<mi>&#x01D465;x</mi>");
  m.Undo();
  EXPECT_EQ(m.Doc->InnerCode(), u"<mi>x</mi>");
  m.Redo();
  FEditor->FinalizeEditing();
  EXPECT_EQ(Math()->GetInnerHTML(), u"<mi>&#x01D465;x</mi>");
}

TEST_F(MathEditorOutsideInputTest, AFormulaNestedDeeperThanTheDocumentHoldsReadsBackAsWritten) {
  String inDivs;
  for (int i = 0; i < 40; ++i) inDivs += u"<div>";
  inDivs += kFormula;
  for (int i = 0; i < 40; ++i) inDivs += u"</div>";
  for (const int levels : {1000, 8000})
    for (const String& html : {kFormula, inDivs}) {
      SCOPED_TRACE(testing::Message() << levels << " levels, " << html.size() << " characters of HTML");
      THtMathEditor& m = Open(html);
      String deep = u"<math>";
      for (int i = 0; i < levels; ++i) deep += u"<mrow>";
      deep += u"<mi>y</mi>";
      for (int i = 0; i < levels; ++i) deep += u"</mrow>";
      deep += u"</math>";
      // Deeper than the XML reader goes: refused whole; else the formula keeps what its nesting bound allows.
      EXPECT_EQ(m.PasteMathML(deep), levels < THtXMLNode::MaxXMLDepth);
      FEditor->FinalizeEditing();
      const String written = Math()->GetInnerHTML();
      Reopen();
      FEditor->FinalizeEditing();
      EXPECT_TRUE(Math()->GetInnerHTML() == written);
      // The whole message read again keeps it too.
      TStringList again;
      again.SetText(FEditor->Doc()->GetOuterHTML());
      FEditor->SetHTML(again);
      EXPECT_TRUE(Math()->GetInnerHTML() == written);
      delete FEditor;
    }
}

TEST_F(MathEditorOutsideInputTest, APaintLeavesTheDrawnCaretBlinking) {
  // The caret is a window of its own over the formula: a paint that hid and placed it again made the platform draw
  // the control anew, and so on without end (the caret never blinked off).
  THtMathEditor& m = Open(kFormula);
  ASSERT_NE(m.SystemCaret(), nullptr);
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return !m.SystemCaret()->BlinkOn(); }, 10000));
}

TEST_F(MathEditorOutsideInputTest, TheHostChangingUnderAnOpenEditorLeavesNoDanglingFormula) {
  // The host's undo brings back the paragraph that holds the formula: the open editor goes without writing.
  THtMathEditor& m = Open(kFormula);
  FEditor->DocChanged(FEditor->Doc()->GetElementbyId(u"p"), eopOther, true);
  Press(m, u'z');
  FEditor->Undo();
  EXPECT_EQ(FEditor->MathEditor, nullptr);
  EXPECT_EQ(FEditor->MathElement, nullptr);
  FEditor->FinalizeEditing();
  EXPECT_EQ(Written(), "<mi>x</mi>");
  // Read-only set while it is open: the ending writes nothing. Opened read-only and cleared while open: nothing
  // either (the keys were refused as it opened).
  Press(Reopen(), u'z');
  FEditor->SetReadOnly(true);
  FEditor->FinalizeEditing();
  EXPECT_EQ(Written(), "<mi>x</mi>");
  THtMathEditor& r = Reopen();
  FEditor->SetReadOnly(false);
  Press(r, u'z');
  FEditor->FinalizeEditing();
  EXPECT_EQ(Written(), "<mi>x</mi>");
  // The editor destroyed while its equation editor is open.
  Press(Reopen(), u'z');
  delete FEditor;
  FEditor = nullptr;
}

}  // namespace

}  // namespace ht
