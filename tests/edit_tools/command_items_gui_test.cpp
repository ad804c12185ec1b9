// The command items over a live editor: superscript and subscript replacing each other, the alignment drop-down's
// applicability, face and choice, print through the host's service, and the spelling toolbar (its place under the
// word, its suggestions and add-word item, its scrolling, and the walk to the next misspelled word).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "edit_tools/command_items.h"
#include "edit_tools/paragraph_items.h"
#include "editor/core/editor_history.h"
#include "layout/line_blocks.h"
#include "markup/editor_services.h"
#include "platform/rtl/strings.h"
#include "toolbar_item_fixture.h"
#include "viewer/float_window.h"

namespace ht {

namespace {

// Words listed as wrong are misspelled, with their suggestions; every other word is correct.
class TListChecker final : public IHtLiveSpellChecker {
 public:
  std::map<String, std::vector<String>> Wrong;
  std::set<String> Added;
  bool CheckWord(const String& W, const String&) override { return !Wrong.count(W) || Added.count(W); }
  std::vector<String> Suggest(const String& W, const String&) override {
    const auto it = Wrong.find(W);
    return it == Wrong.end() ? std::vector<String>() : it->second;
  }
  bool Autocorrect(const String&, String&, const String&) override { return false; }
  void AddWord(const String& W) override { Added.insert(W); }
};

class TPreviewRecorder final : public IHtPrintPreviewService {
 public:
  struct TCall {
    TObject* Document;
    TObject* Other;
    String Caption;
    Integer Width, Height;
  };
  std::vector<TCall> Calls;
  void ShowPreview(TObject* D, TObject* O, const String& C, Integer W, Integer H) override {
    Calls.push_back({D, O, C, W, H});
  }
};

class CommandItemsGui : public TToolbarItemTest {
 protected:
  void SetUp() override {
    TToolbarItemTest::SetUp();
    FChecker = std::make_shared<TListChecker>();
    LiveSpellChecker = FChecker;
  }
  void TearDown() override {
    LiveSpellChecker.reset();
    PrintPreviewService.reset();
    TToolbarItemTest::TearDown();
  }

  THtmlEditor* SpellEditor(const String& Html) {
    THtmlEditor* e = NewEditor(Html);
    e->SetSpellChecking(true);
    e->Refresh(true);
    (void)HtProcessMessages();
    return e;
  }

  // The caret's container marked as its paint marks it, then the release's spelling step.
  static THtEditContextPanel* SpellStep(THtmlEditor* E) {
    if (auto* c = dynamic_cast<TElement*>(E->Current()->Container)) c->ProcessSpellcheck();
    E->ShowSpellcheckerSuggestions();
    (void)HtProcessMessages();
    return dynamic_cast<THtEditContextPanel*>(E->SpellToolbar);
  }

  // The spelling toolbar's window relative to the editor's client origin.
  static TPoint WindowAt(THtmlEditor* E, THtEditContextPanel* P) {
    THtFloatForm* f = P->FWindow ? P->FWindow->Form() : nullptr;
    if (!f) return TPoint{-99999, -99999};
    const TPoint o = E->ClientToScreen(TPoint{0, 0});
    return TPoint{f->Left() - o.X, f->Top() - o.Y};
  }

  // The client point 3 pixels under the bottom-left corner of the caret's run.
  static TPoint UnderCaretRun(THtmlEditor* E) {
    const TRectF r = E->CurrentRun(false)->RealRect();
    const Integer x = static_cast<Integer>(std::lround(std::lround(r.Left) * E->Doc()->Surface->ScaleFactor()));
    const Integer y = static_cast<Integer>(std::lround(std::lround(r.Bottom) * E->Doc()->Surface->ScaleFactor()));
    return TPoint{x - E->OffsetX, y - E->OffsetY + 3};
  }

  // The face's icon, told by its path's data ("" without one).
  static String FaceIcon(THtEditContextPanel* P) {
    TElement* face = ById(P->Document(), u"align");
    TElement* path = face ? ByTag(face, u"path") : nullptr;
    return path ? path->GetAttribute(u"d") : String();
  }

  std::shared_ptr<TListChecker> FChecker;
};

constexpr const char16_t* kLeftIcon = u"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14";
constexpr const char16_t* kCenterIcon = u"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14";
constexpr const char16_t* kRightIcon = u"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14";

// --- Superscript and subscript -------------------------------------------------------------------------------------

TEST_F(CommandItemsGui, SuperscriptAndSubscriptReplaceEachOtherAndMarkOnlyTheirOwnButton) {
  struct TCase {
    const char16_t* Html;
    const char16_t* Click;
    const char16_t* Gone;
    const char16_t* Applied;
  };
  const TCase cases[] = {{u"<p>a<sub>xyz</sub>b</p>", u"sup", u"<sub>", u"<p>a<sup>xyz</sup>b</p>"},
                         {u"<p>a<sup>xyz</sup>b</p>", u"sub", u"<sup>", u"<p>a<sub>xyz</sub>b</p>"}};
  for (const TCase& c : cases) {
    THtmlEditor* e = NewEditor(c.Html);
    // The three letters inside the element selected.
    e->Selection()->SetAbsoluteStart(2);
    e->Selection()->SetAbsoluteEnd(5);
    auto tb = Toolbar(e, {THtEditContexSup::ClassRef(), THtEditContexSub::ClassRef()});
    Click(*tb, ById(tb->Document(), c.Click));
    const String html = BodyHTML(e);
    EXPECT_EQ(html.find(c.Gone), String::npos) << Utf8(html);
    EXPECT_NE(html.find(c.Applied), String::npos) << Utf8(html);
    PlaceCaret(e, 3);
    tb->UpdateItemsState();
    const String other = String(c.Click) == u"sup" ? u"sub" : u"sup";
    EXPECT_TRUE(ById(tb->Document(), c.Click)->HasClass(u"active")) << Utf8(c.Click);
    EXPECT_FALSE(ById(tb->Document(), other)->HasClass(u"active")) << Utf8(c.Click);
    tb.reset();
    delete e;
  }
}

// --- Alignment drop-down -------------------------------------------------------------------------------------------

TEST_F(CommandItemsGui, DropDownStandsInForTheFourButtonsOnlyOnANarrowCollapsingToolbar) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  struct TCase {
    Integer Width;
    Boolean Collapse;
    Boolean DropDown;
  };
  const TCase cases[] = {{1200, true, false}, {800, true, true}, {1000, true, true}, {800, false, false}};
  for (const TCase& c : cases) {
    e->SetBounds(0, 0, c.Width, 200);
    e->SetBounds(0, 0, c.Width + (c.Width - e->ClientWidth()), 200);
    ASSERT_EQ(e->ClientWidth(), c.Width);
    auto tb = std::make_unique<THtEditContextPanel>(e, nullptr);
    tb->AllowCollapse = c.Collapse;
    for (CHtEditContextItem cls : {THtEditContexAlignLeft::ClassRef(), THtEditContexAlignCenter::ClassRef(),
                                   THtEditContexAlignRight::ClassRef(), THtEditContexAlignFull::ClassRef(),
                                   THtEditContextAlign::ClassRef()})
      tb->Add(cls);
    const String html = tb->Render(String());
    EXPECT_EQ(html.find(u"id=\"align\"") != String::npos, c.DropDown) << c.Width << " " << c.Collapse;
    for (const char16_t* id : {u"id=\"left\"", u"id=\"center\"", u"id=\"right\"", u"id=\"justify\""})
      EXPECT_EQ(html.find(id) == String::npos, c.DropDown) << Utf8(id) << " " << c.Width;
  }
}

TEST_F(CommandItemsGui, DropDownFaceFollowsTheAlignmentAndAChoiceIsOneUndoStepWithTheListClosed) {
  THtmlEditor* e = NewEditor(u"<p style=\"text-align: left\">one</p><p>two</p>");
  e->SetBounds(0, 0, 800, 200);
  PlaceCaret(e, 1);
  auto tb = std::make_unique<THtEditContextPanel>(e, nullptr);
  tb->AllowCollapse = true;
  tb->Add(THtEditContextAlign::ClassRef());
  const TPoint o = e->ClientToScreen(TPoint{0, 0});
  tb->Show(o.X, o.Y, nullptr);
  (void)HtProcessMessages();
  EXPECT_EQ(FaceIcon(tb.get()), kLeftIcon);
  // The caret's alignment changes: the next state update shows the centre icon.
  e->TextStyle.SetParaAlign(thCenter);
  tb->UpdateItemsState();
  EXPECT_EQ(FaceIcon(tb.get()), kCenterIcon);
  // The list: a choice closes it, turns the history back on and leaves exactly one undo step.
  const Integer undo = e->History->Count();
  auto* item = static_cast<THtEditContextAlign*>(tb->Items(0));
  Click(*tb, ById(tb->Document(), u"align"));
  ASSERT_TRUE(item->SubmenuShown());
  EXPECT_TRUE(e->DisableHistory());
  Click(*item->Submenu(), ById(item->Submenu()->Document(), u"right"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_FALSE(e->DisableHistory());
  EXPECT_TRUE(HasCompact(BodyHTML(e), u"text-align:right")) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo + 1);
  tb->UpdateItemsState();
  EXPECT_EQ(FaceIcon(tb.get()), kRightIcon);
  // Undone, the centred paragraph is back.
  e->Undo();
  EXPECT_TRUE(HasCompact(BodyHTML(e), u"text-align:center")) << Utf8(BodyHTML(e));
}

TEST_F(CommandItemsGui, PrintIsOfferedOnlyWithTheHostsServiceAndHandsItTheDocument) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  EXPECT_FALSE(THtEditContextPrint::ClassRef()->IsApplicable(e, false));
  auto recorder = std::make_shared<TPreviewRecorder>();
  PrintPreviewService = recorder;
  auto tb = Toolbar(e, {THtEditContextPrint::ClassRef(), THtEditContextCopy::ClassRef()});
  ASSERT_NE(ById(tb->Document(), u"copy"), nullptr);
  Click(*tb, ById(tb->Document(), u"print"));
  ASSERT_EQ(recorder->Calls.size(), 1u);
  EXPECT_EQ(recorder->Calls[0].Document, static_cast<TObject*>(e->Doc()));
  EXPECT_EQ(recorder->Calls[0].Other, nullptr);
  EXPECT_EQ(recorder->Calls[0].Caption, u"Preview");
  EXPECT_EQ(recorder->Calls[0].Width, 1200);
  EXPECT_EQ(recorder->Calls[0].Height, 800);
}

// --- The spelling toolbar ----------------------------------------------------------------------------------------

TEST_F(CommandItemsGui, SuggestionsListTheCheckersWordsWithBreaksAndTheAddItemLast) {
  FChecker->Wrong[u"wrod"] = {u"word", u"break", u"a<b>\"c"};
  THtmlEditor* e = SpellEditor(u"<p>one wrod two</p>");
  PlaceCaret(e, 6);
  THtEditContextPanel* tb = SpellStep(e);
  ASSERT_NE(tb, nullptr);
  std::vector<std::string> classes;
  for (Integer i = 0; i < tb->Count(); ++i) classes.push_back(Utf8(tb->Items(i)->ClassName()));
  const std::vector<std::string> expected = {"THtEditContextSpellItem",  "THtEditContextLineBreak",
                                             "THtEditContextSpellItem",  "THtEditContextLineBreak",
                                             "THtEditContextSpellItem",  "THtEditContextLineBreak",
                                             "THtEditContextSpellAddItem"};
  EXPECT_EQ(classes, expected);
  // A suggestion holding markup is an id and a text, nothing more.
  TElement* odd = ById(tb->Document(), u"a<b>\"c");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(Trim(odd->InnerText()), u"a<b>\"c");
  EXPECT_EQ(ByTag(tb->Document(), u"b"), nullptr);
}

TEST_F(CommandItemsGui, SuggestionReplacesExactlyItsWordAndLeavesTheCaretAtTheNextWord) {
  struct TCase {
    const char16_t* Choice;  // also the clicked face's id ("break" is the row breaks' id too)
    const char16_t* Html;
  };
  const TCase cases[] = {{u"word", u"<p>one word two</p>"}, {u"break", u"<p>one break two</p>"},
                         {u"wo", u"<p>one wo two</p>"}};
  for (const TCase& c : cases) {
    FChecker->Wrong[u"wrod"] = {u"word", u"break", u"wo"};
    THtmlEditor* e = SpellEditor(u"<p>one wrod two</p>");
    PlaceCaret(e, 6);
    THtEditContextPanel* tb = SpellStep(e);
    ASSERT_NE(tb, nullptr) << Utf8(c.Choice);
    const Integer undo = e->History->Count();
    Click(*tb, ById(tb->Document(), c.Choice));
    EXPECT_EQ(Trim(BodyHTML(e)), c.Html) << Utf8(c.Choice);
    EXPECT_EQ(e->WordAtCursor(), u"two") << Utf8(c.Choice);
    // In front of its first letter: behind "one ", the word and a space.
    EXPECT_EQ(e->Caret.CurrentChar, 6 + static_cast<Integer>(String(c.Choice).size())) << Utf8(c.Choice);
    EXPECT_FALSE(tb->Showing()) << Utf8(c.Choice);
    EXPECT_EQ(e->History->Count(), undo + 1) << Utf8(c.Choice);
    delete e;
  }
}

TEST_F(CommandItemsGui, AnAddedWordIsNoLongerMarked) {
  FChecker->Wrong[u"wrod"] = {u"word"};
  THtmlEditor* e = SpellEditor(u"<p>one wrod two</p>");
  PlaceCaret(e, 6);
  THtEditContextPanel* tb = SpellStep(e);
  ASSERT_NE(tb, nullptr);
  ASSERT_TRUE(e->CurrentRun(false)->Flags.Contains(trfSpellIncorrect));
  Click(*tb, ById(tb->Document(), u"wrod"));
  EXPECT_EQ(FChecker->Added, std::set<String>{u"wrod"});
  EXPECT_FALSE(tb->Showing());
  // The refresh checked the block again.
  if (auto* c = dynamic_cast<TElement*>(e->Current()->Container); c && !c->Flags.Contains(efSpellChecked))
    c->ProcessSpellcheck();
  EXPECT_FALSE(e->CurrentRun(false)->Flags.Contains(trfSpellIncorrect));
  EXPECT_EQ(Trim(BodyHTML(e)), u"<p>one wrod two</p>");
  // The release's step on a correct word hides the floating toolbars.
  e->ShowSpellcheckerSuggestions();
  EXPECT_EQ(e->SpellToolbar, static_cast<TObject*>(tb));
  EXPECT_FALSE(tb->Showing());
}

TEST_F(CommandItemsGui, ToolbarStandsThreePixelsUnderTheWordNeverAboveTheTopAndGoesWhenScrolledAbove) {
  FChecker->Wrong[u"wrod"] = {u"word"};
  String html = u"<p>wrod one</p>";
  for (int i = 0; i < 40; ++i) html += u"<p>line</p>";
  THtmlEditor* e = SpellEditor(html);
  PlaceCaret(e, 1);
  // In view: 3 pixels under the word's bottom-left corner.
  const TPoint under = UnderCaretRun(e);
  THtEditContextPanel* tb = SpellStep(e);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(WindowAt(e, tb).X, under.X);
  EXPECT_EQ(WindowAt(e, tb).Y, under.Y);
  // Scrolled down a little: the toolbar moves up with its word.
  e->Scroll(0, 4, true);
  EXPECT_EQ(WindowAt(e, tb).Y, under.Y - 4);
  EXPECT_TRUE(tb->Showing());
  // Further down, its top passes the editor's top edge: it goes.
  e->Scroll(0, static_cast<Single>(under.Y), true);
  EXPECT_FALSE(tb->Showing());
  // The word's bottom now above the client area (at y + 3 = -5, say): the new toolbar stands at 0.
  e->Scroll(0, static_cast<Single>(-e->OffsetY), true);
  e->Scroll(0, static_cast<Single>(under.Y - 3 + 8), true);
  ASSERT_EQ(UnderCaretRun(e).Y, -5);
  tb = SpellStep(e);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(WindowAt(e, tb).Y, 0);
}

TEST_F(CommandItemsGui, AClickOnAMisspelledWordShowsItsSuggestionsAndAClickOnAnotherWordHidesThem) {
  FChecker->Wrong[u"wrod"] = {u"word"};
  THtmlEditor* e = SpellEditor(u"<p>one wrod two</p>");
  // The client point of a character: its run's middle height.
  auto pointAt = [&](Integer Abs) {
    PlaceCaret(e, Abs);
    const TRectF r = e->CurrentRun(false)->RealRect();
    const Single s = e->Doc()->Surface->ScaleFactor();
    return TPoint{e->Caret.X + 1, static_cast<Integer>(std::lround((r.Top + r.Bottom) / 2 * s)) - e->OffsetY};
  };
  const TPoint onWrong = pointAt(6), onRight = pointAt(1);
  PlaceCaret(e, 0);
  e->MouseDown(mbLeft, TShiftState{ssLeft}, onWrong.X, onWrong.Y);
  e->MouseUp(mbLeft, TShiftState{}, onWrong.X, onWrong.Y);
  (void)HtProcessMessages();
  EXPECT_EQ(e->WordAtCursor(), u"wrod");
  auto* tb = dynamic_cast<THtEditContextPanel*>(e->SpellToolbar);
  ASSERT_NE(tb, nullptr);
  EXPECT_TRUE(tb->Showing());
  EXPECT_EQ(WindowAt(e, tb).Y, UnderCaretRun(e).Y);
  e->MouseDown(mbLeft, TShiftState{ssLeft}, onRight.X, onRight.Y);
  e->MouseUp(mbLeft, TShiftState{}, onRight.X, onRight.Y);
  (void)HtProcessMessages();
  EXPECT_EQ(e->WordAtCursor(), u"one");
  EXPECT_FALSE(tb->Showing());
}

TEST_F(CommandItemsGui, NextMisspelledWordSelectsItAndShowsItsSuggestionsOrLeavesTheCaret) {
  FChecker->Wrong[u"wrod"] = {u"word"};
  FChecker->Wrong[u"tow"] = {u"two"};
  THtmlEditor* e = SpellEditor(u"<p>one wrod</p><p>three tow</p>");
  PlaceCaret(e, 0);
  // Alt+F7 and the button walk the same way: to "wrod", then to "tow".
  Word key = VK_F1 + 6;
  e->KeyDown(key, TShiftState{ssAlt});
  (void)HtProcessMessages();
  ASSERT_NE(e->Selection(), nullptr);
  EXPECT_EQ(e->Doc()->SelectedText(), u"wrod");
  auto* spell = dynamic_cast<THtEditContextPanel*>(e->SpellToolbar);
  ASSERT_NE(spell, nullptr);
  EXPECT_TRUE(spell->Showing());
  auto tb = Toolbar(e, {THtEditContextSpellNext::ClassRef()});
  Click(*tb, ById(tb->Document(), u"spellnext"));
  (void)HtProcessMessages();
  EXPECT_EQ(e->Doc()->SelectedText(), u"tow");
  // None after the last: the caret stays where it was.
  const Integer caret = e->GetAbsoluteCaretPosition();
  Click(*tb, ById(tb->Document(), u"spellnext"));
  EXPECT_EQ(e->GetAbsoluteCaretPosition(), caret);
}

TEST_F(CommandItemsGui, AWordBelowTheViewGetsItsSuggestionsOnlyWhenTheScrollToItHasEnded) {
  FChecker->Wrong[u"wrod"] = {u"word"};
  String html = u"<p>start</p>";
  for (int i = 0; i < 60; ++i) html += u"<p>line</p>";
  html += u"<p>end wrod</p>";
  THtmlEditor* e = SpellEditor(html);
  PlaceCaret(e, 0);
  e->ShowNextMisspelledWord();
  EXPECT_EQ(e->Doc()->SelectedText(), u"wrod");
  ASSERT_TRUE(e->InSmoothScroll());
  // While the view travels no suggestions show; at its end they stand 3 pixels under the word where it came to rest.
  auto* early = dynamic_cast<THtEditContextPanel*>(e->SpellToolbar);
  EXPECT_TRUE(!early || !early->Showing());
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return !e->InSmoothScroll(); }, 10000));
  (void)HtProcessMessages();
  auto* tb = dynamic_cast<THtEditContextPanel*>(e->SpellToolbar);
  ASSERT_NE(tb, nullptr);
  EXPECT_TRUE(tb->Showing());
  EXPECT_GT(e->OffsetY, 0);
  const TPoint under = UnderCaretRun(e);
  EXPECT_EQ(WindowAt(e, tb).X, under.X);
  EXPECT_EQ(WindowAt(e, tb).Y, under.Y);
  EXPECT_NE(ById(tb->Document(), u"word"), nullptr);
}

}  // namespace

}  // namespace ht
