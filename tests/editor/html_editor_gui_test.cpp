// The editor control on a display: its stored defaults and autoreplace rules, the options against the document's
// members, loading and reloading, Modified and ReadOnly, the dialog code, focus and the drawn caret, zoom and
// scrolling, subscribers, deleted elements and the selection rectangle.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <memory>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/html_editor.h"
#include "layout/text_element.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/dialogs/input_box.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"
#include "platform/ui/viewer_window.h"
#include "editor/editor_gui_helpers.h"

#include <gtk/gtk.h>
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class HtmlEditorGui : public TPanelFormTest {
 protected:
  HtmlEditorGui() : TPanelFormTest(420, 320, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    PublishEditorProperties();
    // A second focusable control, to take the focus away from the editor.
    FOther = new TWinControl(FForm.get());
    FOther->SetBounds(0, 300, 10, 10);
    FOther->TabStop = true;
    FOther->SetParent(FForm.get());
  }

  // An editor owned by the form, 400 x 280, loaded with Html as a stored form would load it.
  THtmlEditor* NewEditor(const String& Html, Boolean TestCanvas = true) {
    auto* e = new THtmlEditor(FForm.get());
    if (TestCanvas) e->SetCanvasClass(THtTestCanvas::ClassRef());
    e->SetBounds(0, 0, 400, 280);
    e->fOnChange = [this](TObject*) { ++Changes; };
    e->fAfterLoad = [this](TObject*) { ++AfterLoads; };
    e->fOnCaretMoved = [this](TObject*) { ++CaretMoves; };
    e->SetParent(FForm.get());
    LoadAsStored(e, Html);
    return e;
  }
  // The form shown and the editor painted once.
  void ShowAndPaint(THtmlEditor* E) {
    FForm->Show();
    ASSERT_TRUE(HtRunMainLoopUntil([&] { return E->Doc() && E->Doc()->PaintCount > 0; }, 10000));
  }
  void Focus(THtmlEditor* E) {
    E->SetFocus();
    // The focus event arrives once the window is active.
    ASSERT_TRUE(HtRunMainLoopUntil([&] { return E->Focused() && FForm->Active(); }, 5000));
    (void)HtProcessMessages();
  }
  void Blur(THtmlEditor* E) {
    FOther->SetFocus();
    ASSERT_TRUE(HtRunMainLoopUntil([&] { return !E->Focused(); }, 5000));
    (void)HtProcessMessages();
  }
  static TTextElement* TextById(THtmlEditor* E, const String& Id) {
    for (TElement* e = E->Doc(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == Id) return AsTextElement(e->GetNode(0));
    return nullptr;
  }

  TWinControl* FOther = nullptr;
  int Changes = 0, AfterLoads = 0, CaretMoves = 0;
};

TEST_F(HtmlEditorGui, CreationStoresTheDefaultsAndTheTenAutoreplaceRules) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  EXPECT_EQ(e->OptionsValue(), 13061u);
  EXPECT_EQ(e->DefaultParaTag(), u"p");
  EXPECT_EQ(e->TabSpaces(), 4);
  EXPECT_TRUE(e->WantReturns());
  EXPECT_FALSE(e->WantTabs());
  EXPECT_FALSE(e->ReadOnly());
  EXPECT_FALSE(e->SpellChecking());
  EXPECT_FALSE(e->TrackChanges());
  EXPECT_EQ(e->BlockHighlightColor(), 0x508080A0u);
  EXPECT_EQ(e->TemplateMode(), htmName);
  EXPECT_EQ(e->Encoding(), heDefault);
  EXPECT_EQ(e->VerticalScrollBar, hsbAlways);
  EXPECT_EQ(e->HorizontalScrollBar, hsbAlways);
  EXPECT_EQ(e->DefaultCursor(), crIBeam);
  EXPECT_TRUE(e->TabStop);
  EXPECT_EQ(e->Font().Name(), u"Times New Roman");
  EXPECT_EQ(e->Caret.Height, 16);
  EXPECT_EQ(e->fCaretSavedPos, -1);
  EXPECT_EQ(e->fLastDragCursorPos.Left, -1);
  EXPECT_EQ(e->Styles().Text().find(u"body {margin: 8 8}"), 0u);
  EXPECT_EQ(e->Current(), nullptr);

  const THtAutoreplaceItem rules[] = {
      {u"(c)", u"\u00A9", u"", u""},          {u"(r)", u"\u00AE", u"", u""},
      {u"(tm)", u"\u2122", u"", u""},         {u"... ", u"\u2026", u"", u""},
      {u"-- ", u"\u2014", u"", u""},          {u"html ", u"HTML ", u"", u""},
      {u"* ", u" ", u"ul", u""},              {u"1. ", u"\u00A0", u"ol", u""},
      {u"> ", u"  ", u"blockquote", u"type=\"cite\""}, {u"---\r", u"", u"hr", u""},
  };
  ASSERT_EQ(e->AutoreplaceList.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(e->AutoreplaceList[i].Template, rules[i].Template) << i;
    EXPECT_EQ(e->AutoreplaceList[i].Value, rules[i].Value) << i;
    EXPECT_EQ(e->AutoreplaceList[i].Block, rules[i].Block) << i;
    EXPECT_EQ(e->AutoreplaceList[i].Attributes, rules[i].Attributes) << i;
  }

  // The published properties are set by name.
  SetMemberText(e, u"TabSpaces", u"8");
  SetMemberText(e, u"WantTabs", u"true");
  SetMemberText(e, u"Options", u"[eoCaretVisible, eoUrlDetection]");
  EXPECT_EQ(e->TabSpaces(), 8);
  EXPECT_TRUE(e->WantTabs());
  EXPECT_EQ(e->OptionsValue(), 1u + (1u << 10));
}

TEST_F(HtmlEditorGui, EachOptionAgainstTheDocumentsMembers) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  THtDocument* d = e->Doc();
  ASSERT_NE(d, nullptr);
  // What the document shows of the options after a change through SetOptions.
  struct Members {
    Boolean EnableSelection, ProportionalImageResize, ColMarks, RowMarks, HighlightCurrentBlock;
    bool operator==(const Members&) const = default;
  };
  auto members = [&] {
    return Members{d->EnableSelection, d->ProportionalImageResize, d->Options.Contains(hoAddColMarks),
                   d->Options.Contains(hoAddRowMarks), d->HighlightCurrentBlock};
  };
  const Members defaults = members();
  EXPECT_EQ(defaults, (Members{true, false, true, true, true}));
  for (Integer i = 0; i < 18; ++i) {
    const auto o = static_cast<THtEditorOption>(i);
    THtEditorOptions flipped = THtEditorOptions::FromRaw(kDefaultEditorOptions);
    if (flipped.Contains(o)) flipped.Exclude(o); else flipped.Include(o);
    e->SetOptions(flipped);
    EXPECT_EQ(e->Options(), flipped) << i;
    Members expected = defaults;
    switch (o) {
      case eoSelectionDisabled: expected.EnableSelection = false; break;
      case eoProportionalImageResize: expected.ProportionalImageResize = true; break;
      case eoAddColMarks: expected.ColMarks = false; break;
      case eoAddRowMarks: expected.RowMarks = false; break;
      // Taken only when a document is created.
      default: break;
    }
    EXPECT_EQ(members(), expected) << "option " << i;
    e->SetOptions(THtEditorOptions::FromRaw(kDefaultEditorOptions));
    EXPECT_EQ(members(), defaults) << "option " << i;
  }
  // A new document takes the highlight, and the other members, from the options.
  e->SetOptions(THtEditorOptions{eoSelectionDisabled});
  e->HTML().SetText(u"<p>y</p>");
  d = e->Doc();
  EXPECT_EQ(members(), (Members{false, false, false, false, false}));
  EXPECT_TRUE(d->ShowPageBreaks);
  EXPECT_TRUE(d->EnableResize);
  EXPECT_TRUE(d->DesignerGrid);
  EXPECT_EQ(d->DefaultCursor, crIBeam);
}

TEST_F(HtmlEditorGui, EmptyStoredHtmlLoadsOneParagraphOfTheDefaultTag) {
  THtmlEditor* p = NewEditor(u"");
  ASSERT_NE(p->Doc(), nullptr);
  EXPECT_EQ(Trim(p->Doc()->Body()->GetInnerHTML()), u"<p>&nbsp;</p>");
  auto* div = new THtmlEditor(FForm.get());
  div->SetCanvasClass(THtTestCanvas::ClassRef());
  div->SetDefaultParaTag(u"div");
  div->SetParent(FForm.get());
  div->Loaded();
  ASSERT_NE(div->Doc(), nullptr);
  EXPECT_EQ(Trim(div->Doc()->Body()->GetInnerHTML()), u"<div>&nbsp;</div>");
}

TEST_F(HtmlEditorGui, ReloadForgetsTheCaretAndRaisesAfterLoadOnce) {
  THtmlEditor* e = NewEditor(u"<p id=a>one</p>");
  // Parenting made a first (empty) document, Loaded the stored one: each raised AfterLoad once.
  EXPECT_EQ(AfterLoads, 2);
  (void)e->CarettoElement(TextById(e, u"a"), 2, true, false);
  e->ShiftElement = e->Current();
  ASSERT_NE(e->Current(), nullptr);
  e->HTML().SetText(u"<p id=b>two</p>");
  EXPECT_EQ(AfterLoads, 3);
  EXPECT_EQ(e->Current(), nullptr);
  EXPECT_EQ(e->ShiftElement, nullptr);
  EXPECT_EQ(e->DesignerElement, nullptr);
  EXPECT_EQ(e->GetAbsoluteCaretPosition(), -1);
  // Focused, a reload puts the caret at the document start.
  ShowAndPaint(e);
  Focus(e);
  e->HTML().SetText(u"<p id=c>three</p>");
  EXPECT_EQ(AfterLoads, 4);
  EXPECT_EQ(e->Current(), TextById(e, u"c"));
  EXPECT_EQ(e->Caret.CurrentChar, 1);
}

TEST_F(HtmlEditorGui, ModifiedRaisesOnChangeEveryTimeItIsSetTrue) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  e->SetModified(true);
  e->SetModified(true);
  EXPECT_EQ(Changes, 2);
  e->SetModified(false);
  EXPECT_EQ(Changes, 2);
  EXPECT_FALSE(e->Modified());
}

TEST_F(HtmlEditorGui, ReadOnlyReachesTheDocumentAndNotifiesOnlyOnAChange) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  const int before = CaretMoves;
  e->SetReadOnly(false);
  EXPECT_EQ(CaretMoves, before);
  e->SetReadOnly(true);
  EXPECT_EQ(CaretMoves, before + 1);
  EXPECT_FALSE(e->Doc()->EnableResize);
  EXPECT_FALSE(e->Doc()->DesignerGrid);
  EXPECT_FALSE(e->CanEdit());
  e->SetReadOnly(true);
  EXPECT_EQ(CaretMoves, before + 1);
  e->SetReadOnly(false);
  EXPECT_TRUE(e->Doc()->EnableResize);
  EXPECT_TRUE(e->CanEdit());
}

TEST_F(HtmlEditorGui, DialogCodeFollowsWantTabsAndWantReturns) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  struct Case {
    Boolean Tabs, Returns;
    Integer Code;
  } cases[] = {{false, true, 133}, {true, true, 135}, {true, false, 131}, {false, false, 129}};
  for (const Case& c : cases) {
    e->SetWantTabs(c.Tabs);
    e->SetWantReturns(c.Returns);
    EXPECT_EQ(e->WMGetDlgCode(), c.Code) << c.Tabs << c.Returns;
  }
}

TEST_F(HtmlEditorGui, FocusShowsTheCaretAtTheStartAndLeavingHidesIt) {
  THtmlEditor* e = NewEditor(u"<p id=a>hello</p>");
  ShowAndPaint(e);
  EXPECT_EQ(e->SystemCaret(), nullptr);
  Focus(e);
  EXPECT_EQ(e->Current(), TextById(e, u"a"));
  EXPECT_TRUE(e->fCaretVisible);
  ASSERT_NE(e->SystemCaret(), nullptr);
  EXPECT_TRUE(e->SystemCaret()->Shown());
  EXPECT_EQ(e->SystemCaret()->Width(), 1);
  EXPECT_EQ(e->SystemCaret()->Height(), e->Caret.Height);
  EXPECT_EQ(e->SystemCaret()->Y(), e->Caret.Y);
  Blur(e);
  EXPECT_FALSE(e->fCaretVisible);
  EXPECT_FALSE(e->SystemCaret()->Visible());
  // Back again: the caret stays where it was.
  Focus(e);
  EXPECT_TRUE(e->SystemCaret()->Visible());
  EXPECT_EQ(e->Current(), TextById(e, u"a"));
}

TEST_F(HtmlEditorGui, OptionsWithoutAVisibleCaretHideItAndRaiseOnExit) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  int exits = 0;
  e->OnExit = [&](TObject*) { ++exits; };
  ShowAndPaint(e);
  Focus(e);
  ASSERT_TRUE(e->fCaretVisible);
  THtEditorOptions o = e->Options();
  o.Exclude(eoCaretVisible);
  e->SetOptions(o);
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(e->fCaretVisible);
  EXPECT_FALSE(e->SystemCaret()->Shown());
  // Switched on again while focused: the caret comes back.
  o.Include(eoCaretVisible);
  e->SetOptions(o);
  EXPECT_TRUE(e->fCaretVisible);
  EXPECT_TRUE(e->SystemCaret()->Shown());
}

TEST_F(HtmlEditorGui, ZoomScalesTheDrawnCaretAndScrollingMovesItInDevicePixels) {
  String tall;
  for (int i = 0; i < 60; ++i) tall += u"<p>line</p>";
  THtmlEditor* e = NewEditor(u"<p id=a>first</p>" + tall);
  ShowAndPaint(e);
  Focus(e);
  const Integer height = e->Caret.Height;
  ASSERT_EQ(e->SystemCaret()->Height(), height);
  e->SetScale(200);
  // The caret keeps its height in document units; the drawn one is twice as high.
  EXPECT_EQ(e->Caret.Height, height);
  EXPECT_EQ(e->SystemCaret()->Height(), 2 * height);
  const Integer y = e->Caret.Y, sysY = e->SystemCaret()->Y();
  e->Scroll(0, 50, true);
  ASSERT_EQ(e->OffsetY, 50);
  EXPECT_EQ(e->Caret.Y, y - 25);
  EXPECT_EQ(e->SystemCaret()->Y(), sysY - 50);
  // Suspended caret updates leave the caret where it was.
  e->DisableCaret();
  e->Scroll(0, 50, true);
  e->EnableCaret();
  EXPECT_EQ(e->Caret.Y, y - 25);
}

// A subscriber that counts the notifications it gets and the order among its peers.
class TCountingSubscriber : public TComponent, public IHtEditNotify {
 public:
  TCountingSubscriber(std::vector<int>* Log, int Id) : TComponent(nullptr), FLog(Log), FId(Id) {}
  void OnCaretMoved(THtmlEditor*) override { FLog->push_back(FId); }

 private:
  std::vector<int>* FLog;
  int FId;
};

TEST_F(HtmlEditorGui, SubscribersAreToldInOrderOnceEachAndDroppedWhenFreed) {
  THtmlEditor* e = NewEditor(u"<p id=a>hello</p>");
  std::vector<int> log;
  auto one = std::make_unique<TCountingSubscriber>(&log, 1);
  auto two = std::make_unique<TCountingSubscriber>(&log, 2);
  e->Subscribe(one.get());
  e->Subscribe(two.get());
  e->Subscribe(one.get());
  (void)e->CarettoElement(TextById(e, u"a"), 2, true, false);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  two.reset();
  e->DoCaretMoved();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
  e->Unsubscribe(one.get());
  e->DoCaretMoved();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
  // A pending word proposal is dropped by the move.
  e->FPredictedWord = u"hello";
  e->DoCaretMoved();
  EXPECT_TRUE(e->FPredictedWord.empty());
}

TEST_F(HtmlEditorGui, DeletingTheCaretsElementMovesTheCaretToTheNextStopOrThePrevious) {
  THtmlEditor* e = NewEditor(u"<p id=a>one</p><p id=b>two</p><p id=c>three</p>");
  (void)e->CarettoElement(TextById(e, u"b"), 2, true, false);
  e->ShiftElement = e->Current();
  TElement* b = e->Current()->Parent();
  b->Parent()->DeleteChild(b);
  EXPECT_EQ(e->Current(), TextById(e, u"c"));
  EXPECT_EQ(e->ShiftElement, nullptr);
  TElement* c = e->Current()->Parent();
  c->Parent()->DeleteChild(c);
  EXPECT_EQ(e->Current(), TextById(e, u"a"));
  TElement* a = e->Current()->Parent();
  a->Parent()->DeleteChild(a);
  EXPECT_EQ(e->Current(), nullptr);
}

TEST_F(HtmlEditorGui, SelectionRectangleIsEmptyWithoutSelectionOrShownCaret) {
  THtmlEditor* e = NewEditor(u"<p id=a>hello world</p>");
  const TRectF none = e->GetSelectionRect();
  EXPECT_EQ(none.Left, 0);
  EXPECT_EQ(none.Right, 0);
  EXPECT_EQ(none.Bottom, 0);
  ShowAndPaint(e);
  Focus(e);
  const TRectF caret = e->GetSelectionRect();
  EXPECT_EQ(caret.Left, static_cast<Single>(e->Caret.X));
  EXPECT_EQ(caret.Right - caret.Left, 1);
  // A selection: from its start to its end, left to right.
  TDocSelection* sel = e->Selection();
  TTextElement* t = TextById(e, u"a");
  sel->SetStartElement(t);
  sel->StartPos = 1;
  sel->SetEndElement(t);
  sel->EndPos = 6;
  const TRectF r = e->GetSelectionRect();
  EXPECT_LT(r.Left, r.Right);
  EXPECT_LT(r.Top, r.Bottom);
}

TEST_F(HtmlEditorGui, CurrentAssertionThrowsInsteadOfAborting) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  std::unique_ptr<TElement> loose = e->Doc()->CreateElement(u"span");
  EXPECT_THROW(e->SetCurrent(loose.get()), EAssertionFailed);
  e->fCurrent = nullptr;
}

TEST_F(HtmlEditorGui, TheProposedWordsTailIsPaintedFaintBehindTheCaretsRun) {
  THtmlEditor* e = NewEditor(u"<p id=a>hel</p>");
  TTextElement* t = TextById(e, u"a");
  (void)e->CarettoElement(t, 4, true, false);
  auto* canvas = static_cast<THtTestCanvas*>(e->Doc()->Surface.get());
  auto log = std::make_shared<THtCanvasLog>();
  canvas->SetLog(log);
  auto tailLines = [&] {
    std::vector<String> found;
    for (const String& line : log->Lines())
      if (line.rfind(u"DrawString \"lo\"", 0) == 0) found.push_back(line);
    return found;
  };
  e->PaintTo(nullptr, TRect{0, 0, 400, 280});
  EXPECT_TRUE(tailLines().empty());
  // The proposal "hello" for the typed "hel": "lo" follows the run, at 0.4 opacity.
  e->FPredictedWord = u"hello";
  log->Clear();
  e->PaintTo(nullptr, TRect{0, 0, 400, 280});
  const std::vector<String> lines = tailLines();
  ASSERT_EQ(lines.size(), 1u) << Utf16ToUtf8(log->Text());
  EXPECT_NE(lines[0].find(u"Opacity=.4,"), String::npos) << Utf16ToUtf8(lines[0]);
  // A caret move drops the proposal.
  (void)e->CarettoElement(t, 1, true, false);
  log->Clear();
  e->PaintTo(nullptr, TRect{0, 0, 400, 280});
  EXPECT_TRUE(tailLines().empty());
  canvas->SetLog(TestCanvasLog());
}

TEST_F(HtmlEditorGui, SpellingDecisionsAskTheHostAndOtherwiseFindEveryWordCorrect) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  String corrected;
  // No host handler and no live checker in this process: every word is correct and nothing is corrected.
  EXPECT_TRUE(e->DoSpellCheck(nullptr, u"teh"));
  EXPECT_FALSE(e->DoWordCorrection(nullptr, u"teh", corrected));
  std::vector<String> asked;
  e->SetOnSpellCheck([&](TElement*, const String& Word) {
    asked.push_back(Word);
    return Word != u"teh";
  });
  e->fOnWordCorrection = [](TElement*, const String& AWord, String& NewWord) {
    if (AWord != u"teh") return false;
    NewWord = u"the";
    return true;
  };
  EXPECT_FALSE(e->DoSpellCheck(nullptr, u"teh"));
  EXPECT_TRUE(e->DoSpellCheck(nullptr, u"the"));
  // Words of one character are never asked about.
  EXPECT_TRUE(e->DoSpellCheck(nullptr, u"x"));
  EXPECT_EQ(asked, (std::vector<String>{u"teh", u"the"}));
  EXPECT_TRUE(e->DoWordCorrection(nullptr, u"teh", corrected));
  EXPECT_EQ(corrected, u"the");
  // The document asks the editor.
  ASSERT_TRUE(e->Doc()->OnSpellCheck);
  EXPECT_FALSE(e->Doc()->OnSpellCheck(nullptr, u"teh"));
}

TEST_F(HtmlEditorGui, TemplateFieldLabelsAreTheHostsAnswerElseTheParameter) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  EXPECT_EQ(e->DoGetParam(nullptr, u"{{customer.name}}"), u"{{customer.name}}");
  e->OnGetParam = [](TElement*, const String& Param) { return Param == u"{{a}}" ? String(u"A") : String(); };
  EXPECT_EQ(e->DoGetParam(nullptr, u"{{a}}"), u"A");
  EXPECT_EQ(e->DoGetParam(nullptr, u"{{b}}"), u"{{b}}");
}

TEST_F(HtmlEditorGui, TheDropMarkIsRememberedUntilTheNextOne) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  e->DrawDropMark(TRect{20, 10, 22, 40});
  EXPECT_EQ(e->fLastDragCursorPos.Left, 20);
  EXPECT_EQ(e->fLastDragCursorPos.Bottom, 40);
  e->DrawDropMark(TRect{-1, 0, -1, 0});
  EXPECT_EQ(e->fLastDragCursorPos.Left, -1);
}

void XDoTool(const std::string& Args) { ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << Args; }

TEST_F(HtmlEditorGui, TabLeavesTheEditorUnlessItWantsTabsAndReturnReachesItUnlessItDoesNotWantReturns) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  std::vector<Word> keys;
  e->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { keys.push_back(Key); };
  ShowAndPaint(e);
  Focus(e);
  // Keys go to the window under the pointer's screen when no window manager is running.
  const TPoint p = e->ClientToScreen(TPoint{50, 50});
  XDoTool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
  XDoTool("key Tab");
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return !e->Focused(); }, 5000));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), VK_TAB), 0);
  Focus(e);
  e->SetWantTabs(true);
  XDoTool("key Tab Return");
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return std::count(keys.begin(), keys.end(), VK_RETURN) == 1; }, 5000));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), VK_TAB), 1);
  EXPECT_TRUE(e->Focused());
  // Without WantReturns the Return goes to the window; a later key still reaches the editor.
  e->SetWantReturns(false);
  XDoTool("key Return Tab");
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return std::count(keys.begin(), keys.end(), VK_TAB) == 2; }, 5000));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), VK_RETURN), 1);
}

TEST_F(HtmlEditorGui, LeftAndRightShiftAndCtrlAreHeldApart) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  ShowAndPaint(e);
  Focus(e);
  const TPoint p = e->ClientToScreen(TPoint{50, 50});
  XDoTool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
  // A side noted down whose release another program's window saw does not count while the modifier is up.
  NoteKeyState(VK_RSHIFT, true);
  EXPECT_FALSE(IsKeyDown(VK_RSHIFT));
  EXPECT_FALSE(e->ShiftHeld());
  NoteKeyState(VK_RSHIFT, false);
  // (The tool presses a modifier's first key as well, so only the right side's own state is checked.)
  XDoTool("keydown Control_R");
  const bool seen = HtRunMainLoopUntil([] { return IsKeyDown(VK_RCONTROL); }, 5000);
  const bool ctrl = e->CtrlHeld(), shift = e->ShiftHeld();
  XDoTool("keyup Control_R");  // released even when a check below fails
  EXPECT_TRUE(seen);
  EXPECT_TRUE(ctrl);
  EXPECT_FALSE(shift);
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return !e->CtrlHeld(); }, 5000));
  EXPECT_FALSE(IsKeyDown(VK_RCONTROL));
  XDoTool("keydown Shift_R");
  const bool shiftSeen = HtRunMainLoopUntil([] { return IsKeyDown(VK_RSHIFT); }, 5000);
  const bool shiftHeld = e->ShiftHeld();
  XDoTool("keyup Shift_R");
  EXPECT_TRUE(shiftSeen);
  EXPECT_TRUE(shiftHeld);
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return !e->ShiftHeld(); }, 5000));
  EXPECT_FALSE(e->LeftButtonHeld());
}

TEST_F(HtmlEditorGui, ARealClickPlacesTheCaretAndADoubleClickSelectsTheWord) {
  THtmlEditor* e = NewEditor(u"<p>hello world again</p>");
  ShowAndPaint(e);
  Focus(e);
  TElement* p = e->Doc()->Body()->Elements()->GetElement(0);
  auto* t = AsTextElement(p->Elements()->GetElement(0));
  ASSERT_NE(t, nullptr);
  // Into the middle of "world": between its second and third letters, a few pixels below the line's top.
  const TPointF at = t->CharPoint(9, false);
  const TPoint s = e->ClientToScreen(TPoint{static_cast<Integer>(at.X) + 1, static_cast<Integer>(at.Y) + 5});
  XDoTool("mousemove " + std::to_string(s.X) + " " + std::to_string(s.Y));
  XDoTool("click 1");
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return e->Current() == t && e->Caret.CurrentChar == 9; }, 5000))
      << e->Caret.CurrentChar;
  EXPECT_FALSE(e->Selected());
  XDoTool("click --repeat 2 --delay 50 1");
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return e->Selected(); }, 5000));
  TDocSelection* sel = e->Selection();
  EXPECT_EQ(sel->RealStartPos(), 7);
  EXPECT_EQ(sel->RealEndPos(), 12);
}

// The drawn caret as the screen shows it: the column at X of the client area, rows that are dark.
struct TCaretColumn {
  Integer Top = -1, Rows = 0;
  // Dark rows in the two columns beside it.
  Integer Beside = 0;
};

// Near black, as the caret is drawn.
bool IsDark(uint32_t P) { return ((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) < 60; }
// Mid grey, as the drop mark is drawn.
bool IsGrey(uint32_t P) {
  const auto near = [](uint32_t c) { return c >= 0x70 && c <= 0x90; };
  return near((P >> 16) & 0xFF) && near((P >> 8) & 0xFF) && near(P & 0xFF);
}

TCaretColumn DarkRunAt(const std::vector<uint32_t>& Px, Integer W, Integer H, Integer X, bool (*Ink)(uint32_t) = IsDark) {
  TCaretColumn c;
  for (Integer y = 0; y < H; ++y) {
    if (Ink(Px[static_cast<size_t>(y) * W + X])) {
      if (c.Top < 0) c.Top = y;
      ++c.Rows;
    }
  }
  return c;
}

// The caret's column of the editor's client area as the screen shows it, read until Expect holds for it (the
// drawing reaches the screen a few main-loop turns after the change) or a few seconds have passed; reads in the off
// half of a blink do not count.
TCaretColumn ScreenColumn(THtmlEditor* E, Integer X, const std::function<bool(const TCaretColumn&)>& Expect,
                          bool (*Ink)(uint32_t) = IsDark) {
  TCaretColumn last;
  const Integer w = E->ClientWidth(), h = E->ClientHeight();
  (void)HtRunMainLoopUntil(
      [&] {
        const THtControlCaret* c = E->SystemCaret();
        const bool blinkOn = !c || !c->Shown() || c->BlinkOn();
        HtSyncDisplay();
        const TPoint o = E->ClientToScreen(TPoint{0, 0});
        const std::vector<uint32_t> px = HtReadScreenPixels(TRect{o.X, o.Y, o.X + w, o.Y + h});
        if (px.size() != static_cast<size_t>(w) * h) return false;
        last = DarkRunAt(px, w, h, X, Ink);
        last.Beside = DarkRunAt(px, w, h, X + 1).Rows + (X > 0 ? DarkRunAt(px, w, h, X - 1).Rows : 0);
        return blinkOn && Expect(last);
      },
      5000);
  return last;
}

TEST_F(HtmlEditorGui, TheFocusedEditorDrawsItsCaretOnTheScreenAndAZoomMakesItTaller) {
  THtmlEditor* e = NewEditor(u"<p>&nbsp;</p>", false);
  ShowAndPaint(e);
  Focus(e);
  ASSERT_NE(e->SystemCaret(), nullptr);
  const Integer x = e->SystemCaret()->X(), y = e->SystemCaret()->Y();
  ASSERT_GE(x, 0);
  ASSERT_LT(x + 1, e->ClientWidth());
  // A line of the caret's height at the document start, one pixel wide.
  const Integer height = e->Caret.Height;
  const TCaretColumn on = ScreenColumn(e, x, [&](const TCaretColumn& c) { return c.Rows == height; });
  EXPECT_EQ(on.Rows, height);
  EXPECT_EQ(on.Top, y);
  EXPECT_EQ(on.Beside, 0);
  // Gone with the focus.
  Blur(e);
  EXPECT_EQ(ScreenColumn(e, x, [](const TCaretColumn& c) { return c.Rows == 0; }).Rows, 0);
  // Back with it, and twice as high at 200 %.
  Focus(e);
  e->SetScale(200);
  const Integer zx = e->SystemCaret()->X();
  const TCaretColumn zoomed = ScreenColumn(e, zx, [&](const TCaretColumn& c) { return c.Rows == 2 * height; });
  EXPECT_EQ(zoomed.Rows, 2 * height);
  EXPECT_EQ(zoomed.Top, e->SystemCaret()->Y());

  // The drop mark: a grey dash-dot line over the document, gone when the next mark (none) is drawn.
  e->DrawDropMark(TRect{100, 20, 102, 80});
  const TCaretColumn mark = ScreenColumn(e, 100, [](const TCaretColumn& c) { return c.Rows > 20; }, IsGrey);
  EXPECT_GT(mark.Rows, 20);
  EXPECT_LT(mark.Rows, 60);  // dashed, not solid
  EXPECT_EQ(mark.Top, 20);
  e->DrawDropMark(TRect{-1, 0, -1, 0});
  EXPECT_EQ(ScreenColumn(e, 100, [](const TCaretColumn& c) { return c.Rows == 0; }, IsGrey).Rows, 0);
}

}  // namespace
TEST_F(HtmlEditorGui, TheFootnoteBoxAsksWithItsTitleAndPromptAndItsAnswerIsOneUndoStep) {
  THtmlEditor* e =
      NewEditor(u"<p id=a>Text<span id=n class=\"footnote\" style=\"float: footnote\">old note</span> more.</p>");
  ShowAndPaint(e);
  TElement* note = e->Doc()->GetElementbyId(u"n");
  ASSERT_NE(note, nullptr);
  String caption, prompt, shown;
  SetInputQueryHook([&](const String& C, const String& P, String& V, Boolean& Handled) {
    caption = C;
    prompt = P;
    shown = V;
    V = u"<i>new</i>";
    Handled = true;
    return true;
  });
  e->EditFootnote(note);
  SetInputQueryHook(nullptr);
  EXPECT_EQ(caption, u"Edit footnote");
  EXPECT_EQ(prompt, u"Footnote text:");
  EXPECT_EQ(shown, u"old note");
  EXPECT_EQ(e->Doc()->GetElementbyId(u"n")->GetInnerHTML(), u"&lt;i&gt;new&lt;/i&gt;");
  EXPECT_TRUE(e->Modified());
  EXPECT_EQ(e->History->Count(), 1);
}

TEST_F(HtmlEditorGui, TheRealFootnoteBoxIsModalOverTheEditorReturnConfirmsAndEscapeCancels) {
  THtmlEditor* e =
      NewEditor(u"<p id=a>Text<span id=n class=\"footnote\" style=\"float: footnote\">old note</span> more.</p>");
  ShowAndPaint(e);
  const std::string dir = testing::TempDir();
  // A helper waits for the box, notes its window properties, gives it the keyboard focus and types into it. It takes
  // only a shown box other than the one answered before: the last box may not be gone from the server yet when the
  // next helper starts looking. The focus is set on the box itself rather than left to the pointer, because without a
  // window manager the box may still be placed after it appears, and keys would follow the pointer out of it.
  auto answer = [&](const std::string& Text, const std::string& Key, const std::string& File,
                    const std::string& Before) {
    const std::string script =
        "(for _ in $(seq 600); do id=$(xdotool search --onlyvisible --name '^Edit footnote$' | grep -vx '" + Before +
        "' | head -n 1); [ -n \"$id\" ] && break; sleep 0.05; done; [ -n \"$id\" ] && echo $id >'" + File +
        "' && xprop -id $id WM_TRANSIENT_FOR _NET_WM_STATE >>'" + File +
        "' && xdotool windowfocus --sync $id && xdotool type --delay 20 '" + Text + "' && xdotool key " + Key +
        ") >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(script.c_str()), 0);
  };
  auto read = [](const std::string& File) {
    std::string text, line;
    std::ifstream in(File);
    while (std::getline(in, line)) text += line + "\n";
    return text;
  };
  // Should the keys go astray, the box is cancelled after a while, so the test fails instead of waiting for ever.
  Boolean gaveUp = false;
  auto ask = [&] {
    const guint guard = g_timeout_add_seconds(
        60,
        [](gpointer Data) -> gboolean {
          GList* windows = gtk_window_list_toplevels();
          for (GList* w = windows; w; w = w->next)
            if (GTK_IS_DIALOG(w->data) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), "Edit footnote") == 0) {
              *static_cast<Boolean*>(Data) = true;
              gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
            }
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        },
        &gaveUp);
    e->EditFootnote(e->Doc()->GetElementbyId(u"n"));
    if (!gaveUp) g_source_remove(guard);
  };
  // Typed text (the field's text is selected when the box opens) and Return confirm.
  answer("typed note", "Return", dir + "box1.txt", "none");
  ask();
  ASSERT_FALSE(gaveUp) << "the first box did not get its keys";
  EXPECT_EQ(e->Doc()->GetElementbyId(u"n")->GetInnerHTML(), u"typed note");
  const std::string props = read(dir + "box1.txt");
  EXPECT_NE(props.find("WM_TRANSIENT_FOR(WINDOW): window id #"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_MODAL"), std::string::npos) << props;
  // Escape cancels: the footnote stays as it was, and no undo step is added.
  const Integer steps = e->History->Count();
  const std::string first = props.substr(0, props.find('\n'));
  answer("other", "Escape", dir + "box2.txt", first);
  ask();
  ASSERT_FALSE(gaveUp) << "the second box did not get its keys";
  EXPECT_EQ(e->Doc()->GetElementbyId(u"n")->GetInnerHTML(), u"typed note");
  EXPECT_EQ(e->History->Count(), steps);
}

}  // namespace ht

namespace ht {
namespace {

// Real keys through the desktop's own input method (GTK's simple context, which types by code point after
// Ctrl+Shift+U): a character the keyboard map lacks and a composition both arrive at the caret.
TEST_F(HtmlEditorGui, KeysTypeThroughTheInputMethodAndACompositionLeavesNoPlaceholder) {
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  THtmlEditor* e = NewEditor(u"<p id=a>ab</p>");
  std::vector<std::string> preedits;
  e->fOnImePreedit = [&](const String& Text) { preedits.push_back(Utf16ToUtf8(Text)); };
  ShowAndPaint(e);
  Focus(e);
  TTextElement* t = TextById(e, u"a");
  ASSERT_NE(t, nullptr);
  (void)e->CarettoElement(t, 3, true, false);
  e->TextStyle.Assign(e->Current());
  e->LastStyle.Assign(e->Current());
  const TPoint p = e->ClientToScreen(TPoint{50, 50});
  XDoTool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
  auto text = [&] {
    TTextElement* now = TextById(e, u"a");
    return now ? Utf16ToUtf8(now->Text) : std::string();
  };
  // The tool runs beside the main loop: a character missing from the keyboard map is typed through a key the tool
  // maps for a moment, so the window must read each key while that mapping stands.
  auto keys = [](const std::string& Args) {
    ASSERT_EQ(std::system(("(xdotool " + Args + ") >/dev/null 2>&1 &").c_str()), 0) << Args;
  };
  keys("type --delay 150 '\xC3\xA9'");
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return text() == "ab\xC3\xA9"; }, 10000)) << text();
  keys("key --delay 150 ctrl+shift+u 2 0 a c space");
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return text() == "ab\xC3\xA9\xE2\x82\xAC"; }, 10000)) << text();
  EXPECT_NE(std::find(preedits.begin(), preedits.end(), "u20ac"), preedits.end());
  EXPECT_EQ(Utf16ToUtf8(e->Doc()->Body()->GetInnerText()).find("\xE2\x80\x83"), std::string::npos);
  EXPECT_FALSE(e->Composing());
  EXPECT_EQ(e->Caret.CurrentChar, 5);
  e->fOnImePreedit = nullptr;
}

}  // namespace
}  // namespace ht
