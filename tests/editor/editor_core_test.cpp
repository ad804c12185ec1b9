// The editing core without a window: where the caret may stand (surrogate pairs, combining marks, line breaks),
// the start and end of elements and of the document, placeholder paragraphs, the keyboard selection's anchor,
// absolute caret positions across a rebuild, the block highlight and the elements the caret must forget.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/core/editor_core.h"
#include "editor/editor_test_host.h"
#include "layout/line_blocks.h"
#include "platform/rtl/enum_names.h"

namespace ht {
namespace {

// The caret placed at From, then moved to To: where it ends up.
Integer PlaceThenMove(TTestEditorHost& H, TElement* E, Integer From, Integer To) {
  (void)H.CarettoElement(E, From, true, false);
  (void)H.CarettoElement(E, To, true, false);
  return H.Caret.CurrentChar;
}

TEST(EditorCaretPlace, NeverStandsInsideASurrogatePairOrAfterACombiningMark) {
  struct Case {
    const char16_t* Text;
    Integer From, To, Expected;
  } cases[] = {
      // A pair at the very start: position 2 is inside it.
      {u"\U0001F600b", 1, 2, 3},
      {u"\U0001F600b", 3, 2, 1},
      // A pair after a letter.
      {u"a\U0001F600b", 2, 3, 4},
      {u"a\U0001F600b", 4, 3, 2},
      // An Arabic letter with its fatha: the caret never stands between them.
      {u"\u0628\u064E\u0628", 2, 3, 4},
      {u"\u0628\u064E\u0628", 4, 3, 2},
      // Positions that are not inside anything stay.
      {u"a\U0001F600b", 1, 2, 2},
      {u"a\U0001F600b", 5, 4, 4},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(u"<p id=a>" + String(c.Text) + u"</p>");
    TTextElement* t = h.TextOf(u"a");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(PlaceThenMove(h, t, c.From, c.To), c.Expected)
        << Utf16ToUtf8(c.Text) << " from " << c.From << " to " << c.To;
  }
}

TEST(EditorCaretPlace, LineBreakHasOnlyPositionOneAndNilPlacesNothing) {
  TTestEditorHost h(u"<p id=a>x<br>y</p>");
  TElement* br = h.ById(u"a", 1);
  ASSERT_NE(br, nullptr);
  ASSERT_TRUE(br->IsLineBreak());
  (void)h.CarettoElement(br, 5, false, false);
  EXPECT_EQ(h.Current(), br);
  EXPECT_EQ(h.Caret.CurrentChar, 1);
  EXPECT_FALSE(h.CarettoElement(nullptr, 1, false, false));
  EXPECT_EQ(h.Current(), br);
}

TEST(EditorCaretPlace, PlacementNotifiesReadsTheStyleAndKeepsTheColumnOnlyWhenAsked) {
  TTestEditorHost h(u"<p id=a>plain <b id=b>bold</b></p>");
  TTextElement* plain = h.TextOf(u"a");
  TTextElement* bold = h.TextOf(u"b");
  EXPECT_TRUE(h.CarettoElement(bold, 2, true, false));
  EXPECT_EQ(h.CaretMoves, 1);
  EXPECT_TRUE(h.TextStyle.fBold);
  EXPECT_TRUE(h.LastStyle.fBold);
  const Integer column = h.Caret.UserX;
  EXPECT_EQ(column, h.Caret.X);
  EXPECT_GT(column, 0);
  // A vertical move keeps the column.
  (void)h.CarettoElement(plain, 1, false, false);
  EXPECT_EQ(h.Caret.UserX, column);
  EXPECT_FALSE(h.TextStyle.fBold);
  // Suspended updates neither notify nor read the style.
  h.DisableCaret();
  (void)h.CarettoElement(bold, 1, false, false);
  h.EnableCaret();
  EXPECT_EQ(h.CaretMoves, 2);
  EXPECT_FALSE(h.TextStyle.fBold);
  EXPECT_EQ(h.Current(), bold);
}

TEST(EditorCaretPlace, ShiftKeepsTheAnchorAndTheSelectionFollowsTheCaret) {
  TTestEditorHost h(u"<p id=a>abcdef</p>");
  TTextElement* t = h.TextOf(u"a");
  (void)h.CarettoElement(t, 2, true, false);
  h.Shift = true;
  (void)h.CarettoElement(t, 4, true, false);
  EXPECT_EQ(h.ShiftElement, t);
  EXPECT_EQ(h.ShiftPos, 2);
  (void)h.CarettoElement(t, 5, true, false);
  EXPECT_EQ(h.ShiftPos, 2);
  TDocSelection* sel = h.Selection();
  ASSERT_FALSE(sel->Empty());
  EXPECT_EQ(sel->StartElement(), t);
  EXPECT_EQ(sel->StartPos, 2);
  EXPECT_EQ(sel->EndPos, 5);
  // Without Shift the anchor goes and the selection is cleared.
  h.Shift = false;
  (void)h.CarettoElement(t, 1, true, false);
  EXPECT_EQ(h.ShiftElement, nullptr);
  EXPECT_TRUE(sel->Empty());

  // The key map's anchor update.
  h.UpdateShiftAnchor(TShiftState{ssShift});
  EXPECT_EQ(h.ShiftElement, t);
  EXPECT_EQ(h.ShiftPos, 1);
  h.Caret.CurrentChar = 3;
  h.UpdateShiftAnchor(TShiftState{ssShift});
  EXPECT_EQ(h.ShiftPos, 1);
  h.UpdateShiftAnchor(TShiftState{});
  EXPECT_EQ(h.ShiftElement, nullptr);
}

TEST(EditorCaretPlace, StartOfAnElement) {
  TTestEditorHost h(u"<p id=a>first</p><div id=d><span></span></div><p id=e></p><p>x<img id=i width=10 height=10></p>");
  // A text element: its first character.
  h.CarettoStartof(h.ById(u"a"));
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  EXPECT_EQ(h.Caret.CurrentChar, h.TextOf(u"a")->FirstChar());
  // A block without a caret stop: the one before it.
  h.CarettoStartof(h.ById(u"d"));
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  // An empty paragraph gets a text element of its own, a space that shows as a no-break space.
  TElement* e = h.ById(u"e");
  h.CarettoStartof(e);
  ASSERT_NE(h.Current(), nullptr);
  EXPECT_EQ(h.Current()->Parent(), e);
  EXPECT_TRUE(h.CurrentIsText());
  // An image: in front of it.
  h.CarettoStartof(h.ById(u"i"));
  EXPECT_EQ(h.Current(), h.ById(u"i"));
  EXPECT_EQ(h.Caret.CurrentChar, 1);
}

TEST(EditorCaretPlace, EndOfAnElement) {
  TTestEditorHost h(u"<p id=a>first</p><p id=b>x<img id=i width=10 height=10></p>");
  h.CarettoEndof(h.ById(u"a"));
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  EXPECT_EQ(h.Caret.CurrentChar, 6);
  h.CarettoEndof(h.ById(u"b"));
  EXPECT_EQ(h.Current(), h.ById(u"i"));
  EXPECT_EQ(h.Caret.CurrentChar, 2);
  h.CarettoEndof(nullptr);
  EXPECT_EQ(h.Current(), nullptr);
}

TEST(EditorCaretPlace, DocumentStartSkipsPositionedAndFloatedBoxes) {
  TTestEditorHost h(
      u"<div style='position:absolute'>abs</div><div style='float:left'><p>fl</p></div><p id=a>text</p>");
  h.CaretStart();
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  EXPECT_EQ(h.Caret.CurrentChar, h.TextOf(u"a")->FirstChar());
}

TEST(EditorCaretPlace, DocumentEnd) {
  {
    TTestEditorHost h(u"<p>one</p><p id=b>hello</p>");
    h.CaretEnd();
    EXPECT_EQ(h.Current(), h.TextOf(u"b"));
    EXPECT_EQ(h.Caret.CurrentChar, 6);
  }
  {
    // An empty paragraph at the end: the caret stays in front of its no-break space.
    TTestEditorHost h(u"<p>one</p><p id=b>&nbsp;</p>");
    h.CaretEnd();
    EXPECT_EQ(h.Current(), h.TextOf(u"b"));
    EXPECT_EQ(h.Caret.CurrentChar, h.TextOf(u"b")->LastChar());
  }
  {
    // The last text lies in a floated box: a new default paragraph takes the caret.
    TTestEditorHost h(u"<p>one</p><div style='float:right'><p>side</p></div>");
    h.CaretEnd();
    ASSERT_NE(h.Current(), nullptr);
    TElement* para = h.Current()->Parent();
    EXPECT_EQ(para->Tag(), u"p");
    EXPECT_EQ(para->Parent(), h.Doc->Body());
    EXPECT_EQ(h.CurrentText()->Text, String(1, 0x00A0));
  }
}

TEST(EditorCaretPlace, AppendDefaultParaUsesTheDefaultTag) {
  TTestEditorHost h(u"<p>one</p>");
  h.fDefaultParaTag = u"div";
  TElement* t = h.AppendDefaultPara();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(Is<TTextElement>(t));
  EXPECT_EQ(t->Parent()->Tag(), u"div");
  EXPECT_EQ(t->Parent()->Parent(), h.Doc->Body());
  EXPECT_EQ(static_cast<TTextElement*>(t)->Text, String(1, 0x00A0));
  EXPECT_TRUE(h.IsPlaceholderText(t));
}

TEST(EditorCaretPlace, PlaceholderTextIsABlockOfOneNoBreakSpace) {
  struct Case {
    const char16_t* Html;
    Boolean Expected;
  } cases[] = {
      {u"<p id=a>&nbsp;</p>", true},
      {u"<p id=a> &nbsp; </p>", true},
      {u"<p id=a>x</p>", false},
      {u"<p id=a>&nbsp;&nbsp;</p>", false},
      {u"<p id=a>&nbsp;<br></p>", false},
      {u"<ul><li id=a>&nbsp;</li></ul>", true},
  };
  for (const Case& c : cases) {
    TTestEditorHost h(c.Html);
    EXPECT_EQ(h.IsPlaceholderText(h.TextOf(u"a")), c.Expected) << Utf16ToUtf8(c.Html);
  }
  TTestEditorHost h(u"<p id=a>&nbsp;</p>");
  EXPECT_FALSE(h.IsPlaceholderText(h.ById(u"a")));
  EXPECT_FALSE(h.IsPlaceholderText(nullptr));
}

TEST(EditorCaretPlace, CaretAtBlockEnd) {
  TTestEditorHost h(u"<p id=a>ab<br></p><p id=b>cd</p>");
  TTextElement* ab = h.TextOf(u"a");
  TElement* p = h.ById(u"a");
  (void)h.CarettoElement(ab, 3, false, false);
  // The line break on the same line is skipped; the next caret stop lies in the next paragraph.
  EXPECT_TRUE(h.CaretAtBlockEnd(p));
  (void)h.CarettoElement(ab, 2, false, false);
  EXPECT_FALSE(h.CaretAtBlockEnd(p));
  // The whole document holds the next caret stop.
  (void)h.CarettoElement(ab, 3, false, false);
  EXPECT_FALSE(h.CaretAtBlockEnd(h.Doc->Body()));
}

TEST(EditorCaretPlace, ParentCellIsTheNearestTdOrTh) {
  TTestEditorHost h(u"<table><tr><th id=h>a</th><td id=d><span id=s>b</span></td></tr></table><p id=p>c</p>");
  EXPECT_EQ(ParentCell(h.TextOf(u"h")), h.ById(u"h"));
  EXPECT_EQ(ParentCell(h.TextOf(u"s")), h.ById(u"d"));
  EXPECT_EQ(ParentCell(h.TextOf(u"p")), nullptr);
  EXPECT_EQ(ParentCell(nullptr), nullptr);
}

TEST(EditorCaretPlace, UnscaleIsIdentityAtFullSize) {
  TTestEditorHost h(u"<p>x</p>");
  EXPECT_EQ(h.Unscale(37), 37);
  EXPECT_EQ(h.ScaleToDevice(12.4f), 12);
  EXPECT_EQ(h.DoctoScreen(3, 4).Y, 4);
}

TEST(EditorCurrent, AnElementWithoutLayoutFailsTheAssertionNamingTheModule) {
  TTestEditorHost h(u"<p id=a>x</p>");
  std::unique_ptr<TElement> loose = h.Doc->CreateElement(u"span");
  try {
    h.SetCurrent(loose.get());
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    const std::string m = Utf16ToUtf8(e.Message());
    EXPECT_NE(m.find("Assertion failure"), std::string::npos) << m;
    EXPECT_NE(m.find(kEditorModule), std::string::npos) << m;
  }
  h.fCurrent = nullptr;
}

TEST(EditorCurrent, HighlightsTheBlockAndAListItemsWholeList) {
  TTestEditorHost h(u"<ul id=l><li id=i>item</li></ul><p id=p>para</p>bare");
  h.SetCurrent(h.TextOf(u"i"));
  EXPECT_EQ(h.DesignerElement, h.ById(u"l"));
  EXPECT_TRUE(h.ById(u"l")->Flags.Contains(efDesignerSelected));
  h.SetCurrent(h.TextOf(u"p"));
  EXPECT_EQ(h.DesignerElement, h.ById(u"p"));
  EXPECT_FALSE(h.ById(u"l")->Flags.Contains(efDesignerSelected));
  EXPECT_TRUE(h.ById(u"p")->Flags.Contains(efDesignerSelected));
  // Text right in the body highlights nothing.
  TElement* bare = h.Doc->Body()->LastDescendant();
  ASSERT_TRUE(Is<TTextElement>(bare));
  h.SetCurrent(bare);
  EXPECT_FALSE(h.ById(u"p")->Flags.Contains(efDesignerSelected));
  // Without a visible caret the block is remembered but not marked.
  h.fEditorOptions.Exclude(eoCaretVisible);
  h.SetCurrent(h.TextOf(u"i"));
  EXPECT_EQ(h.DesignerElement, h.ById(u"l"));
  EXPECT_FALSE(h.ById(u"l")->Flags.Contains(efDesignerSelected));
}

TEST(EditorCurrent, CurrentTextIsAnInvalidCastOnAnImage) {
  TTestEditorHost h(u"<p>x<img id=i width=10 height=10></p>");
  EXPECT_FALSE(h.CurrentIsText());
  EXPECT_THROW((void)h.CurrentText(), EInvalidCast);
  (void)h.CarettoElement(h.ById(u"i"), 1, false, false);
  EXPECT_FALSE(h.CurrentIsText());
  EXPECT_THROW((void)h.CurrentText(), EInvalidCast);
}

TEST(EditorCurrent, CurrentRunAtASoftWrapFollowsTheLineEndFlag) {
  TTestEditorHost h(u"<p id=a>aaaa bbbb cccc dddd eeee ffff gggg hhhh</p>", 80);
  TTextElement* t = h.TextOf(u"a");
  ASSERT_GE(t->LineBlocks->Count(), 2);
  THtLineBlock* first = t->LineBlocks->GetBlock(0);
  THtLineBlock* second = t->LineBlocks->GetBlock(1);
  (void)h.CarettoElement(t, second->Start, false, true);
  EXPECT_TRUE(h.LineEndFlag);
  EXPECT_EQ(h.CurrentRun(true), first);
  EXPECT_EQ(h.CurrentRun(false), second);
  (void)h.CarettoElement(t, second->Start, false, false);
  EXPECT_EQ(h.CurrentRun(true), second);
}

TEST(EditorAbsolutePosition, RoundTripsEveryPlaceAndSurvivesARebuild) {
  TTestEditorHost h(u"<p id=a>ab</p><p id=b>cd</p>");
  TTextElement* b = h.TextOf(u"b");
  for (Integer pos = 1; pos <= 3; ++pos) {
    (void)h.CarettoElement(b, pos, false, false);
    const Integer abs = h.GetAbsoluteCaretPosition();
    h.Caret.CurrentChar = 99;
    // The start of "cd" is also the end of "ab": only SelectRight gives it to the right-hand text.
    h.Caret.SelectRight = pos == 1;
    h.SetAbsoluteCaretPosition(abs);
    EXPECT_EQ(h.Current(), b) << pos;
    EXPECT_EQ(h.Caret.CurrentChar, pos);
    EXPECT_FALSE(h.Caret.SelectRight);
  }
  (void)h.CarettoElement(b, 1, false, false);
  h.SetAbsoluteCaretPosition(h.GetAbsoluteCaretPosition());
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
  EXPECT_EQ(h.Caret.CurrentChar, 3);
  // Saved, the paragraph rebuilt from its markup, restored: the same offset in the new text element.
  (void)h.CarettoElement(b, 2, false, false);
  const Integer before = h.GetAbsoluteCaretPosition();
  h.SaveCaret();
  h.fCurrent = nullptr;
  h.ById(u"b")->SetInnerHTML(u"cd");
  h.Relayout();
  h.RestoreCaret();
  EXPECT_EQ(h.Current(), h.TextOf(u"b"));
  EXPECT_EQ(h.Caret.CurrentChar, 2);
  EXPECT_EQ(h.GetAbsoluteCaretPosition(), before);
  // Without a current element nothing is saved; -1 sets nothing.
  h.fCurrent = nullptr;
  EXPECT_EQ(h.GetAbsoluteCaretPosition(), -1);
  h.SaveCaret();
  EXPECT_EQ(h.fCaretSavedPos, -1);
  h.SetAbsoluteCaretPosition(-1);
  EXPECT_EQ(h.Current(), nullptr);
  // A position beyond the document puts the caret at its start.
  h.SetAbsoluteCaretPosition(1000);
  EXPECT_EQ(h.Current(), h.TextOf(u"a"));
}

TEST(EditorAbsolutePosition, SavedAtTheSelectionStartTheBoundaryGoesRight) {
  TTestEditorHost h(u"<p id=a>ab<b id=b>cd</b></p>");
  TTextElement* ab = h.TextOf(u"a");
  TTextElement* cd = h.TextOf(u"b");
  // The caret at the start of a selection of "cd".
  (void)h.CarettoElement(cd, 1, false, false);
  TDocSelection* sel = h.Selection();
  sel->SetStartElement(cd);
  sel->StartPos = 1;
  sel->SetEndElement(cd);
  sel->EndPos = 3;
  h.SaveCaret();
  EXPECT_TRUE(h.Caret.SelectRight);
  h.RestoreCaret();
  EXPECT_EQ(h.Current(), cd);
  EXPECT_EQ(h.Caret.CurrentChar, 1);
  EXPECT_FALSE(h.Caret.SelectRight);
  // Without a selection the same offset is the end of the left-hand text.
  sel->Clear();
  (void)h.CarettoElement(cd, 1, false, false);
  h.SaveCaret();
  EXPECT_FALSE(h.Caret.SelectRight);
  h.RestoreCaret();
  EXPECT_EQ(h.Current(), ab);
  EXPECT_EQ(h.Caret.CurrentChar, 3);
}

TEST(EditorForget, ADeletedElementTakesNoReferenceWithIt) {
  TTestEditorHost h(u"<p id=a>one</p><p id=b>two</p><p id=c>three</p>");
  (void)h.CarettoElement(h.TextOf(u"b"), 2, false, false);
  h.ShiftElement = h.TextOf(u"b");
  // The caret's paragraph goes: the next caret stop.
  h.ForgetElement(h.ById(u"b"));
  EXPECT_EQ(h.Current(), h.TextOf(u"c"));
  EXPECT_EQ(h.ShiftElement, nullptr);
  EXPECT_EQ(h.DesignerElement, nullptr);
  // At the document end: the previous one.
  h.ForgetElement(h.ById(u"c"));
  EXPECT_EQ(h.Current(), h.TextOf(u"b"));
  // The whole body: none.
  h.ForgetElement(h.Doc->Body());
  EXPECT_EQ(h.Current(), nullptr);
}

TEST(EditorTypes, OptionsAreBitsInTheirOrderAndTheDefaultSet) {
  const char16_t* names[] = {u"eoCaretVisible", u"eoSelectionDisabled", u"eoAnimateCaret", u"eoEmbedDroppedImages",
                             u"eoEmbedPastedImages", u"eoEmbedPastedStyles", u"eoClearPastedFormatting",
                             u"eoProportionalImageResize", u"eoAddColMarks", u"eoAddRowMarks", u"eoUrlDetection",
                             u"eoEnterSoftBreak", u"eoSelectionToolbar", u"eoHighlightCurrentBlock",
                             u"eoPasteTextAsPara", u"eoPasteTextBlockAsPara", u"eoContextToolbar",
                             u"eoDisableBlockJoinOnPaste"};
  for (Integer i = 0; i < 18; ++i) EXPECT_EQ(EnumValueByName<THtEditorOption>(names[i], u""), i) << i;
  const THtEditorOptions defaults{eoCaretVisible,      eoAnimateCaret,        eoAddColMarks,
                                  eoAddRowMarks,       eoSelectionToolbar,    eoHighlightCurrentBlock};
  EXPECT_EQ(defaults.Raw(), kDefaultEditorOptions);
  EXPECT_EQ(TTestEditorHost(u"<p>x</p>").Options(), defaults);
}

TEST(EditorTypes, WordSeparatorsAreTheThirtyOneCharacters) {
  const String seps = u"\t\n\r \u00A0+-,.:;/\\=[]()!~`<>\"'|?\u2026*";
  for (Char c : seps) EXPECT_TRUE(IsEditorWordSeparator(c)) << static_cast<int>(c);
  for (Char c : String(u"aZ09_#@&%$^{}\u00E9")) EXPECT_FALSE(IsEditorWordSeparator(c)) << static_cast<int>(c);
  EXPECT_FALSE(IsEditorWordSeparator(0));
}

// The core builds without a display: nothing of the window layer or the viewer may reach it.
TEST(EditorLayering, TheCoreIncludesNothingOfTheWindowLayerOrTheViewer) {
  namespace fs = std::filesystem;
  const fs::path core = fs::path(TAMBERLOOK_TEST_DATA) / ".." / ".." / "src" / "editor" / "core";
  ASSERT_TRUE(fs::is_directory(core)) << core;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(core)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include", 0) != 0) continue;
      EXPECT_EQ(line.find("\"platform/ui/"), std::string::npos) << entry.path() << ": " << line;
      EXPECT_EQ(line.find("\"viewer/"), std::string::npos) << entry.path() << ": " << line;
      EXPECT_EQ(line.find("\"editor/html_editor"), std::string::npos) << entry.path() << ": " << line;
      EXPECT_EQ(line.find("<gtk"), std::string::npos) << entry.path() << ": " << line;
    }
    ++files;
  }
  EXPECT_GT(files, 3);
}

}  // namespace
}  // namespace ht
