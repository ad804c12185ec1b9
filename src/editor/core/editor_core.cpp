#include "editor/core/editor_core.h"

#include <cmath>

#include "base/object_list.h"
#include "canvas/canvas.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_schema.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

constexpr Char kNoBreakSpace = 0x00A0;

Integer RoundToInt(Double V) { return static_cast<Integer>(Round(V)); }

// The character after which the caret never stands: a high surrogate or an Arabic combining mark.
Boolean HoldsNextChar(Char C) { return (C >= 0xD800 && C <= 0xDBFF) || (C >= 0x064B && C <= 0x0653); }

// Positioned out of flow (absolute, fixed, running) or floated, by the element's own style.
Boolean OutOfFlowByOwnStyle(TElement* E) {
  if (!E->OwnsStyle()) return false;
  const TElementStyle* s = E->Style();
  if (!s) return false;
  const TElementPosition p = s->Position();
  return p == epAbsolute || p == epFixed || p == epRunning || s->Float() != fNone;
}

// Trims spaces and control characters at both ends; the no-break space stays.
String TrimControls(const String& S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return S.substr(b, e - b);
}

}  // namespace

TElement* ParentCell(TElement* E) {
  if (!E) return nullptr;
  for (TElement* p = E->Parent(); p; p = p->Parent())
    if (p->Tag() == u"td" || p->Tag() == u"th") return p;
  return nullptr;
}

Boolean ElementInside(const TElement* E, const TElement* Ancestor) {
  for (const TElement* p = E; p; p = p->Parent())
    if (p == Ancestor) return true;
  return false;
}

THtEditorCore::THtEditorCore()
    : History(std::make_unique<THtEditorStateStack>(this)), RedoHistory(std::make_unique<THtEditorStateStack>(this)) {
  TextStyle.SetEditor(this);
  LastStyle.SetEditor(this);
  RegisterDefaultAutoreplace(*this);
}

THtEditorCore::~THtEditorCore() = default;

TDocSelection* THtEditorCore::Selection() const {
  THtDocument* d = EditorDocument();
  return d ? d->Selection.get() : nullptr;
}

TElement* THtEditorCore::SelectionFormatElement() const {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty() || sel->CellMode) return nullptr;
  TElement* e = sel->RealStartElement();
  TElement* end = sel->RealEndElement();
  if (!e || !end) return nullptr;
  Integer pos = sel->RealStartPos();
  // Past the start element's last place: the next caret stop, up to the end element (the walk never passes it).
  while (e != end) {
    const Integer last = Is<TTextElement>(e) ? e->LastChar() : 1;
    if (pos <= last) break;
    TElement* next = e->NextLineElement();
    if (!next) break;
    e = next;
    pos = e->FirstChar();
  }
  return e;
}

TElement* THtEditorCore::FormatElement() const {
  TElement* e = SelectionFormatElement();
  return e ? e : fCurrent;
}

// ---- The current element ------------------------------------------------------------------------------------------

void THtEditorCore::SetCurrent(TElement* Value) {
  // Styles out of date are computed before the element is read.
  THtDocument* doc = EditorDocument();
  if (Value && doc && doc->Changed) doc->RecalcStyles();
  fCurrent = Value;
  if (!Value) return;
  // A caret stop is laid out and styled.
  if (!Value->Container) EditorAssertionFailure(__LINE__);
  if (!Value->Style()) EditorAssertionFailure(__LINE__);
  UpdateCaretHeight();
  // The block to highlight: a list item highlights its whole list.
  TElement* block = Value;
  if (Value->IsLineElement()) block = static_cast<TElement*>(Value->NearestBlockParent());
  if (block && block != DesignerElement &&
      (block->Tag() == u"li" || block->Tag() == u"dt" || block->Tag() == u"dd"))
    block = block->Parent();
  if (!block || block == DesignerElement) return;
  if (doc) doc->SetFlag(efDesignerSelected, false, false, true);
  if (doc && block != doc && block != doc->Body()) {
    if (fEditorOptions.Contains(eoCaretVisible)) block->SetFlag(efDesignerSelected, true, false, false);
    DesignerElement = block;
    if (block != fCurrent) doc->SetDesignerSelectionColor(fBlockHighlightColor);
  }
  if (doc) doc->NeedRepaint = true;
}

Boolean THtEditorCore::CurrentIsText() const { return fCurrent && Is<TTextElement>(fCurrent); }

TTextElement* THtEditorCore::CurrentText() const {
  if (!fCurrent) throw EInvalidCast(u"Invalid class typecast");
  return As<TTextElement>(fCurrent);
}

THtLineBlock* THtEditorCore::CurrentRun(Boolean UseLineEndFlag) const {
  if (!fCurrent) return nullptr;
  TTextElement* t = AsTextElement(fCurrent);
  if (!t || t->Text.empty() || t->LineBlocks->Count() == 0) return fCurrent->FirstRun();
  Integer i = t->CharBlockIndex(Caret.CurrentChar);
  if (i < 0 || i >= t->LineBlocks->Count()) return fCurrent->FirstRun();
  THtLineBlock* b = t->LineBlocks->GetBlock(i);
  // The caret drawn at the end of the upper line of a soft wrap.
  if (UseLineEndFlag && LineEndFlag && i > 0 && Caret.CurrentChar == b->Start) return t->LineBlocks->GetBlock(i - 1);
  return b;
}

// ---- Units ----------------------------------------------------------------------------------------------------------

Integer THtEditorCore::Unscale(Integer Value) const {
  THtDocument* d = EditorDocument();
  const Single s = d && d->Surface ? d->Surface->ScaleFactor() : 1.0f;
  if (s <= 0) return Value;
  return RoundToInt(static_cast<Double>(Value) / s);
}

Integer THtEditorCore::ScaleToDevice(Single Value) const {
  THtDocument* d = EditorDocument();
  if (!d || !d->Surface) return 0;
  return RoundToInt(static_cast<Double>(Value) * d->Surface->ScaleFactor());
}

TPoint THtEditorCore::DoctoScreen(Integer X, Integer Y) const {
  return TPoint{ScaleToDevice(static_cast<Single>(X)), ScaleToDevice(static_cast<Single>(Y))};
}

// ---- Placing the caret ----------------------------------------------------------------------------------------------

Boolean THtEditorCore::CarettoElement(TElement* E, Integer CharPos, Boolean UpdateUserX, Boolean AfterPrevious) {
  if (!E) return false;
  try {
    // The keyboard selection's anchor is where the caret stood when Shift was first held.
    TDocSelection* sel = Selection();
    if (!ShiftHeld())
      ShiftElement = nullptr;
    else if (!ShiftElement && (!sel || sel->Empty())) {
      ShiftElement = fCurrent;
      ShiftPos = Caret.CurrentChar;
    }
    if (fEditorOptions.Contains(eoCaretVisible)) fCaretVisible = fCaretVisible || EditorFocused();
    if (E->IsLineBreak()) CharPos = 1;
    // Never inside a surrogate pair or right after a combining mark: one further in the direction of travel.
    if (TTextElement* t = AsTextElement(E)) {
      if (CharPos >= 2 && CharPos <= t->LastChar() && CharPos - 1 <= static_cast<Integer>(t->Text.size()) &&
          HoldsNextChar(t->Text[static_cast<size_t>(CharPos - 2)]))
        CharPos = CharPos > Caret.CurrentChar ? CharPos + 1 : CharPos - 1;
    }
    Caret.CurrentChar = CharPos;
    const TPointF pf = E->CharPoint(CharPos, AfterPrevious);
    const TPoint p{RoundToInt(pf.X), RoundToInt(pf.Y)};
    if (E != fCurrent) SetCurrent(E);
    Boolean result = false;
    if (p.X >= 0) {
      result = true;
      if (EditorFocused() && !fCaretDisabled)
        EditorScrollRectIntoView(TRect{p.X, p.Y, p.X + 20, p.Y + Caret.Height + 5});
      SetCaret(p.X - Unscale(EditorOffsetX()), p.Y - Unscale(EditorOffsetY()));
      sel = Selection();
      if (!fCaretDisabled && !ShiftHeld() && sel && !sel->Empty() && !LeftButtonHeld() && !EditorTouchInput() &&
          !sel->CellMode) {
        sel->Clear();
        if (THtDocument* d = EditorDocument()) d->NeedRepaint = true;
      }
      if (!fCaretDisabled) {
        TElement* format = FormatElement();
        TextStyle.Assign(format);
        LastStyle.Assign(format);
        DoCaretMoved();
      }
    }
    if (UpdateUserX) Caret.UserX = Caret.X + Unscale(EditorOffsetX());
    UpdateCaretHeight();
    LineEndFlag = AfterPrevious;
    RepaintIfNeeded();
    return result;
  } catch (const Exception& e) {
    throw EHtmlEditorException(u"CarettoElement: " + e.Message());
  }
}

Boolean THtEditorCore::CarettoElement(TElement* E, THtLineBlock* LB, Integer X, Boolean UpdateUserX) {
  // A selected object is deselected by any move to a line block.
  if (fSelectedImage) {
    if (THtDocument* d = EditorDocument()) d->SetFlag(efDesignerSelected, false, false, true);
    fSelectedImage = nullptr;
  }
  if (!E) return false;
  Integer pos = 1;
  Boolean after = false;
  if (TTextElement* t = AsTextElement(E)) {
    if (IsPlaceholderText(t)) {
      pos = t->FirstChar();
    } else if (LB) {
      pos = t->NearestSpace(X, LB);
      after = pos >= LB->Start + LB->Count;
    } else {
      pos = t->FirstChar();
    }
  } else {
    // In front of an object left of its right edge, behind it otherwise.
    const Single right = E->RealLeft() + (E->OuterRect.Right - E->OuterRect.Left);
    pos = static_cast<Single>(X) < right ? 1 : 2;
  }
  return CarettoElement(E, pos, UpdateUserX, after);
}

void THtEditorCore::CarettoStartof(TElement* E) {
  if (!E) return;
  TElement* c = E->IsLineElement() ? E : E->NextLineElement();
  if (!c || !ElementInside(c, E)) {
    if (E->Tag() == u"p") {
      // An empty paragraph gets a caret stop: a space as typed, a no-break space at the line start.
      THtDocument* doc = EditorDocument();
      std::unique_ptr<TElement> text = doc->CreateTextNode(u"");
      auto* t = static_cast<TTextElement*>(E->Add(text.release()));
      t->SetAndPrepareContent(u" ");
      RelayoutDocument();
      c = t;
    } else {
      c = E->PreviousLineElement();
    }
  }
  fCurrent = c;
  if (c) SetCurrent(c);
  Caret.CurrentChar = CurrentIsText() ? CurrentText()->FirstChar() : 1;
}

void THtEditorCore::CarettoEndof(TElement* E) {
  if (!E) {
    fCurrent = nullptr;
    return;
  }
  TElement* c = E->LastDescendant();
  while (c && !c->IsLineElement()) c = c->Previous();
  if (!c) {
    fCurrent = nullptr;
    return;
  }
  SetCurrent(c);
  if (!CurrentIsText()) {
    Caret.CurrentChar = 2;
    return;
  }
  // The end of the text found, after its last line block. (A block's own run is a box in its parent's flow, not
  // text: its Start and Count would put the caret at position 0.)
  THtLineBlock* last = c->LastRun();
  Caret.CurrentChar = last ? last->Start + last->Count : 2;
}

void THtEditorCore::CaretStart() {
  EditorScrollBy(-EditorOffsetX(), -EditorOffsetY());
  THtDocument* doc = EditorDocument();
  if (!doc || !doc->Body()) return;
  TElement* body = doc->Body();
  TElement* e = body->NextElement();
  while (e) {
    if (OutOfFlowByOwnStyle(e)) {
      // The whole subtree is skipped.
      TElement* n = e;
      while (n && !n->Next()) n = n->Parent();
      e = n ? n->Next() : nullptr;
      continue;
    }
    if (e->IsLineElement() && (!Is<TTextElement>(e) || e->LineBlocks->Count() > 0)) break;
    e = e->NextElement();
  }
  if (!e) return;
  (void)CarettoElement(e, Is<TTextElement>(e) ? static_cast<TTextElement*>(e)->FirstChar() : 1, true, false);
}

void THtEditorCore::CaretEnd() {
  THtDocument* doc = EditorDocument();
  if (!doc) return;
  TElement* e = fCurrent ? fCurrent : doc->NextLineElement();
  TTextElement* last = nullptr;
  for (; e; e = e->NextLineElement()) {
    TTextElement* t = AsTextElement(e);
    if (t && t->Visible() && !t->Text.empty() && !t->Empty) last = t;
  }
  if (!last) return;
  (void)CarettoElement(last, IsPlaceholderText(last) ? last->LastChar() : last->LastChar() + 1, true, false);
  for (TElement* p = fCurrent ? fCurrent->Parent() : nullptr; p; p = p->Parent())
    if (OutOfFlowByOwnStyle(p)) {
      TElement* para = AppendDefaultPara();
      if (para) (void)CarettoElement(para, Is<TTextElement>(para) ? static_cast<TTextElement*>(para)->FirstChar() : 1,
                                     true, false);
      break;
    }
}

TElement* THtEditorCore::AppendDefaultPara() {
  THtDocument* doc = EditorDocument();
  if (!doc || !doc->Body()) return nullptr;
  std::unique_ptr<TElement> p = doc->CreateElement(fDefaultParaTag);
  TElement* para = doc->Body()->Add(p.release());
  para->SetTag(fDefaultParaTag);
  para->SetInnerText(String(1, kNoBreakSpace));
  RelayoutDocument();
  return para->Elements()->Count() > 0 ? para->Elements()->GetElement(0) : nullptr;
}

void THtEditorCore::UpdateShiftAnchor(TShiftState Shift) {
  if (!Shift.Contains(ssShift))
    ShiftElement = nullptr;
  else if (!ShiftElement) {
    ShiftElement = fCurrent;
    ShiftPos = Caret.CurrentChar;
  }
}

Boolean THtEditorCore::IsPlaceholderText(TElement* E) const {
  if (!E || !Is<TTextElement>(E)) return false;
  TElement* holder = E->Parent();
  for (; holder; holder = holder->Parent()) {
    const TElementStyle* s = holder->Style();
    if (!s) continue;
    const TDisplayStyle d = s->Display();
    if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex)
      break;
  }
  if (!holder || !holder->SelfFlow) return false;
  TFlow* flow = holder->SelfFlow.get();
  String text;
  THtLineBlock* stop = flow->LastBlock ? flow->LastBlock->NextBlock() : nullptr;
  for (THtLineBlock* b = flow->FirstBlock; b && b != stop; b = b->NextBlock()) {
    if (b->IsLineBreak()) return false;
    if (b->IsText() && !b->Flags.Contains(trfHidden)) {
      text = TrimControls(text + b->Text());
      if (text.size() > 1) return false;
    }
  }
  return text == String(1, kNoBreakSpace);
}

Boolean THtEditorCore::CaretAtBlockEnd(TElement* Block) {
  if (!fCurrent) return true;
  TElement* n = fCurrent->NextLineElement();
  if (n && n->IsLineBreak()) {
    THtLineBlock* run = CurrentRun(false);
    THtLineBlock* first = n->FirstRun();
    if (run && first && first->SameLine(run)) n = n->NextLineElement();
  }
  const Boolean outside = !n || !ElementInside(n, Block);
  if (!outside) return false;
  if (TTextElement* t = AsTextElement(fCurrent)) return Caret.CurrentChar > t->LastChar();
  return true;
}

// ---- The drawn caret ------------------------------------------------------------------------------------------------

void THtEditorCore::SetCaret(Integer X, Integer Y) {
  Caret.X = X;
  Caret.Y = Y;
  PlaceSystemCaret(ScaleToDevice(static_cast<Single>(X)), ScaleToDevice(static_cast<Single>(Y)));
  // While Shift is held the selection follows the caret from the anchor.
  TDocSelection* sel = Selection();
  if (ShiftHeld() && ShiftElement && sel) {
    if (sel->Empty()) {
      sel->SetStartElement(ShiftElement);
      sel->StartPos = ShiftPos;
    }
    sel->SetEndElement(fCurrent);
    sel->EndPos = Caret.CurrentChar;
    if (THtDocument* d = EditorDocument()) d->NeedRepaint = true;
    RepaintIfNeeded();
  }
}

void THtEditorCore::UpdateCaret() {
  if (fCurrent) (void)CarettoElement(fCurrent, Caret.CurrentChar, false, false);
}

void THtEditorCore::UpdateCaretPosition() {
  if (fCurrent) {
    const TPointF pf = fCurrent->CharPoint(Caret.CurrentChar, LineEndFlag);
    const TPoint p{RoundToInt(pf.X), RoundToInt(pf.Y)};
    if (p.X >= 0) SetCaret(p.X - Unscale(EditorOffsetX()), p.Y - Unscale(EditorOffsetY()));
  }
  UpdateCaretHeight();
}

void THtEditorCore::UpdateCaretHeight() {
  if (!fCurrent) return;
  Integer h = Caret.Height;
  if (TTextElement* t = AsTextElement(fCurrent)) {
    if (t->Font)
      h = RoundToInt(t->LineHeight());
    else if (TElementStyle* s = t->Style())
      h = RoundToInt(s->FontSize().ToPixels());
  } else {
    TElementStyle* s = fCurrent->Style();
    const Integer fontPx = s ? std::max(10, static_cast<Integer>(s->FontSize().ToPixels())) : 10;
    h = fontPx;
    auto* container = static_cast<TElement*>(fCurrent->Container);
    if (container && container->SelfFlow) {
      TFlow* flow = container->SelfFlow.get();
      const Integer line = fCurrent->StartLine();
      if (line >= 0 && line < flow->LineCount())
        h = std::max(RoundToInt(fCurrent->CalcHeight()), RoundToInt(flow->GetLine(line)->Height));
    }
  }
  // A shown caret is made again with the height (and is placed where a new caret goes).
  Caret.Height = h;
  if (fCaretVisible) CaretHeightChanged();
}

// ---- Absolute positions ---------------------------------------------------------------------------------------------

Integer THtEditorCore::GetAbsoluteCaretPosition() const {
  if (!fCurrent) return -1;
  const Integer first = CurrentIsText() ? CurrentText()->FirstChar() : 1;
  return fCurrent->AbsoluteLinePosition() + Caret.CurrentChar - first;
}

void THtEditorCore::SetAbsoluteCaretPosition(Integer Value) {
  if (Value == -1) return;
  TElement* e = GetElementbyAbsolutePosition(Value, Caret.SelectRight);
  // The document answers its last text for a position beyond its end; that text does not hold the position, and the
  // caret goes to the document start as for no element at all.
  Integer pos = 1;
  if (e) {
    if (TTextElement* t = AsTextElement(e)) {
      pos = Value + t->FirstChar() - e->AbsoluteLinePosition();
      if (pos < 1 || pos > t->LastChar() + 1) e = nullptr;
    }
    if (e && !e->IsLineElement()) e = nullptr;
  }
  if (e) {
    SetCurrent(e);
    Caret.CurrentChar = pos;
    Caret.SelectRight = false;
  } else {
    CaretStart();
  }
}

TElement* THtEditorCore::GetElementbyAbsolutePosition(Integer Value, Boolean SelectRight) const {
  THtDocument* d = EditorDocument();
  return d ? d->GetElementbyAbsolutePosition(Value, SelectRight) : nullptr;
}

void THtEditorCore::SaveCaret() {
  if (!fCurrent) {
    fCaretSavedPos = -1;
    return;
  }
  fCaretSavedPos = GetAbsoluteCaretPosition();
  TDocSelection* sel = Selection();
  Caret.SelectRight = false;
  if (sel && !sel->Empty()) {
    TElement* start = sel->Inverted() ? sel->EndElement() : sel->StartElement();
    Caret.SelectRight = start == fCurrent && sel->RealStartPos() == Caret.CurrentChar;
  }
}

void THtEditorCore::RestoreCaret() {
  if (fCaretSavedPos == -1) return;
  SetAbsoluteCaretPosition(fCaretSavedPos);
  Caret.SelectRight = false;
}

// ---- Undo and redo ----------------------------------------------------------------------------------------------------

void THtEditorCore::DocChanged(TElement* TopElement, THtEditorOperation AOperation, Boolean ClearRedo) {
  if (TopElement) History->Push(TopElement, AOperation);
  if (ClearRedo) RedoHistory->Stack->Clear();
  SetModified(true);
}

void THtEditorCore::Undo() {
  if (CanUndo()) History->Pop(true);
}

void THtEditorCore::Redo() {
  if (CanRedo()) RedoHistory->Pop(true);
}

Boolean THtEditorCore::CanUndo() const { return History->Count() > 0; }

Boolean THtEditorCore::CanRedo() const { return RedoHistory->Count() > 0 && !GetReadOnly(); }

Int64 THtEditorCore::ElementSerial(TElement* E) {
  if (!E) return 0;
  auto [it, added] = fElementSerials.try_emplace(E, fNextElementSerial);
  if (added) ++fNextElementSerial;
  return it->second;
}

void THtEditorCore::ForgetAllElements() {
  fCurrent = nullptr;
  ShiftElement = nullptr;
  DesignerElement = nullptr;
  fSelectedImage = nullptr;
  fElementSerials.clear();
}

void THtEditorCore::ForgetElement(TElement* E) {
  // Its serial goes with it: an element made at the same address gets a new one.
  fElementSerials.erase(E);
  if (fCurrent && ElementInside(fCurrent, E)) {
    TElement* parent = E->Parent();
    if (parent && parent->Count() > 0 && !parent->GetNode(0)) {
      // E's parent is emptying its whole list (the slots already freed are empty): no walk through its children is
      // safe. The caret goes to the first caret stop after the parent, else to the one before it.
      TElement* n = parent;
      while (n && !n->Next()) n = n->Parent();
      n = n ? n->Next() : nullptr;
      fCurrent = n && !n->IsLineElement() ? n->NextLineElement() : n;
      if (!fCurrent) fCurrent = parent->PreviousLineElement();
    } else {
      // The caret stop after E's subtree (E's own next caret stop may lie inside it), else the one before E.
      TElement* next = E->LastDescendant()->NextLineElement();
      fCurrent = next ? next : CaretStopBefore(E);
    }
  }
  if (ShiftElement && ElementInside(ShiftElement, E)) ShiftElement = nullptr;
  if (DesignerElement && ElementInside(DesignerElement, E)) DesignerElement = nullptr;
  if (fSelectedImage && ElementInside(fSelectedImage, E)) fSelectedImage = nullptr;
}

TElement* CaretStopBefore(TElement* E) {
  // The document reports a deletion once E has left its parent's list (its parent and next sibling are still
  // known) or while it is still listed: walk back from what follows E, or from the end of its parent, past E's
  // subtree.
  TElement* from = nullptr;
  if (THtNode* next = E->NextSibling()) {
    from = AsElement(next)->PreviousLineElement();
  } else if (TElement* parent = E->Parent()) {
    from = parent->LastDescendant();
    if (from && !ElementInside(from, E) && !from->IsLineElement()) from = from->PreviousLineElement();
  }
  while (from && ElementInside(from, E)) from = from->PreviousLineElement();
  return from;
}

void THtEditorCore::RelayoutDocument() {
  THtDocument* d = EditorDocument();
  if (!d) return;
  d->ResetCache();
  d->RecalcIndexes();
  d->CalcStyle(d->Styles.get());
  d->Recalc();
}

}  // namespace ht
