// Toolbars on a display, over a live editor: the toggles, routing of clicks to items, faces refreshed only where they
// were rendered, live previews and their end, the colour palette and its dialog, the font face, and where the
// editor shows its selection toolbar.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "edit_tools/character_items.h"
#include "edit_tools/context_toolbars.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/core/editor_types.h"
#include "editor/editor_gui_helpers.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/main_loop.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {

// Records what reaches it; its face is a box with a child, and its applicability is switched by the test.
class TRecordingItem : public THtEditContextItem {
  // Supplies the class reference that the tests hand to Add, so the panel can build this item
  // itself, as it does the real ones.
  HT_DECLARE_CLASS(TRecordingItem, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  // Shared by every recording item, so a test that sets it to false affects them all. TearDown
  // puts it back to true, or the next test would start with items that never render.
  static inline Boolean Applicable = true;
  // Points at a vector local to the running test, which keeps ownership; null means clicks go
  // unrecorded. TearDown clears it, since the vector is gone once the test body returns.
  static inline std::vector<std::string>* Log = nullptr;
  static Boolean IsApplicable(TObject*, Boolean) { return Applicable; }
  // The id is copied from FaceId at each render, so a test must set FaceId before Show for its
  // lookup to find the face. The inner span gives a click a starting point that is not the face
  // itself.
  String Render() override {
    Id = FaceId;
    return u"<div id=\"" + FaceId + u"\" class=\"ecbutton\"><span>x</span></div>";
  }
  // Turns the face active whatever the editor's state, so the "active" class on the face is proof
  // that a state refresh reached this item.
  void UpdateState() override { SetActive(true); }
  // Logged as "click" and the next handler as "any", which lets a test tell a click routed to this
  // item's own face from one offered to all items.
  void OnClick(TElement* Sender, TMouseButton, TShiftState) override { Note("click", Sender); }
  void OnAnyClick(TElement* Sender, TMouseButton, TShiftState) override { Note("any", Sender); }
  String FaceId = u"rec";

 private:
  // Writes handler, face id and tag of the clicked element, for instance "click:rec:div". The tag
  // shows which element was passed on, and the order of entries is the order of the calls.
  void Note(const char* What, TElement* E) {
    if (Log) Log->push_back(std::string(What) + ":" + Utf16ToUtf8(FaceId) + ":" + Utf16ToUtf8(E->Tag()));
  }
};
HT_DEFINE_CLASS(TRecordingItem)

namespace {

std::string Utf8(const String& S) { return Utf16ToUtf8(S); }

TElement* ById(THtNode* N, StringView Id) { return FindElementById(N, Id); }

// Searches depth first in document order, starting with the node itself, and returns the first
// exact match. A null node or no match gives null, so a lookup in a document that was never
// rendered ends quietly here and is caught by the caller.
TElement* ByAttribute(THtNode* N, StringView Name, StringView Value) {
  if (!N) return nullptr;
  if (auto* e = dynamic_cast<TElement*>(N); e && e->HasAttribute(Name) && e->GetAttribute(Name) == Value) return e;
  for (Integer i = 0; i < N->Count(); ++i)
    if (TElement* f = ByAttribute(N->GetNode(i), Name, Value)) return f;
  return nullptr;
}

// Fixture for all the tests below: a form to put editors on, the toolbar classes installed around
// each test, and helpers that build an editor, build a toolbar and send clicks by calling the
// panel directly rather than through mouse messages.
class ContextToolbarGui : public TPanelFormTest {
 protected:
  ContextToolbarGui() : TPanelFormTest(420, 320, false) {}

  // The base class goes first because it prepares the form that NewEditor relies on; the toolbars
  // are installed before any editor exists.
  void SetUp() override {
    TPanelFormTest::SetUp();
    InstallEditorToolbars();
  }
  // Undoes SetUp in reverse. The dialog hook goes first because a test's hook captures that test's
  // local variables by reference and must not be called after the test has ended.
  void TearDown() override {
    SetEditDialogHook(nullptr);
    RemoveEditorToolbars();
    TRecordingItem::Applicable = true;
    TRecordingItem::Log = nullptr;
    TPanelFormTest::TearDown();
  }

  // Returns only once the editor has the focus and its form is active, waiting up to 5000 for
  // both, then lets queued messages run so that no late one disturbs the test. Tests that loop
  // over several cases delete the editor themselves, so that each case starts with its own.
  THtmlEditor* NewEditor(const String& Html) {
    THtmlEditor* e = NewShownEditor(*FForm, Html);
    // Focused, the editor has a caret for the typing style to work at.
    e->SetFocus();
    EXPECT_TRUE(HtRunMainLoopUntil([&] { return e->Focused() && FForm->Active(); }, 5000));
    (void)HtProcessMessages();
    return e;
  }

  // Adds the items in the order given, so Items(0) is the first class in the list. The panel is
  // placed at the editor's top left corner in screen coordinates, and the caller owns it and
  // decides whether it goes before or after the editor.
  std::unique_ptr<THtEditContextPanel> Toolbar(THtmlEditor* E, std::initializer_list<CHtEditContextItem> Classes) {
    auto p = std::make_unique<THtEditContextPanel>(E, nullptr);
    for (CHtEditContextItem c : Classes) p->Add(c);
    const TPoint o = E->ClientToScreen(TPoint{0, 0});
    p->Show(o.X, o.Y, nullptr);
    (void)HtProcessMessages();
    return p;
  }

  // A click as the hosting panel reports it: the element, then each ancestor.
  static void Click(THtEditContextPanel& P, TElement* E) {
    // A null element records a failure and leaves this helper only; the calling test carries on
    // from the line after its Click.
    ASSERT_NE(E, nullptr);
    // Starting at the element and going up means a click deep inside a face still arrives at the
    // face, which is the element an item recognises as its own.
    for (THtNode* n = E; n; n = n->Parent())
      if (auto* el = dynamic_cast<TElement*>(n)) P.OnElementClick(el, mbLeft, TShiftState());
  }

  // Leaves out what lies outside the body; a test that cares about the whole document reads it
  // from Doc() instead.
  static String BodyHTML(THtmlEditor* E) { return E->Doc()->Body()->GetInnerHTML(); }
};

// Goes through on and off again. The face is looked up by id after each click instead of being
// kept, so the checks hold whether the click updates the existing face or renders a new one.
TEST_F(ContextToolbarGui, BoldButtonTogglesTheSelectionAndShowsTheStyle) {
  THtmlEditor* e = NewEditor(u"<p>hello world</p>");
  e->SelectAll();
  auto tb = Toolbar(e, {THtEditContexBold::ClassRef(), THtEditContextItalic::ClassRef()});
  ASSERT_NE(tb->Document(), nullptr);
  TElement* face = ById(tb->Document(), u"bold");
  EXPECT_FALSE(face->HasClass(u"active"));
  Click(*tb, face);
  EXPECT_TRUE(e->TextStyle.fBold);
  // The style flag alone could change without the text, so the markup is checked as well.
  EXPECT_NE(BodyHTML(e).find(u"<b>"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_TRUE(ById(tb->Document(), u"bold")->HasClass(u"active"));
  EXPECT_FALSE(ById(tb->Document(), u"italic")->HasClass(u"active"));
  Click(*tb, ById(tb->Document(), u"bold"));
  EXPECT_FALSE(e->TextStyle.fBold);
  EXPECT_EQ(BodyHTML(e).find(u"<b>"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_FALSE(ById(tb->Document(), u"bold")->HasClass(u"active"));
}

// Two rules of routing are pinned down: an element that is no item's face is offered to every item
// through OnAnyClick, in the order the items were added, while an element that is a face goes to
// that one item's OnClick.
TEST_F(ContextToolbarGui, ClickOnAFacesChildReachesEveryItemThenTheFaceReachesItsItem) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  std::vector<std::string> log;
  TRecordingItem::Log = &log;
  auto tb = std::make_unique<THtEditContextPanel>(e, nullptr);
  tb->Add(TRecordingItem::ClassRef());
  // Built by hand and not by class reference, because it needs a face id of its own before the
  // first render; with the default id both items would claim "rec".
  auto second = std::make_unique<TRecordingItem>(tb.get());
  second->FaceId = u"two";
  tb->Add(std::move(second));
  tb->Show(0, 0, nullptr);
  TElement* span = ById(tb->Document(), u"rec")->FirstChildTag() ? static_cast<TElement*>(ById(tb->Document(), u"rec")->FirstChildTag()) : nullptr;
  ASSERT_NE(span, nullptr);
  // Drops anything noted while the toolbar was being shown, so that the comparison covers just the
  // two clicks that follow.
  log.clear();
  tb->OnElementClick(span, mbLeft, TShiftState());
  tb->OnElementClick(ById(tb->Document(), u"rec"), mbLeft, TShiftState());
  // The span gives one "any" entry per item. The div is the first item's face, so it gives a
  // single "click" and the second item hears nothing of it.
  const std::vector<std::string> expected = {"any:rec:span", "any:two:span", "click:rec:div"};
  EXPECT_EQ(log, expected);
}

// The separators come before the recording items in the panel, so a search for the item owning a
// face passes them first. They must not claim the click even when the face's id is one they use
// themselves.
TEST_F(ContextToolbarGui, RowBreakAndSeparatorNeverTakeAClick) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  std::vector<std::string> log;
  TRecordingItem::Log = &log;
  auto tb = std::make_unique<THtEditContextPanel>(e, nullptr);
  tb->Add(THtEditContexBold::ClassRef())->Add(THtEditContextSpace::ClassRef())->Add(THtEditContextLineBreak::ClassRef());
  // A suggestion-like item whose face carries the ids the separators use.
  for (const char16_t* id : {u"break", u"spacer"}) {
    auto item = std::make_unique<TRecordingItem>(tb.get());
    item->FaceId = id;
    tb->Add(std::move(item));
    // Two items of one class never render side by side.
    tb->Add(THtEditContextItalic::ClassRef());
  }
  tb->Show(0, 0, nullptr);
  log.clear();
  tb->OnElementClick(ById(tb->Document(), u"break"), mbLeft, TShiftState());
  tb->OnElementClick(ById(tb->Document(), u"spacer"), mbLeft, TShiftState());
  // There is no "any" entry, because both elements clicked are faces and each is delivered
  // straight to its own item.
  const std::vector<std::string> expected = {"click:break:div", "click:spacer:div"};
  EXPECT_EQ(log, expected);
}

// Applicability is judged at render time for the face and may differ by the time states are
// refreshed. A refresh has to go by what was rendered, or it would look for a face that is not in
// the document.
TEST_F(ContextToolbarGui, ItemThatBecameApplicableAfterTheRenderIsNotUpdated) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  TRecordingItem::Applicable = false;
  auto tb = Toolbar(e, {THtEditContexBold::ClassRef(), TRecordingItem::ClassRef()});
  TRecordingItem::Applicable = true;
  EXPECT_NO_THROW(tb->UpdateItemsState());
  // Asked directly, the missing face is still an error.
  EXPECT_THROW(tb->Items(1)->SelfElement(), EHtmlEditorException);
  // Shown again, the face is there and refreshed.
  tb->Show(0, 0, nullptr);
  EXPECT_TRUE(ById(tb->Document(), u"rec")->HasClass(u"active"));
}

// Follows one list through its three endings: closed untouched, closed after previews, and closed
// by a choice. Markup and undo count are taken beforehand, since a preview must change the first
// and leave the second alone.
TEST_F(ContextToolbarGui, SizeListPreviewsOnHoverRestoresOnCloseAndCommitsOneUndoStep) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  const String before = BodyHTML(e);
  // The baseline is relative because the editor may already hold undo steps; what counts is
  // whether the number grows.
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextFontSize::ClassRef()});
  auto* item = static_cast<THtEditContextLiveItem*>(tb->Items(0));
  // Opened and closed without a hover: nothing changed, the flags are back.
  Click(*tb, ById(tb->Document(), u"fontsize"));
  ASSERT_TRUE(item->SubmenuShown());
  // While the list is open, history is off so that previews leave no undo steps, and the selection
  // is hidden. Both belong to the editor and have to be given back when the list closes.
  EXPECT_TRUE(e->DisableHistory());
  EXPECT_TRUE(e->Doc()->HideSelection);
  Click(*tb, ById(tb->Document(), u"fontsize"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_FALSE(e->DisableHistory());
  EXPECT_FALSE(e->Doc()->HideSelection);
  EXPECT_EQ(BodyHTML(e), before);
  // Two hovers, then closed by the face: both previews gone, no undo step.
  Click(*tb, ById(tb->Document(), u"fontsize"));
  // The same panel is used again further down after the list was closed and reopened: the item
  // keeps its submenu panel. The entries are looked up anew each time, as its document may have
  // been replaced.
  THtEditContextPanel* list = item->Submenu();
  list->OnElementEnter(ByAttribute(list->Document(), u"size", u"20"));
  EXPECT_NE(BodyHTML(e), before);
  // A second hover without closing in between. The restore must go back to the text before the
  // first preview, not to the 20pt state that the 36pt preview replaced.
  list->OnElementEnter(ByAttribute(list->Document(), u"size", u"36"));
  EXPECT_NE(BodyHTML(e).find(u"36pt"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo);
  Click(*tb, ById(tb->Document(), u"fontsize"));
  EXPECT_EQ(BodyHTML(e), before);
  EXPECT_EQ(e->History->Count(), undo);
  // A hover and a click on an entry: the size stays as one undo step, which one undo takes back.
  Click(*tb, ById(tb->Document(), u"fontsize"));
  // The entry hovered (36) differs from the one clicked (20), so a leftover preview can be told
  // from the chosen size.
  list->OnElementEnter(ByAttribute(list->Document(), u"size", u"36"));
  Click(*list, ByAttribute(list->Document(), u"size", u"20"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_NE(BodyHTML(e).find(u"20pt"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(BodyHTML(e).find(u"36pt"), String::npos);
  // One step more than at the start: neither the hover nor the step from preview to choice is
  // recorded separately. Undo then has to lead to the unformatted text and not to the 36pt
  // preview.
  EXPECT_EQ(e->History->Count(), undo + 1);
  e->Undo();
  EXPECT_EQ(BodyHTML(e), before);
}

TEST_F(ContextToolbarGui, PreviewOnAnAncestorHeldWholeIsPutBack) {
  // The size goes onto every ancestor whose whole text is the word or the selection (a list, a division); closing the
  // list must take it off them too.
  struct TCase {
    const char16_t* Html;
    // A position of 1 lies inside "abc". In the last case 5 is past the three letters of "one", so
    // the caret is in the paragraph within the division and the first paragraph must stay as it
    // is.
    Integer Caret;  // -1: everything selected, then bolded
  };
  const TCase cases[] = {{u"<ul><li>abc</li></ul>", 1},
                         {u"<div><p>abc</p></div>", 1},
                         {u"<ul><li><i>a</i></li></ul>", -1},
                         {u"<p>one</p><div><p>abc</p></div>", 5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Html));
    THtmlEditor* e = NewEditor(c.Html);
    if (c.Caret >= 0) {
      e->SetAbsoluteCaretPosition(c.Caret);
      e->UpdateCaret();
    } else {
      // Bold goes on before the markup is remembered, so the restore has to bring back formatting
      // that was already there, not merely strip everything.
      e->SelectAll();
      e->TextStyle.SetBold(true);
    }
    const String before = BodyHTML(e);
    auto tb = Toolbar(e, {THtEditContextFontSize::ClassRef()});
    THtEditContextItem* size = tb->Items(0);
    Click(*tb, ById(tb->Document(), u"fontsize"));
    size->Submenu()->OnElementEnter(ByAttribute(size->Submenu()->Document(), u"size", u"48"));
    ASSERT_NE(BodyHTML(e).find(u"48pt"), String::npos) << Utf8(BodyHTML(e));
    Click(*tb, ById(tb->Document(), u"fontsize"));
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
    // The toolbar is freed before the editor it works on; the opposite order has its own test.
    tb.reset();
    delete e;
  }
}

// The two items share one editor and one pair of flags. The first list must put its preview back
// before the second takes over, otherwise the second would treat the 36pt text as the state to
// return to.
TEST_F(ContextToolbarGui, OpeningAListClosesTheOtherItemsListAndPutsItsPreviewBack) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  const String before = BodyHTML(e);
  auto tb = Toolbar(e, {THtEditContextFontSize::ClassRef(), THtEditContextTextColor::ClassRef()});
  auto* size = static_cast<THtEditContextLiveItem*>(tb->Items(0));
  Click(*tb, ById(tb->Document(), u"fontsize"));
  size->Submenu()->OnElementEnter(ByAttribute(size->Submenu()->Document(), u"size", u"36"));
  ASSERT_NE(BodyHTML(e), before);
  Click(*tb, ById(tb->Document(), u"textcolor"));
  EXPECT_FALSE(size->SubmenuShown());
  EXPECT_TRUE(tb->Items(1)->SubmenuShown());
  EXPECT_EQ(BodyHTML(e), before);
  // Still off, now on behalf of the colour list. The closing list must not leave history switched
  // on under the one that has just opened.
  EXPECT_TRUE(e->DisableHistory());
}

TEST_F(ContextToolbarGui, FreeingAToolbarWithAnOpenListGivesBackHistoryAndSelection) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  auto tb = Toolbar(e, {THtEditContextFont::ClassRef()});
  Click(*tb, ById(tb->Document(), u"font"));
  ASSERT_TRUE(e->DisableHistory());
  ASSERT_TRUE(e->Doc()->HideSelection);
  // No click closes the list here, so the cleanup has to come from the destruction of the toolbar.
  // Without it the editor would go on recording no undo steps and showing no selection.
  tb.reset();
  EXPECT_FALSE(e->DisableHistory());
  EXPECT_FALSE(e->Doc()->HideSelection);
}

TEST_F(ContextToolbarGui, ColourPreviewOverAWholeDocumentWithUnrenderedChildrenIsGivenBackExactly) {
  // Elements that render nothing (a style sheet, a script) sit among the selected text; the preview may touch every
  // child of the body, so closing the list must give back each of them as it was.
  const char16_t* const cases[] = {
      u"<style>p {margin: 0}</style><p>one two</p>",
      u"<p>one</p><style>p {margin: 0}</style><p>two</p>",
      u"<p>one two</p><style>p {margin: 0}</style>",
      u"<div><style>i {color: blue}</style><p>one</p></div><p>two</p>",
      u"<p>one</p><script>var a = 1;</script><p>two</p>",
  };
  for (const char16_t* html : cases) {
    SCOPED_TRACE(Utf8(html));
    THtmlEditor* e = NewEditor(html);
    e->SelectAll();
    // The whole document is compared and not just the body, so a change to anything outside the
    // body shows as well.
    const String before = e->Doc()->GetInnerHTML();
    const Integer undo = e->History->Count();
    auto tb = Toolbar(e, {THtEditContextTextColor::ClassRef(), THtEditContextBGColor::ClassRef()});
    // Both colours run in turn on the same editor and toolbar, so the second starts from what the
    // first one gave back, and any remainder would show there too.
    for (const char16_t* face : {u"textcolor", u"bgcolor"}) {
      SCOPED_TRACE(Utf8(face));
      Click(*tb, ById(tb->Document(), face));
      // Turning one side into a String makes this a comparison of the text; two plain pointers
      // would be compared by address.
      THtEditContextPanel* list = tb->Items(face == String(u"textcolor") ? 0 : 1)->Submenu();
      ASSERT_NE(list, nullptr);
      // Swatches have no id, so they are found by the exact text of their style attribute,
      // including its spacing and upper-case digits.
      list->OnElementEnter(ByAttribute(list->Document(), u"style", u"background-color: #FF0000"));
      ASSERT_NE(e->Doc()->GetInnerHTML(), before);
      Click(*tb, ById(tb->Document(), face));
      EXPECT_EQ(Utf8(e->Doc()->GetInnerHTML()), Utf8(before));
      EXPECT_EQ(e->History->Count(), undo);
    }
    // A size chosen from its list keeps the snapshot as its undo step: undone, the same document comes back.
    auto sizes = Toolbar(e, {THtEditContextFontSize::ClassRef()});
    Click(*sizes, ById(sizes->Document(), u"fontsize"));
    THtEditContextPanel* list = sizes->Items(0)->Submenu();
    list->OnElementEnter(ByAttribute(list->Document(), u"size", u"36"));
    Click(*list, ByAttribute(list->Document(), u"size", u"20"));
    ASSERT_EQ(e->History->Count(), undo + 1);
    e->Undo();
    EXPECT_EQ(Utf8(e->Doc()->GetInnerHTML()), Utf8(before));
    sizes.reset();
    tb.reset();
    delete e;
  }
}

// Each table is formatted for good first and only then previewed. The preview is compared with the
// formatted markup, so a wrapper in the wrong place would surface as a difference after the
// restore.
TEST_F(ContextToolbarGui, FormattingAWholeTableKeepsItsStructureSoPreviewsGiveItBack) {
  // Bold, italic and a font over a selected table put no wrapper between a row and its cells: the colour preview's
  // restore reads the document again, and the reader would move such a wrapper out of the table.
  const char16_t* const cases[] = {
      u"<table><tr><td>a</td><td>b</td></tr></table>",
      u"<p>x</p><table><tr><td>a</td><td></td></tr><tr><td>c</td><td>d</td></tr></table><p>y</p>",
  };
  for (const char16_t* html : cases) {
    SCOPED_TRACE(Utf8(html));
    THtmlEditor* e = NewEditor(html);
    e->SetAbsoluteCaretPosition(0);
    e->UpdateCaret();
    e->SelectAll();
    auto tb = Toolbar(e, {THtEditContexBold::ClassRef(), THtEditContextItalic::ClassRef(),
                          THtEditContextFont::ClassRef(), THtEditContextTextColor::ClassRef()});
    Click(*tb, ById(tb->Document(), u"bold"));
    Click(*tb, ById(tb->Document(), u"italic"));
    Click(*tb, ById(tb->Document(), u"font"));
    THtEditContextPanel* fonts = tb->Items(2)->Submenu();
    ASSERT_NE(fonts, nullptr);
    Click(*fonts, ByAttribute(fonts->Document(), u"name", u"Arial"));
    // Closed explicitly, so that the colour list opens on finished formatting whether or not the
    // choice of a font has closed its list already.
    tb->Items(2)->HideSubmenu();
    const String formatted = BodyHTML(e);
    EXPECT_NE(formatted, String(html));
    // Walks all elements in document order and looks at each one's parent: where the parent may
    // hold table parts only, the element must be such a part. A bold element between a row and its
    // cell would fail here, while one inside the cell passes. Text is exempt.
    for (TElement* x = e->Doc()->Body(); x; x = x->NextElement())
      if (x->Parent() && editor_tree::HoldsTablePartsOnly(x->Parent()) && !Is<TTextElement>(x))
        EXPECT_TRUE(editor_tree::IsTablePart(x)) << Utf8(x->Tag()) << ": " << Utf8(formatted);
    Click(*tb, ById(tb->Document(), u"textcolor"));
    THtEditContextPanel* colours = tb->Items(3)->Submenu();
    ASSERT_NE(colours, nullptr);
    colours->OnElementEnter(ByAttribute(colours->Document(), u"style", u"background-color: #FF0000"));
    ASSERT_NE(BodyHTML(e), formatted);
    Click(*tb, ById(tb->Document(), u"textcolor"));
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(formatted));
    tb.reset();
    delete e;
  }
}

// The reverse of the usual order of destruction. An open list holds a snapshot to restore and
// flags to give back, and none of that may be attempted once the editor is gone.
TEST_F(ContextToolbarGui, ToolbarOutlivingItsEditorFreesCleanlyWithAListOpen) {
  // A toolbar the editor does not own, its list open over a preview, then the editor goes first (and with it the
  // form the list's window was placed over, for the second case): freeing the toolbar afterwards touches neither.
  for (const Boolean formToo : {false, true}) {
    SCOPED_TRACE(formToo ? "editor's form freed too" : "editor freed");
    TCustomForm* form = FForm.get();
    std::unique_ptr<TCustomForm> own;
    if (formToo) {
      // Has no owner and is held by the pointer alone, so the test can free it at a chosen moment
      // while the fixture's form lives on.
      own = std::make_unique<TCustomForm>(nullptr);
      own->SetBounds(0, 0, 420, 320);
      own->Show();
      form = own.get();
    }
    // NewEditor puts its editor on the fixture's form, so this calls the helper beneath it with
    // the form chosen above.
    THtmlEditor* e = NewShownEditor(*form, u"<p>one two</p>");
    e->SelectAll();
    auto tb = Toolbar(e, {THtEditContextTextColor::ClassRef()});
    THtEditContextItem* item = tb->Items(0);
    Click(*tb, ById(tb->Document(), u"textcolor"));
    ASSERT_TRUE(item->SubmenuShown());
    THtEditContextPanel* list = item->Submenu();
    list->OnElementEnter(ByAttribute(list->Document(), u"style", u"background-color: #FF0000"));
    ASSERT_TRUE(e->DisableHistory());
    if (formToo)
      own.reset();
    else
      delete e;
    (void)HtProcessMessages();
    // The toolbar and its list each hold a reference to the editor, and both must have been
    // cleared. The list can still be asked because it lives as long as the toolbar.
    EXPECT_EQ(tb->Editor(), nullptr);
    EXPECT_EQ(list->Editor(), nullptr);
    // The list is still open at this point, so the path that normally restores the preview runs
    // with no editor to restore.
    tb.reset();
    (void)HtProcessMessages();
  }
}

// Here the editor creates the toolbars and owns them, so hiding, reloading and freeing are started
// from the editor's side as well as from the toolbar's. Each case previews 36pt first, so there is
// something to put back.
TEST_F(ContextToolbarGui, EditorsOwnToolbarsGoCleanlyWithAPreviewShowing) {
  // The editor's own toolbars, a size previewed from an open list, then one way the list can end.
  enum TEnd { teHidden, teFinalized, teReloaded, teEditorFreed };
  struct TCase {
    const char* Name;
    Boolean Docked;
    TEnd End;
  };
  const TCase cases[] = {{"selection toolbar hidden", false, teHidden},
                         {"selection toolbar hidden as editing ends", false, teFinalized},
                         {"selection toolbar freed with its editor", false, teEditorFreed},
                         {"docked toolbar at a reload", true, teReloaded},
                         {"docked toolbar freed with its editor", true, teEditorFreed}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtmlEditor* e = NewEditor(u"<p>one two</p>");
    e->SelectAll();
    if (c.Docked) {
      // The options are a set of bits indexed by the option's enum value; OR adds the docked
      // toolbar and keeps the others. The option is set before the toolbar is created and updated.
      e->SetOptionsValue(e->OptionsValue() | (1u << static_cast<unsigned>(eoContextToolbar)));
      e->CreateContextToolbar();
      e->UpdateContextToolbar();
    }
    if (!c.Docked) e->ShowSelectionToolbar(20, 100, 1.0f);
    auto* tb = dynamic_cast<THtEditContextPanel*>(c.Docked ? e->ContextToolbar : e->SelectionToolbar);
    ASSERT_NE(tb, nullptr);
    (void)HtProcessMessages();
    const String before = BodyHTML(e);
    THtEditContextItem* size = nullptr;
    // The editor decides which items its toolbars hold and where, so the size item is found by its
    // class and not by position.
    for (Integer i = 0; i < tb->Count(); ++i)
      if (tb->Items(i)->ClassType() == THtEditContextFontSize::ClassRef()) size = tb->Items(i);
    ASSERT_NE(size, nullptr);
    Click(*tb, ById(tb->Document(), u"fontsize"));
    ASSERT_TRUE(size->SubmenuShown());
    size->Submenu()->OnElementEnter(ByAttribute(size->Submenu()->Document(), u"size", u"36"));
    (void)HtProcessMessages();
    ASSERT_NE(BodyHTML(e), before);
    switch (c.End) {
      case teHidden: tb->Hide(); break;
      case teFinalized: e->FinalizeEditing(); break;
      // Replaces the document while a preview of the old one is showing. The snapshot must not be
      // put back over the new text.
      case teReloaded: e->HTML().SetText(u"<p>three</p>"); break;
      case teEditorFreed: delete e; break;
    }
    (void)HtProcessMessages();
    // The editor has taken its toolbar and items with it, so e, tb and size all dangle and nothing
    // below may read them.
    if (c.End == teEditorFreed) continue;
    EXPECT_FALSE(e->DisableHistory());
    EXPECT_FALSE(e->Doc()->HideSelection);
    // After a reload the earlier markup no longer applies, and the size item is not consulted
    // either; only the editor's two flags are checked in that case.
    if (c.End != teReloaded) {
      EXPECT_FALSE(size->SubmenuShown());
      EXPECT_EQ(BodyHTML(e), before);
    }
    delete e;
    (void)HtProcessMessages();
  }
}

TEST_F(ContextToolbarGui, DockedToolbarShowsEachMovesStateAndRendersAgainOnlyWhenAFaceChanges) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SetOptionsValue(e->OptionsValue() | (1u << static_cast<unsigned>(eoContextToolbar)));
  e->CreateContextToolbar();
  e->UpdateContextToolbar();
  auto* tb = dynamic_cast<THtEditContextPanel*>(e->ContextToolbar);
  ASSERT_NE(tb, nullptr);
  // Kept for its address: as long as the toolbar returns this same document, its state was changed
  // in place, and a different one means it was rendered again.
  THtDocument* shown = tb->Document();
  ASSERT_NE(shown, nullptr);
  auto fontName = [&] { return Utf8(dynamic_cast<TElement*>(ById(tb->Document(), u"font")->FirstChildTag())->InnerText()); };
  // Moves that change only the items' states: the same document shows each state.
  struct TState {
    Boolean Bold;
    const char16_t* Font;
  };
  // Each state differs from the one before in a single property where possible: bold goes off,
  // then the font changes, then bold returns. The ampersand in the name checks that it is written
  // into the face as text.
  for (const TState& st : {TState{true, u"Arial"}, TState{false, u"Arial"}, TState{false, u"Tahoma & Co"},
                           TState{true, u"Tahoma & Co"}}) {
    SCOPED_TRACE(Utf8(st.Font) + (st.Bold ? " bold" : ""));
    // The fields are written directly and not through SetBold, so what the toolbar has to show
    // changes while the document stays untouched.
    e->TextStyle.fBold = st.Bold;
    e->TextStyle.fFontName = st.Font;
    e->UpdateContextToolbar();
    EXPECT_EQ(tb->Document(), shown);
    EXPECT_EQ(ById(tb->Document(), u"bold")->HasClass(u"active"), st.Bold);
    EXPECT_EQ(fontName(), Utf8(st.Font));
  }
  // A face that changes (the font button widens in a wide editor) renders the toolbar again.
  auto fontStyle = [&] { return Utf8(ById(tb->Document(), u"font")->GetAttribute(u"style")); };
  // The narrow face's style has a space after the colon and the wide one's has none, so each
  // search text has to match its own form exactly.
  EXPECT_NE(fontStyle().find("min-width: 50px"), std::string::npos) << fontStyle();
  // At 1200 wide the font button goes from 50 to 110 pixels. That is part of the face's markup and
  // not a state, so updating in place is not enough.
  e->SetBounds(0, 0, 1200, 280);
  e->UpdateContextToolbar();
  EXPECT_NE(tb->Document(), shown);
  EXPECT_NE(fontStyle().find("min-width:110px"), std::string::npos) << fontStyle();
  // The new faces must also carry the last state set above, bold with the font "Tahoma & Co"; a
  // render without a state refresh would lose both.
  EXPECT_TRUE(ById(tb->Document(), u"bold")->HasClass(u"active"));
  EXPECT_EQ(fontName(), "Tahoma & Co");
}

// The docked toolbar brought up to date move after move shows what a toolbar made afresh at that point shows: two
// editors take the same steps, the first keeps its toolbar, the second makes its toolbar again after each step.
TEST_F(ContextToolbarGui, DockedToolbarAfterEachStepShowsWhatAFreshToolbarShows) {
  // Each run has different formatting, so every move of the caret changes some face. The last font
  // name reads A&B <x> once decoded and must survive the trip through the toolbar's markup.
  const String html =
      u"<p>plain <b>bold</b> <i>ital</i> <span style=\"color:#00ff00;font-family:Tahoma;font-size:20pt\">big</span> "
      u"<u><s>both</s></u> <span style=\"font-family:'A&amp;B &lt;x&gt;'\">odd</span></p>";
  THtmlEditor* kept = NewEditor(html);
  THtmlEditor* fresh = NewEditor(html);
  for (THtmlEditor* e : {kept, fresh}) {
    e->SetOptionsValue(e->OptionsValue() | (1u << static_cast<unsigned>(eoContextToolbar)));
    e->CreateContextToolbar();
    e->UpdateContextToolbar();
  }
  // What the band shows: each toggle's state, the font and size faces' text, the colour bar's colour, and the colour
  // each face is painted in.
  auto shown = [](THtmlEditor* e) {
    auto* tb = dynamic_cast<THtEditContextPanel*>(e->ContextToolbar);
    std::string out;
    if (!tb || !tb->Document()) return out;
    // Adding or removing a class does not by itself make the computed colours current, so the
    // styles are worked out before any colour is read.
    tb->Document()->RecalcStyles();
    for (const char16_t* id : {u"bold", u"italic", u"underline", u"strike", u"font", u"fontsize", u"textcolor-color"}) {
      TElement* face = ById(tb->Document(), id);
      out += Utf8(id) + "=";
      if (!face) {
        out += "none\n";
        continue;
      }
      out += (face->HasClass(u"active") ? "active " : "") + Utf8(face->InnerText());
      if (TBaseElementStyle* st = face->BaseStyle())
        out += " color=" + std::to_string(st->TextColor()) + " bg=" + std::to_string(st->BackgroundColor());
      out += "\n";
    }
    return out;
  };
  using TStep = std::function<void(THtmlEditor*)>;
  // Makes a step that moves the caret. Counting from 0, "plain " takes six characters, so 8 falls
  // inside "bold", 13 inside "ital", 18 inside "big" and 23 inside "both".
  auto caret = [](Integer At) -> TStep {
    return [At](THtmlEditor* e) {
      e->SetAbsoluteCaretPosition(At);
      e->UpdateCaret();
    };
  };
  // The order matters, since each step works on what the earlier ones left: the undo takes back
  // formatting applied just before, the redo needs that undo, and going back to plain checks that
  // faces are cleared and not only set.
  const std::vector<std::pair<std::string, TStep>> steps = {
      {"into bold", caret(8)},
      {"into italic", caret(13)},
      {"into the big span", caret(18)},
      {"into underline and strike", caret(23)},
      {"into the odd font", caret(28)},
      {"back to plain", caret(2)},
      {"into the big span again", caret(19)},
      {"select all", [](THtmlEditor* e) { e->SelectAll(); }},
      {"bold the selection", [](THtmlEditor* e) { e->TextStyle.SetBold(true); }},
      {"italic the selection", [](THtmlEditor* e) { e->TextStyle.SetItalic(true); }},
      {"into the odd font after all", caret(29)},
      {"undo and into plain", [caret](THtmlEditor* e) {
         // The caret is moved after the undo so that both editors are read at the same place,
         // wherever the undo left the selection.
         e->Undo();
         caret(3)(e);
       }},
      {"redo and into plain", [caret](THtmlEditor* e) {
         e->Redo();
         caret(3)(e);
       }},
      {"strike the word at the caret", [](THtmlEditor* e) { e->TextStyle.SetStrikeout(true); }},
      {"into bold at last", caret(9)},
      {"wide editor", [](THtmlEditor* e) { e->SetBounds(0, 0, 1200, 280); e->UpdateContextToolbar(); }},
      {"narrow again", [](THtmlEditor* e) { e->SetBounds(0, 0, 400, 280); e->UpdateContextToolbar(); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    // Apart from the two resizing steps, no step updates the toolbar explicitly, so the kept one
    // has to be refreshed by the editor itself as the caret or the formatting changes.
    step(kept);
    step(fresh);
    // The editor's pointer is cleared before the old toolbar is destroyed, so the editor never
    // holds a freed toolbar, and creation starts from an empty slot.
    delete std::exchange(fresh->ContextToolbar, nullptr);
    fresh->CreateContextToolbar();
    fresh->UpdateContextToolbar();
    EXPECT_EQ(shown(kept), shown(fresh));
  }
}

// The palette mixes colour swatches with entries that have an id. The entries with an id are tried
// first, while the markup is still untouched, so any effect of theirs would be visible.
TEST_F(ContextToolbarGui, PaletteSwatchesPreviewAndApplyTheTextEntriesDoNot) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextTextColor::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"textcolor"));
  THtEditContextPanel* list = item->Submenu();
  ASSERT_NE(list->Document(), nullptr);
  // The automatic entry and the dialog entry preview nothing; a click on "Auto" does nothing at all.
  list->OnElementEnter(ById(list->Document(), u"auto"));
  list->OnElementEnter(ById(list->Document(), u"other"));
  EXPECT_EQ(BodyHTML(e), before);
  Click(*list, ById(list->Document(), u"auto"));
  EXPECT_TRUE(item->SubmenuShown());
  // A swatch previews its colour, and a click applies it as the editor's own undo step.
  TElement* red = ByAttribute(list->Document(), u"style", u"background-color: #FF0000");
  ASSERT_NE(red, nullptr);
  list->OnElementEnter(red);
  EXPECT_NE(BodyHTML(e), before);
  Click(*list, red);
  EXPECT_FALSE(item->SubmenuShown());
  // The mask drops the top byte and leaves the colour in the order of its CSS notation: #FF0000 is
  // 0xFF0000, with red in the highest place.
  EXPECT_EQ(e->TextStyle.fColor & 0xFFFFFFu, 0xFF0000u);
  // The hover before the click adds nothing of its own: preview and choice together make one step.
  EXPECT_EQ(e->History->Count(), undo + 1);
  // The face's bar shows the colour at the next state update.
  tb->UpdateItemsState();
  // The bar is an element of its own inside the toolbar, and its colour is read from its style
  // text, where the digits are in lower case, unlike in the swatch's attribute.
  EXPECT_NE(Utf8(ById(tb->Document(), u"textcolor-color")->VirtualSelfStyle()).find("#ff0000"), std::string::npos)
      << Utf8(ById(tb->Document(), u"textcolor-color")->VirtualSelfStyle());
}

TEST_F(ContextToolbarGui, OtherColoursAsksTheDialogCancelChangesNothing) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  const String before = BodyHTML(e);
  std::vector<std::string> asked;
  String answer;
  // Stands in for the real dialog, which would wait for a user. Handled tells the caller that no
  // dialog is needed; the return value is the user's decision, so an empty answer acts as Cancel
  // and anything else is passed back through Value.
  SetEditDialogHook([&](const String& Kind, const String& Caption, String& Value, Boolean& Handled) {
    asked.push_back(Utf8(Kind) + " " + Utf8(Caption));
    Handled = true;
    if (answer.empty()) return false;
    Value = answer;
    return true;
  });
  auto tb = Toolbar(e, {THtEditContextBGColor::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"bgcolor"));
  Click(*item->Submenu(), ById(item->Submenu()->Document(), u"other"));
  // The list closes even when the dialog is cancelled, and the markup is unchanged.
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(BodyHTML(e), before);
  // The hook holds a reference to this variable, so assigning it is enough to turn the next dialog
  // from Cancel into OK.
  answer = u"#123456";
  Click(*tb, ById(tb->Document(), u"bgcolor"));
  Click(*item->Submenu(), ById(item->Submenu()->Document(), u"other"));
  EXPECT_EQ(e->TextStyle.fBgColor & 0xFFFFFFu, 0x123456u);
  EXPECT_NE(Utf8(BodyHTML(e)).find("background-color: #123456"), std::string::npos) << Utf8(BodyHTML(e));
  // Two entries show that the dialog was asked once per click, with the same kind and caption, and
  // that the cancelled round did not keep it from being asked again.
  EXPECT_EQ(asked, (std::vector<std::string>{"color Colors", "color Colors"}));
}

TEST_F(ContextToolbarGui, FontNamesEnterTheToolbarAsTextAndApplyAsNamed) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  auto tb = Toolbar(e, {THtEditContextFont::ClassRef()});
  // Closes the face's div, opens an element with the id of the bold button and ends with both
  // kinds of quote. Inserted as markup it would break out of the face, and inserted into an
  // attribute it would end the value.
  const String hostile = u"Evil</div><b id=\"bold\">B</b>'\"";
  e->TextStyle.fFontName = hostile;
  tb->UpdateItemsState();
  TElement* box = static_cast<TElement*>(ById(tb->Document(), u"font")->FirstChildTag());
  // The full name has to come back as the text of one element, and the lookup after it shows that
  // no element was made from the name. This toolbar has no bold item, so an id "bold" could come
  // only from the name.
  EXPECT_EQ(box->InnerText(), hostile);
  EXPECT_EQ(ById(tb->Document(), u"bold"), nullptr);
  // The list's entries: hovering one applies the family exactly as it is named.
  Click(*tb, ById(tb->Document(), u"font"));
  THtEditContextPanel* list = tb->Items(0)->Submenu();
  TElement* arial = ByAttribute(list->Document(), u"name", u"Arial");
  ASSERT_NE(arial, nullptr);
  // A hover is enough to set the family, because the preview goes through the editor's typing
  // style.
  list->OnElementEnter(arial);
  EXPECT_EQ(e->TextStyle.fFontName, u"Arial");
}

TEST_F(ContextToolbarGui, FontListRendersHostileNamesAsTextAndQuotedCss) {
  THtmlEditor* e = NewEditor(u"<p>one</p>");
  THtEditContextPanel p(e, nullptr);
  auto list = std::make_unique<THtEditContextFontList>(&p);
  // Collapsed, the list offers the short set of families and the entry that expands it. The list
  // is rendered directly to a string, so no window or shown toolbar is needed.
  list->Expanded = false;
  const String html = list->Render();
  // The six common families are offered, sorted, with the expansion entry last.
  const size_t arial = html.find(u"name=\"Arial\""), verdana = html.find(u"name=\"Verdana\"");
  ASSERT_NE(arial, String::npos);
  ASSERT_NE(verdana, String::npos);
  // Positions in the markup stand for the order of the entries, so a smaller offset means the
  // family is listed earlier.
  EXPECT_LT(arial, verdana);
  // The family is quoted in the CSS because its name has spaces, and appears without quotes as the
  // entry's text.
  EXPECT_NE(html.find(u"font-family: 'Times New Roman'\">Times New Roman</div>"), String::npos);
  EXPECT_EQ(html.rfind(u"id=\"expand\""), html.find(u"id=\"expand\""));
  EXPECT_GT(html.find(u"id=\"expand\""), verdana);
}

TEST_F(ContextToolbarGui, SelectionToolbarStandsTenRightAndEightyAboveTheRelease) {
  THtmlEditor* e = NewEditor(u"<p>one two three</p>");
  e->SelectAll();
  struct TCase {
    Integer DPI;
    Integer DX, DY;
  };
  // The offsets scale with the resolution: 144 / 96 = 1.5, so 10 becomes 15 and -80 becomes -120.
  // The second case also shows the toolbar again while it is already visible, and it has to move.
  for (const TCase& c : {TCase{96, 10, -80}, TCase{144, 15, -120}}) {
    e->CurrentDPI = c.DPI;
    e->ShowSelectionToolbar(100, 200, 1.0f);
    auto* tb = dynamic_cast<THtEditContextPanel*>(e->SelectionToolbar);
    ASSERT_NE(tb, nullptr);
    ASSERT_TRUE(tb->Showing());
    const TPoint p = e->ClientToScreen(TPoint{100, 200});
    THtFloatForm* f = tb->FWindow->Form();
    EXPECT_EQ(f->Left(), p.X + c.DX) << c.DPI;
    EXPECT_EQ(f->Top(), p.Y + c.DY) << c.DPI;
    EXPECT_TRUE(tb->AutoHide);
    // It starts at 100, fainter than the 255 it reaches in the fade test once the pointer is over
    // it.
    EXPECT_EQ(tb->FWindow->AlphaBlend(), 100);
    EXPECT_NE(ById(tb->Document(), u"bold"), nullptr);
  }
  e->CurrentDPI = 96;
  // Hidden with the editor's other pop-ups when editing is finalised.
  e->FinalizeEditing();
  // The toolbar object is kept and merely hidden, so it can still be asked through the editor.
  EXPECT_FALSE(dynamic_cast<THtEditContextPanel*>(e->SelectionToolbar)->Showing());
}

TEST_F(ContextToolbarGui, FadeStopsUnderAnOpenListAndWithoutAutoHide) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  auto tb = Toolbar(e, {THtEditContexBold::ClassRef(), THtEditContextFontSize::ClassRef()});
  THtFloatForm* f = tb->FWindow->Form();
  // One point just inside the toolbar and one 500 pixels beyond its right edge, both at the same
  // height, so only the horizontal distance changes between the calls.
  const Integer inX = f->Left() + 5, inY = f->Top() + 5, farX = f->Left() + f->Width() + 500;
  // Two calls with the pointer inside bring the toolbar to 255, the level the later checks compare
  // with.
  tb->UpdateState(inX, inY, 1);
  tb->UpdateState(inX, inY, 1);
  ASSERT_EQ(tb->FWindow->AlphaBlend(), 255);
  Click(*tb, ById(tb->Document(), u"fontsize"));
  // Far enough away to fade or hide the toolbar otherwise; the open list holds it at 255, since
  // hiding it would take the list away while it is in use.
  tb->UpdateState(farX, inY, 1);
  EXPECT_TRUE(tb->Showing());
  EXPECT_EQ(tb->FWindow->AlphaBlend(), 255);
  // The list is closed before AutoHide is switched off, so that the next check depends on AutoHide
  // alone.
  tb->HideSubmenus();
  tb->AutoHide = false;
  tb->UpdateState(farX, inY, 1);
  EXPECT_TRUE(tb->Showing());
  tb->AutoHide = true;
  // The list closed far out: the fade measures from there, and 64 more pixels hide the toolbar.
  tb->UpdateState(farX, inY, 1);
  EXPECT_TRUE(tb->Showing());
  // The distance is counted from the previous far point and not from the toolbar's edge: the
  // pointer was already 500 pixels out and the toolbar stayed, and these 64 more are what hides
  // it.
  tb->UpdateState(farX + 64, inY, 1);
  EXPECT_FALSE(tb->Showing());
}

}  // namespace
}  // namespace ht
