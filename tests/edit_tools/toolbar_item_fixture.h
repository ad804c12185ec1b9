// A shown, focused editor with a toolbar of chosen items over it, for the tests of the formatting items.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "edit_tools/context_panel.h"
#include "edit_tools/context_toolbars.h"
#include "editor/editor_gui_helpers.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {

// Puts a focused editor on a shown form and a toolbar of chosen items over it, then lets tests
// click and search the toolbar's document without real mouse input. The usual order is editor,
// caret or selection, then toolbar. The editor toolbars are installed for each test and removed
// before the form goes.
class TToolbarItemTest : public TPanelFormTest {
 protected:
  TToolbarItemTest() : TPanelFormTest(420, 320, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    InstallEditorToolbars();
  }
  void TearDown() override {
    RemoveEditorToolbars();
    TPanelFormTest::TearDown();
  }

  THtmlEditor* NewEditor(const String& Html) {
    THtmlEditor* e = NewShownEditor(*FForm, Html);
    e->SetFocus();
    // Focus and activation arrive through the main loop, so it has to run until both hold. A
    // timeout is recorded as a failure, but the editor is still returned.
    EXPECT_TRUE(HtRunMainLoopUntil([&] { return e->Focused() && FForm->Active(); }, 5000));
    (void)HtProcessMessages();
    return e;
  }

  static void PlaceCaret(THtmlEditor* E, Integer AbsolutePosition) {
    E->SetAbsoluteCaretPosition(AbsolutePosition);
    E->UpdateCaret();
  }

  std::unique_ptr<THtEditContextPanel> Toolbar(THtmlEditor* E, std::initializer_list<CHtEditContextItem> Classes) {
    auto p = std::make_unique<THtEditContextPanel>(E, nullptr);
    // Items keep the order of Classes, so the first class given is Items(0).
    for (CHtEditContextItem c : Classes) p->Add(c);
    // Show takes screen coordinates, so the editor's client origin is converted first.
    const TPoint o = E->ClientToScreen(TPoint{0, 0});
    p->Show(o.X, o.Y, nullptr);
    (void)HtProcessMessages();
    return p;
  }

  // A click as the hosting panel reports it: the element, then each ancestor.
  static void Click(THtEditContextPanel& P, TElement* E) {
    // Ends only this helper; the calling test runs on with the failure recorded.
    ASSERT_NE(E, nullptr);
    for (THtNode* n = E; n; n = n->Parent())
      if (auto* el = dynamic_cast<TElement*>(n)) P.OnElementClick(el, mbLeft, TShiftState());
  }

  static TElement* ById(THtNode* N, StringView Id) { return FindElementById(N, Id); }

  // Searches depth first and tests N itself before its children, so the outermost match wins.
  // HasAttribute is asked first so that an empty Value does not match elements lacking the
  // attribute.
  static TElement* ByAttribute(THtNode* N, StringView Name, StringView Value) {
    if (!N) return nullptr;
    if (auto* e = dynamic_cast<TElement*>(N); e && e->HasAttribute(Name) && e->GetAttribute(Name) == Value) return e;
    for (Integer i = 0; i < N->Count(); ++i)
      if (TElement* f = ByAttribute(N->GetNode(i), Name, Value)) return f;
    return nullptr;
  }

  static TElement* ByTag(THtNode* N, StringView Tag) {
    if (!N) return nullptr;
    if (auto* e = dynamic_cast<TElement*>(N); e && e->Tag() == Tag) return e;
    for (Integer i = 0; i < N->Count(); ++i)
      if (TElement* f = ByTag(N->GetNode(i), Tag)) return f;
    return nullptr;
  }

  static String BodyHTML(THtmlEditor* E) { return E->Doc()->Body()->GetInnerHTML(); }
  // Whether Text holds Part when the blanks of both are left out (a style attribute as the writer spaced it).
  static bool HasCompact(const String& Text, StringView Part) {
    // For example, "color: red" is found in "color:red;". Only the plain space is dropped, so tabs
    // and line breaks still count, and an empty Part is always found.
    String t, p;
    for (Char c : Text)
      if (c != u' ') t += c;
    for (Char c : Part)
      if (c != u' ') p += c;
    return t.find(p) != String::npos;
  }
  static std::string Utf8(const String& S) { return Utf16ToUtf8(S); }
};

}  // namespace ht
