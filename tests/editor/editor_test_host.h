// A window-less host of the editing core for the core's tests: a document laid out on the test canvas, no scroll
// offsets, held keys and focus as the test sets them, and counts of what the core asked of its host.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "layout/text_element.h"
#include "platform/rtl/unicode.h"

namespace ht {

class TTestEditorHost : public THtEditorCore {
 public:
  explicit TTestEditorHost(const String& Html, Integer Width = 400) {
    Doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    Doc->EditorMode = true;
    Doc->OnElementDeleted = [this](TElement* E) { ForgetElement(E); };
    Doc->SetInnerHTML(Html);
    Doc->RecalcIndexes();
    Doc->CalcSize(Width, 600);
  }
  ~TTestEditorHost() override { ForgetAllElements(); }

  THtDocument* EditorDocument() const override { return Doc.get(); }
  Integer EditorOffsetX() const override { return 0; }
  Integer EditorOffsetY() const override { return 0; }
  Boolean EditorFocused() const override { return Focus; }
  void EditorScrollRectIntoView(const TRect&) override {}
  void EditorScrollBy(Integer DX, Integer DY) override {
    ScrolledX += DX;
    ScrolledY += DY;
  }
  Boolean ShiftHeld() const override { return Shift; }
  Boolean CtrlHeld() const override { return false; }
  Boolean LeftButtonHeld() const override { return false; }
  void PlaceSystemCaret(Integer, Integer) override {}
  void CaretHeightChanged() override {}
  void RepaintIfNeeded() override {}
  void DoCaretMoved() override { ++CaretMoves; }
  void Refresh(Boolean) override {
    RelayoutDocument();
    UpdateCaret();
  }
  void SetModified(Boolean Value) override {
    Modified = Value;
    if (Value) ++Changes;
  }
  Boolean GetReadOnly() const override { return ReadOnly; }
  Boolean TypingWordCorrection() const override { return WordCorrection; }
  Boolean DoWordCorrection(TElement*, const String& AWord, String& NewWord) override {
    auto it = Corrections.find(AWord);
    if (it == Corrections.end()) return false;
    NewWord = it->second;
    return true;
  }
  Boolean DoSurrogatePair(Char High, Char Low) override { return OnSurrogatePair && OnSurrogatePair(High, Low); }
  void DoURLDetected(TElement* Link) override { DetectedLinks.push_back(Link); }

  // The element with that id, or its child node Child as an element.
  TElement* ById(const String& Id, Integer Child = -1) const {
    for (TElement* e = Doc.get(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == Id) return Child < 0 ? e : AsElement(e->GetNode(Child));
    return nullptr;
  }
  TTextElement* TextOf(const String& Id) const { return AsTextElement(ById(Id, 0)); }
  // The caret at position Pos of the first line element of element Id (nil Id: left where it is), then the absolute
  // selection SelStart..SelEnd when SelEnd > 0. False when Id names no element with a line element.
  Boolean PlaceAt(const char16_t* Id, Integer Pos, Integer SelStart = 0, Integer SelEnd = 0) {
    if (Id) {
      TElement* e = ById(Id);
      TElement* at = e ? e->NextLineElement() : nullptr;
      if (!at) return false;
      (void)CarettoElement(at, Pos, true, false);
    }
    if (SelEnd > 0) {
      Selection()->SetAbsoluteStart(SelStart);
      Selection()->SetAbsoluteEnd(SelEnd);
    }
    return true;
  }
  void Relayout() { RelayoutDocument(); }

  std::unique_ptr<THtDocument> Doc;
  Boolean Focus = true;
  Boolean Shift = false;
  Integer CaretMoves = 0;
  Boolean Modified = false;
  Boolean ReadOnly = false;
  Integer Changes = 0;
  // Typing: word correction on, its answers, the surrogate-pair handler, the links made from typed addresses.
  Boolean WordCorrection = false;
  std::map<String, String> Corrections;
  std::function<Boolean(Char, Char)> OnSurrogatePair;
  std::vector<TElement*> DetectedLinks;
  // What the core asked to scroll, summed (the host itself never scrolls).
  Integer ScrolledX = 0;
  Integer ScrolledY = 0;
};

}  // namespace ht
