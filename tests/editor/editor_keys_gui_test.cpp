// The editor's key map driven as the window drives it: key chords turned into strokes by the platform's
// translation and delivered to the editor (key down, key press, key up), against the commands the keys stand for,
// the host's handlers, read-only editing, tables, Enter's two kinds and the writing direction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/main_loop.h"
#include "editor/editor_gui_helpers.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class EditorKeys : public TPanelFormTest {
 protected:
  EditorKeys() : TPanelFormTest(420, 320, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    PublishEditorProperties();
    // A second focusable control, where Tab goes when the editor does not want it.
    FOther = new TWinControl(FForm.get());
    FOther->SetBounds(0, 300, 10, 10);
    FOther->TabStop = true;
    FOther->SetParent(FForm.get());
  }
  TWinControl* FOther = nullptr;

  // An editor owned by the form, shown and painted, its caret at absolute position Abs.
  THtmlEditor* NewEditor(const String& Html, Integer Abs = 1) {
    THtmlEditor* e = NewShownEditor(*FForm, Html);
    e->SetAbsoluteCaretPosition(Abs);
    e->UpdateCaret();
    return e;
  }
  static void Keys(THtmlEditor* E, const String& Chords) {
    // Chords separated by spaces, each through the platform's translation.
    size_t start = 0;
    while (start < Chords.size()) {
      size_t end = Chords.find(u' ', start);
      if (end == String::npos) end = Chords.size();
      for (const THtKeyStroke& s : ParseKeyChord(Chords.substr(start, end - start))) DeliverKeyStroke(*E, s);
      start = end + 1;
    }
  }
  static std::string Body(THtmlEditor* E) { return Utf16ToUtf8(Trim(E->Doc()->Body()->GetInnerHTML())); }
  // Where the caret and the selection are: "ABS START-END" (the selection "-" when empty).
  static std::string Place(THtmlEditor* E) {
    TDocSelection* sel = E->Selection();
    return std::to_string(E->GetAbsoluteCaretPosition()) + " " +
           (sel && !sel->Empty() ? std::to_string(sel->AbsoluteStart()) + "-" + std::to_string(sel->AbsoluteEnd())
                                 : std::string("-"));
  }
};

constexpr const char16_t* kText =
    u"<p>one two three four</p><p>five six seven</p><table><tr><td>a1</td><td>b1</td></tr>"
    u"<tr><td>a2</td><td>b2</td></tr></table><p>after</p>";

// Each bound key gives the same document, caret and selection as the command it stands for, called directly.
TEST_F(EditorKeys, EachBoundKeyReachesItsCommand) {
  using TCommand = std::function<void(THtmlEditor*)>;
  const struct {
    const char16_t* Chord;
    Integer Abs;
    TCommand Command;
  } rows[] = {
      {u"Page_Up", 20, [](THtmlEditor* e) { e->CaretPageUp(); }},
      {u"Page_Down", 2, [](THtmlEditor* e) { e->CaretPageDown(); }},
      {u"ctrl+End", 2, [](THtmlEditor* e) { e->CaretEnd(); }},
      {u"End", 2, [](THtmlEditor* e) { e->CaretLineEnd(); }},
      {u"alt+End", 37, [](THtmlEditor* e) { e->CaretLastCell(); }},
      {u"ctrl+Home", 20, [](THtmlEditor* e) { e->CaretStart(); }},
      {u"Home", 7, [](THtmlEditor* e) { e->CaretLineStart(); }},
      {u"alt+Home", 41, [](THtmlEditor* e) { e->CaretFirstCell(); }},
      {u"ctrl+Left", 7, [](THtmlEditor* e) { e->CaretPreviousWord(); }},
      {u"Left", 7, [](THtmlEditor* e) { (void)e->CaretPrevious(false); }},
      {u"ctrl+Right", 7, [](THtmlEditor* e) { e->CaretNextWord(); }},
      {u"Right", 7, [](THtmlEditor* e) { (void)e->CaretNext(); }},
      {u"ctrl+Up", 25, [](THtmlEditor* e) { e->CaretParaStart(); }},
      {u"Up", 25, [](THtmlEditor* e) { (void)e->CaretUp(); }},
      {u"ctrl+Down", 3, [](THtmlEditor* e) { e->CaretParaEnd(); }},
      {u"Down", 3, [](THtmlEditor* e) { (void)e->CaretDown(); }},
      {u"shift+End", 3, [](THtmlEditor* e) {
         e->UpdateShiftAnchor(TShiftState{ssShift});
         e->BeginMessageState(TShiftState{ssShift});
         e->CaretLineEnd();
         e->EndMessageState();
       }},
      {u"Delete", 3, [](THtmlEditor* e) { e->DeleteChar(e->Current(), e->Caret.CurrentChar); }},
      {u"BackSpace", 3, [](THtmlEditor* e) { e->DeletePreviousChar(); }},
      {u"ctrl+BackSpace", 10, [](THtmlEditor* e) { e->DeletePreviousWord(); }},
      {u"ctrl+a", 3, [](THtmlEditor* e) { e->CaretEnd(); e->SelectAll(); }},
      {u"ctrl+b", 6, [](THtmlEditor* e) { e->TextStyle.SetBold(true); }},
      {u"ctrl+i", 6, [](THtmlEditor* e) { e->TextStyle.SetItalic(true); }},
      {u"ctrl+u", 6, [](THtmlEditor* e) { e->TextStyle.SetUnderline(true); }},
      {u"ctrl+equal", 6, [](THtmlEditor* e) { e->TextStyle.SetSubscript(true); }},
      // Shift first: Ctrl with the Shift key itself is the writing direction.
      {u"shift+ctrl+plus", 6, [](THtmlEditor* e) { e->TextStyle.SetSuperscript(true); }},
      {u"shift+ctrl+A", 6, [](THtmlEditor* e) { e->TextStyle.SetTextTransform(cttUpperCase); }},
      {u"shift+ctrl+K", 6, [](THtmlEditor* e) { e->TextStyle.SetTextTransform(cttLowerCase); }},
      {u"ctrl+alt+2", 6, [](THtmlEditor* e) { e->SetHeaderLevel(2); }},
      {u"ctrl+alt+5", 6, [](THtmlEditor* e) { e->SetHeaderLevel(5); }},
      {u"ctrl+1", 6, [](THtmlEditor* e) { e->SetLineHeight(u"100%"); }},
      {u"ctrl+2", 6, [](THtmlEditor* e) { e->SetLineHeight(u"200%"); }},
      {u"ctrl+5", 6, [](THtmlEditor* e) { e->SetLineHeight(u"150%"); }},
      {u"ctrl+e", 6, [](THtmlEditor* e) { e->SetAlignment(u"center"); }},
      {u"ctrl+l", 6, [](THtmlEditor* e) { e->SetAlignment(u"left"); }},
      {u"ctrl+r", 6, [](THtmlEditor* e) { e->SetAlignment(u"right"); }},
      {u"ctrl+m", 6, [](THtmlEditor* e) { e->IncreaseIdent(); }},
      {u"shift+ctrl+M", 6, [](THtmlEditor* e) { e->DecreaseIdent(); }},
      {u"Return", 6, [](THtmlEditor* e) { (void)e->SplitBlockAtCursor(true); }},
      {u"shift+Return", 6, [](THtmlEditor* e) { (void)e->AddLineBreak(nullptr, true, true); }},
      {u"Tab", 37, [](THtmlEditor* e) { e->CaretNextCell(); }},
      {u"shift+Tab", 41, [](THtmlEditor* e) { e->CaretPreviousCell(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Utf16ToUtf8(r.Chord));
    THtmlEditor* byKey = NewEditor(kText, r.Abs);
    byKey->SetWantTabs(true);
    Keys(byKey, r.Chord);
    THtmlEditor* direct = NewEditor(kText, r.Abs);
    r.Command(direct);
    EXPECT_EQ(Body(byKey), Body(direct));
    EXPECT_EQ(Place(byKey), Place(direct));
    EXPECT_EQ(byKey->History->Count(), direct->History->Count());
    delete byKey;
    delete direct;
  }
}

TEST_F(EditorKeys, ShiftExtendsTheSelectionFromTheAnchorAndAPlainMoveDropsIt) {
  THtmlEditor* e = NewEditor(u"<p>abcdefgh</p>", 3);  // after "abc"
  Keys(e, u"shift+Right shift+Right shift+Right");
  EXPECT_EQ(Utf16ToUtf8(e->Doc()->SelectedText()), "def");
  EXPECT_EQ(e->GetAbsoluteCaretPosition(), 6);
  Keys(e, u"Right");
  EXPECT_EQ(Place(e), "7 -");
  EXPECT_EQ(e->ShiftElement, nullptr);
  // With Ctrl as well the move goes to the document's end, from a new anchor.
  e->SetAbsoluteCaretPosition(1);
  Keys(e, u"shift+ctrl+End");
  EXPECT_EQ(Utf16ToUtf8(e->Doc()->SelectedText()), "bcdefgh");
}

TEST_F(EditorKeys, KeysTheEditorTakesLeaveNothingForTheHost) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>", 2);
  std::vector<Char> pressed;
  e->OnKeyPress = [&](TObject*, Char& Key) { pressed.push_back(Key); };
  // Ctrl+I and Ctrl+M (a carriage return as a character) and the heading keys are taken in key down.
  Keys(e, u"ctrl+i ctrl+m ctrl+alt+1 ctrl+alt+5");
  EXPECT_TRUE(pressed.empty());
  // The other shortcuts leave the key: the host sees their control characters, which the editor never types.
  Keys(e, u"ctrl+b ctrl+b ctrl+e");
  EXPECT_EQ(pressed, (std::vector<Char>{2, 2, 5}));
  const std::string before = Body(e);
  // A host that takes a key in its own handler leaves nothing for the editor.
  e->OnKeyDown = [](TObject*, Word& Key, TShiftState) { Key = 0; };
  Keys(e, u"Delete ctrl+z");
  EXPECT_EQ(Body(e), before);
}

TEST_F(EditorKeys, ZoomKeysStepByTenAndNeverGoBelowTenPercent) {
  THtmlEditor* e = NewEditor(u"<p>x</p>");
  e->SetScale(30);
  Keys(e, u"ctrl+KP_Subtract ctrl+KP_Subtract");
  EXPECT_EQ(e->Scale(), 10);
  Keys(e, u"ctrl+KP_Subtract");
  EXPECT_EQ(e->Scale(), 10);
  Keys(e, u"ctrl+KP_Add ctrl+KP_Add");
  EXPECT_EQ(e->Scale(), 30);
  // Only Ctrl alone zooms out: with Alt or Shift the key is a dash.
  Keys(e, u"ctrl+alt+KP_Subtract ctrl+shift+KP_Subtract");
  EXPECT_EQ(e->Scale(), 30);
  Keys(e, u"ctrl+0");
  EXPECT_EQ(e->Scale(), 100);
}

TEST_F(EditorKeys, AReadOnlyEditorNavigatesSelectsAndZoomsButChangesNothing) {
  THtmlEditor* e = NewEditor(kText, 3);
  e->SetReadOnly(true);
  const std::string html = Body(e);
  Keys(e, u"ctrl+b ctrl+i ctrl+u ctrl+shift+a ctrl+equal Delete BackSpace ctrl+BackSpace Return shift+Return "
          u"ctrl+z ctrl+Shift_L ctrl+alt+1 a");
  EXPECT_EQ(Body(e), html);
  EXPECT_EQ(e->History->Count(), 0);
  EXPECT_FALSE(e->Modified());
  Keys(e, u"Right ctrl+Right");
  EXPECT_EQ(Place(e), "8 -");
  Keys(e, u"ctrl+KP_Add");
  EXPECT_EQ(e->Scale(), 110);
  Keys(e, u"ctrl+a");
  EXPECT_NE(Place(e).find('-'), std::string::npos);
  EXPECT_FALSE(e->Selection()->Empty());
}

TEST_F(EditorKeys, TabMovesAcrossCellsAndOutOfTheTable) {
  THtmlEditor* e = NewEditor(kText, 35);  // in "a1"
  auto cellText = [&] { return Utf16ToUtf8(Trim(e->Current()->Parent()->GetInnerText())); };
  ASSERT_EQ(cellText(), "a1");
  // Without WantTabs the window takes Tab (the focus moves on).
  EXPECT_FALSE(DeliverKeyStroke(*e, ParseKeyChord(u"Tab")[0]));
  e->SetWantTabs(true);
  Keys(e, u"Tab");
  EXPECT_EQ(cellText(), "b1");
  Keys(e, u"Tab Tab");
  EXPECT_EQ(cellText(), "b2");
  Keys(e, u"shift+Tab");
  EXPECT_EQ(cellText(), "a2");
  Keys(e, u"Tab Tab");
  EXPECT_EQ(cellText(), "after");
  // Ctrl+Tab leaves the caret where it is.
  Keys(e, u"ctrl+Tab");
  EXPECT_EQ(cellText(), "after");
}

TEST_F(EditorKeys, EnterSplitsTheParagraphAndShiftEnterBreaksTheLineUnlessTheOptionSwapsThem) {
  const struct {
    bool SoftOption;
    const char16_t* Chord;
    const char* Html;
  } rows[] = {
      {false, u"Return", "<p>ab</p><p>cd</p>"},
      {false, u"shift+Return", "<p>ab<br/>cd</p>"},
      {true, u"Return", "<p>ab<br/>cd</p>"},
      {true, u"shift+Return", "<p>ab</p><p>cd</p>"},
      {false, u"ctrl+Return", "<p>abcd</p>"},
      {true, u"ctrl+Return", "<p>abcd</p>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Utf16ToUtf8(r.Chord) + (r.SoftOption ? " soft" : ""));
    THtmlEditor* e = NewEditor(u"<p>abcd</p>", 2);
    THtEditorOptions o = e->Options();
    if (r.SoftOption) o.Include(eoEnterSoftBreak);
    e->SetOptions(o);
    int afterChange = 0;
    e->fAfterChange = [&](TObject*) { ++afterChange; };
    Keys(e, r.Chord);
    EXPECT_EQ(Body(e), r.Html);
    EXPECT_EQ(afterChange, Body(e) == "<p>abcd</p>" ? 0 : 1);
    delete e;
  }
}

TEST_F(EditorKeys, CtrlWithAShiftKeySetsTheWritingDirectionAsOneUndoStep) {
  const struct {
    const char16_t* Html;
    Integer Abs;
    const char16_t* Chord;
    const char16_t* Id;  // the element that takes the direction
    const char* Direction;
  } rows[] = {
      {u"<p id=t>abc</p>", 2, u"ctrl+Shift_R", u"t", "rtl"},
      {u"<p id=t>abc</p>", 2, u"ctrl+Shift_L", u"t", "ltr"},
      {u"<ul id=t><li>abc</li></ul>", 2, u"ctrl+Shift_R", u"t", "rtl"},
      {u"<table id=t><tr><td>abc</td></tr></table>", 2, u"ctrl+Shift_R", u"t", "rtl"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Utf16ToUtf8(r.Html) + " " + Utf16ToUtf8(r.Chord));
    THtmlEditor* e = NewEditor(r.Html, r.Abs);
    const std::string before = Body(e);
    Keys(e, r.Chord);
    TElement* t = e->Doc()->GetElementbyId(r.Id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(Utf16ToUtf8(t->GetAttribute(u"style")).find(std::string("direction:") + r.Direction), std::string::npos)
        << Body(e);
    EXPECT_TRUE(e->Modified());
    EXPECT_EQ(e->History->Count(), 1);
    Keys(e, u"ctrl+z");
    EXPECT_EQ(Body(e), before);
    delete e;
  }
}

// Characters typed by key strokes arrive once each at the caret; the character shortcuts and the dash rules type
// their characters, AltGr's characters are typed and Alt or Ctrl with a letter types nothing.
TEST_F(EditorKeys, KeyStrokesTypeEachCharacterOnceAndTheCharacterShortcutsTheirs) {
  const struct {
    const char16_t* Chords;
    const char* Typed;  // what lands after "ab"
  } rows[] = {
      {u"x y shift+Z", "xyZ"},
      {u"ctrl+alt+c ctrl+alt+t ctrl+alt+r", "\xC2\xA9\xE2\x84\xA2\xC2\xAE"},
      // With AltGr held the layout's third level decides: no copyright sign, and Ctrl's letter is not typed.
      {u"altgr+ctrl+alt+c", ""},
      {u"altgr+EuroSign", "\xE2\x82\xAC"},
      {u"alt+x ctrl+x ctrl+shift+X", ""},
      // The numeric pad's minus with Shift is an en dash and its hyphen is dropped; with Ctrl+Alt an em dash.
      {u"shift+KP_Subtract", "\xE2\x80\x93"},
      {u"ctrl+alt+KP_Subtract", "\xE2\x80\x94"},
      {u"KP_Subtract", "-"},
      // Where the hyphen itself needs Shift it is typed.
      {u"shift+minus", "-"},
      {u"ctrl+minus ctrl+alt+minus ctrl+alt+period", "\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA6"},
      {u"ctrl+shift+space", "\xC2\xA0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Utf16ToUtf8(r.Chords));
    THtmlEditor* e = NewEditor(u"<p id=t>ab</p>", 2);
    Keys(e, r.Chords);
    EXPECT_EQ(Utf16ToUtf8(Trim(e->Doc()->Body()->GetInnerText())), std::string("ab") + r.Typed) << Body(e);
    delete e;
  }
  // A text's strokes type it once, as one undo step; a read-only editor types nothing.
  THtmlEditor* e = NewEditor(u"<p>ab</p>", 2);
  for (const THtKeyStroke& s : KeyStrokesOfText(u"Hello, world")) DeliverKeyStroke(*e, s);
  EXPECT_EQ(Body(e), "<p>abHello, world</p>");
  Keys(e, u"ctrl+z");
  EXPECT_EQ(Body(e), "<p>ab</p>");
  e->SetReadOnly(true);
  Keys(e, u"x shift+KP_Subtract ctrl+alt+c");
  EXPECT_EQ(Body(e), "<p>ab</p>");
}

// An input method's result of no key is typed as key presses: the host sees each unit, a pair stays whole, and a
// read-only editor types nothing.
TEST_F(EditorKeys, AnInputMethodResultOutsideACompositionTypesAsKeyPresses) {
  THtmlEditor* e = NewEditor(u"<p>ab</p>", 2);
  std::vector<Char> pressed;
  e->OnKeyPress = [&](TObject*, Char& Key) { pressed.push_back(Key); };
  e->ImeCommit(u"\u00E9\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(Trim(e->Doc()->Body()->GetInnerText())), "ab\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(pressed, (std::vector<Char>{0xE9, 0xD83D, 0xDE00}));
  e->SetReadOnly(true);
  e->ImeCommit(u"x");
  EXPECT_EQ(Utf16ToUtf8(Trim(e->Doc()->Body()->GetInnerText())), "ab\xC3\xA9\xF0\x9F\x98\x80");
}

// Real keys through the display server (xdotool, to whatever has the keyboard focus), the desktop's way into the
// focused editor.
TEST_F(EditorKeys, RealKeysEditTheFocusedEditor) {
  THtmlEditor* e = NewEditor(u"<p id=t>abcd</p>", 1);
  e->SetFocus();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return e->Focused() && FForm->Active(); }, 5000));
  // Without a window manager the keyboard follows the pointer.
  const TPoint p = e->ClientToScreen(TPoint{20, 20});
  ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y)).c_str()), 0);
  const auto xdo = [&](const std::string& Keys, const std::function<bool()>& Done) {
    ASSERT_EQ(std::system(("xdotool key " + Keys).c_str()), 0) << Keys;
    EXPECT_TRUE(HtRunMainLoopUntil(Done, 10000)) << Keys << ": " << Body(e);
  };
  xdo("shift+Right shift+Right ctrl+b", [&] { return Body(e).find("<b>bc</b>") != std::string::npos; });
  xdo("End Return", [&] { return Body(e).find("</p><p") != std::string::npos; });
  const std::string split = Body(e);
  xdo("shift+Return", [&] { return Body(e).find("<br") != std::string::npos; });
  xdo("BackSpace", [&] { return Body(e) == split; });
  xdo("ctrl+z", [&] { return Body(e).find("<br") != std::string::npos; });
  // xdotool holds the left Shift around the right one: the right one, pressed last, decides.
  xdo("ctrl+Shift_R", [&] { return Body(e).find("direction:rtl") != std::string::npos; });
  // Typed text goes through the input method and the key map: each character once, the host told of each (a later
  // key seen means the earlier ones are all in).
  std::vector<Char> pressed;
  e->OnKeyPress = [&](TObject*, Char& Key) { pressed.push_back(Key); };
  xdo("x y", [&] { return Body(e).find("xy") != std::string::npos; });
  xdo("z", [&] { return Body(e).find("xyz") != std::string::npos; });
  const std::string body = Body(e);
  EXPECT_EQ(body.find("xyz"), body.rfind("xyz")) << body;
  EXPECT_EQ(body.find("xx"), std::string::npos) << body;
  EXPECT_EQ(pressed, (std::vector<Char>{u'x', u'y', u'z'}));
  e->OnKeyPress = nullptr;
  // Tab is not the editor's while WantTabs is off: the focus moves on.
  ASSERT_FALSE(e->WantTabs());
  xdo("Tab", [&] { return !e->Focused() && FOther->Focused(); });
}

}  // namespace
}  // namespace ht
