// The caret placed at a point of the control (a click, a page move), and the selection commands.
#include "canvas/canvas.h"
#include "css/css_style_sheet.h"
#include "css/css_values.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_tree.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

constexpr Char kNoBreakSpace = 0x00A0;

Boolean InsideTag(TElement* E, const char16_t* Tag) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->Tag() == Tag) return true;
  return false;
}

// An element that lays out its own content apart from the flow around it.
Boolean BoxOfItsOwn(TElement* E) { return editor_tree::LaysOutApart(E); }

// One declaration of a style test against an element's own computed declaration of the property.
Boolean PassesDeclaration(TCSSValue& D, TElementStyle* S) {
  if (!D.PropRec || D.Tokens.empty()) return true;
  PCSSValue C = S->OwnProp(D.PropID());
  switch (D.PropRec->PropType) {
    case cptLength:
      return !C || D.Measure.ToIntPixels() == C->Measure.ToIntPixels();
    case cptNumber:
      if (!C) return D.Tokens[0].AsFloat() == D.PropRec->DefaultValue;
      return !C->Tokens.empty() && D.Tokens[0].AsFloat() == C->Tokens[0].AsFloat();
    case cptColor:
    case cptEnum:
      return C ? D.FirstColor() == C->FirstColor() : D.FirstColor() == 0;
    case cptString: {
      if (!C) return true;
      if (C->Tokens.size() != D.Tokens.size()) return false;
      for (size_t i = 0; i < D.Tokens.size(); ++i)
        if (C->Tokens[i].Name != D.Tokens[i].Name) return false;
      return true;
    }
    default:
      return true;
  }
}

Boolean PassesStyleTest(TElement* E, TCSSValues& Test) {
  TElementStyle* s = E->Style();
  if (!s) return false;
  for (Integer i = 0; i < Test.Count(); ++i)
    if (!PassesDeclaration(Test[i], s)) return false;
  return true;
}

}  // namespace

// The inner text, trimmed of spaces and control characters, is not empty (a no-break space counts as text).
Boolean HasVisibleText(TElement* E) {
  if (!E) return false;
  const String s = E->InnerText();
  for (Char c : s)
    if (c > u' ') return true;
  return false;
}

void THtEditorCore::SelectObject(TElement* E) {
  THtDocument* doc = EditorDocument();
  if (doc) doc->SetFlag(efDesignerSelected, false, false, true);
  SetCurrent(E);
  fSelectedImage = E;
  if (doc) doc->ResetCache();
  Caret.CurrentChar = 1;
  fCaretVisible = false;
  if (fEditorOptions.Contains(eoCaretVisible)) {
    E->SetFlag(efDesignerSelected, true, false, false);
    if (TDocSelection* sel = Selection()) {
      sel->SetStartElement(E);
      sel->StartPos = 1;
      sel->SetEndElement(E);
      sel->EndPos = 1;
    }
  }
  if (doc) doc->NeedRepaint = true;
  RepaintIfNeeded();
}

void THtEditorCore::SetCarettoPoint(Integer X, Integer Y) {
  THtDocument* doc = EditorDocument();
  if (!doc || !doc->Body()) return;
  TElement* body = doc->Body();
  // 1. The document point, from the control's scroll offsets (the document learns them only when it next paints,
  // and a page move places the caret right after scrolling).
  const Single scale = doc->Surface && doc->Surface->ScaleFactor() > 0 ? doc->Surface->ScaleFactor() : 1.0f;
  const TPointF P{static_cast<Single>(X + EditorOffsetX()) / scale, static_cast<Single>(Y + EditorOffsetY()) / scale};
  // 2. A drawing under the point is selected as an object, unless the point is on HTML inside it.
  if (TElement* svg = DrawingAt(P)) {
    SelectObject(svg);
    return;
  }
  // 3. The line block there; a block's own box gives its nearest line block.
  THtLineBlock* LB = nullptr;
  doc->GetLineBlockAt(P.X, P.Y, String(), String(), LB);
  if (LB && !LB->IsLineElement()) {
    TElement* H = LB->E;
    if (H && H->Tag() == u"html") H = body;
    if (H == body) {
      LB = body->GetNearestLineBlockAt(P.X, P.Y);
      // Below a table that ends the document: a new paragraph there.
      if (LB && LB->E && InsideTag(LB->E, u"table") && !FirstStopAfterTable(LB->E)) {
        if (TElement* t = AppendDefaultPara())
          (void)CarettoElement(t, Is<TTextElement>(t) ? static_cast<TTextElement*>(t)->FirstChar() : 1, true, false);
        return;
      }
    } else if (H) {
      LB = H->GetNearestLineBlockAt(P.X, P.Y);
    }
  }
  // 4. Nothing there: the document's first line block.
  if (!LB) {
    for (TElement* e = doc->NextLineElement(); e && !LB; e = e->NextLineElement()) LB = e->FirstRun();
    if (!LB) return;
  }
  TElement* E = LB->E;
  if (!E) return;
  // 5. An image (or drawing) the style lets resize is selected as an object.
  if (!Is<TTextElement>(E) && E->IsReplacedElement() && E->Style() && E->Style()->Resize() != erNone) {
    SelectObject(E);
    return;
  }
  // 6. A line break after text: the text's end.
  if (LB->IsLineBreak()) {
    THtLineBlock* prev = LB->Previous();
    if (prev && prev->IsText() && !prev->IsLineBreak()) {
      LB = prev;
      E = LB->E;
    }
  }
  // 7. An empty cell gets a placeholder to hold the caret.
  if ((E->Tag() == u"td" || E->Tag() == u"th") && !HasVisibleText(E)) {
    auto* t = static_cast<TTextElement*>(E->Add(doc->CreateTextNode(u"").release()));
    t->SetAndPrepareContent(String(1, kNoBreakSpace));
    RelayoutDocument();
    (void)CarettoElement(t, 1, true, false);
    return;
  }
  // 8. A caret stop's block.
  const Integer px = static_cast<Integer>(Round(P.X));
  if (LB->IsLineElement()) {
    (void)CarettoElement(E, LB, px, true);
    return;
  }
  // 9. A block box: its first text, then down its lines to the one at the point.
  TElement* bound = BoxOfItsOwn(E) ? E : nullptr;
  TTextElement* text = nullptr;
  for (TElement* e = E; e; e = e->NextElement()) {
    if (TTextElement* t = AsTextElement(e); t && t->LineBlocks->Count() > 0) {
      text = t;
      break;
    }
    if (e->Tag() == fDefaultParaTag && e->Count() == 0) {
      auto* t = static_cast<TTextElement*>(e->Add(doc->CreateTextNode(u"").release()));
      t->SetAndPrepareContent(u" ");
      RelayoutDocument();
      text = t;
      break;
    }
  }
  if (!text) {
    if (!doc->NextLineElement()) {
      (void)AppendDefaultPara();
      CaretStart();
    }
    return;
  }
  THtLineBlock* b = text->LineBlocks->GetBlock(0);
  while (b && P.Y > b->RealRect().Bottom) {
    THtLineBlock* n = b->NextVisible();
    if (!n || (bound && n->E && !ElementInside(n->E, bound))) break;
    b = n;
  }
  if (THtLineBlock* near = b->Nearestto(px)) b = near;
  if (P.Y > b->RealRect().Bottom && bound == body && b->E && InsideTag(b->E, u"table") && !FirstStopAfterTable(b->E)) {
    if (TElement* t = AppendDefaultPara()) (void)CarettoElement(t, 1, true, false);
    return;
  }
  if (b->E && b->E->IsLineElement())
    (void)CarettoElement(b->E, b, px, true);
  else if (b->E) {
    CarettoEndof(b->E);
    UpdateCaret();
  }
}

TElement* THtEditorCore::DrawingAt(const TPointF& P) {
  THtDocument* doc = EditorDocument();
  // The document hit-tests in its own viewport, whose offsets it learns at the next paint: go through them.
  const TPointF v = doc->DocumenttoViewport(P);
  IHtNodeListPtr list = doc->ElementsFromPoint(v.X, v.Y);
  if (!list || list->GetCount() == 0) return nullptr;
  TElement* top = AsElement(list->GetNode(0));
  TElement* svg = nullptr;
  for (TElement* e = top; e; e = e->Parent()) {
    const String tag = AnsiLowerCase(e->Tag());
    if (tag == u"foreignobject") return nullptr;
    if (tag == u"svg") svg = e;
  }
  return svg;
}

TElement* THtEditorCore::FirstStopAfterTable(TElement* E) {
  TElement* table = E;
  while (table && table->Tag() != u"table") table = table->Parent();
  return table ? table->LastDescendant()->NextLineElement() : nullptr;
}

// The caret's place in the view is taken before the page scrolls: the scroll moves the drawn caret with the text.
void THtEditorCore::CaretPageDown() {
  const Integer x = ScaleToDevice(static_cast<Single>(Caret.UserX - Unscale(EditorOffsetX())));
  const Integer y = ScaleToDevice(static_cast<Single>(Caret.Y));
  TCaretUpdatesSuspended suspended(*this);
  EditorPage(true);
  SetCarettoPoint(x, y);
}

void THtEditorCore::CaretPageUp() {
  const Integer x = ScaleToDevice(static_cast<Single>(Caret.UserX - Unscale(EditorOffsetX())));
  const Integer y = ScaleToDevice(static_cast<Single>(Caret.Y));
  {
    TCaretUpdatesSuspended suspended(*this);
    EditorPage(false);
  }
  SetCarettoPoint(x, y);
}

// ---- The drop mark -------------------------------------------------------------------------------------------------

TRect THtEditorCore::CaretRectAt(TElement* E, Integer CharPos) {
  const TPointF p = E->CharPoint(CharPos, true);
  if (p.X < 0) return TRect{0, 0, 0, 0};
  const TPoint s = DoctoScreen(static_cast<Integer>(Round(p.X)) - Unscale(EditorOffsetX()),
                              static_cast<Integer>(Round(p.Y)) - Unscale(EditorOffsetY()));
  THtDocument* doc = EditorDocument();
  const Single scale = doc && doc->Surface && doc->Surface->ScaleFactor() > 0 ? doc->Surface->ScaleFactor() : 1.0f;
  TElementStyle* st = E->Style();
  const Single fontPx = st ? st->FontSize().ToPixels() : 16.0f;
  return TRect{s.X, s.Y, s.X + 1, s.Y + static_cast<Integer>(Round(fontPx * scale))};
}

TRect THtEditorCore::DropCaretRect(Integer X, Integer Y) {
  THtDocument* doc = EditorDocument();
  if (!doc) return TRect{0, 0, 0, 0};
  TElement* E = doc->GetElementAt(X, Y, String(), String());
  if (!E) E = doc;
  const String tag = AnsiLowerCase(E->Tag());
  // An empty cell gets a placeholder to show the mark in.
  if ((tag == u"td" || tag == u"th") && E->Count() == 0) {
    auto* t = static_cast<TTextElement*>(E->Add(doc->CreateTextNode(u"").release()));
    t->SetAndPrepareContent(String(1, kNoBreakSpace));
    RelayoutDocument();
    return CaretRectAt(t, 1);
  }
  if (!Is<TTextElement>(E) && E->Style() && E->Style()->Display() == dsInlineBlock && E->Count() == 0)
    return CaretRectAt(E, 1);
  const Single scale = doc->Surface && doc->Surface->ScaleFactor() > 0 ? doc->Surface->ScaleFactor() : 1.0f;
  const TPointF P{static_cast<Single>(X + EditorOffsetX()) / scale, static_cast<Single>(Y + EditorOffsetY()) / scale};
  TTextElement* text = nullptr;
  for (TElement* e = E; e && !text; e = e->NextElement())
    if (TTextElement* t = AsTextElement(e); t && t->LineBlocks->Count() > 0) text = t;
  if (!text) return TRect{0, 0, 0, 0};
  THtLineBlock* b = text->LineBlocks->GetBlock(0);
  while (b && P.Y > b->RealRect().Bottom) {
    THtLineBlock* n = b->NextVisible();
    if (!n) break;
    b = n;
  }
  if (!b) return TRect{0, 0, 0, 0};
  if (THtLineBlock* near = b->Nearestto(static_cast<Integer>(Round(P.X)))) b = near;
  if (!b->E) return TRect{0, 0, 0, 0};
  if (TTextElement* t = AsTextElement(b->E))
    return CaretRectAt(t, t->NearestSpace(static_cast<Integer>(Round(P.X)), b));
  return CaretRectAt(b->E, 1);
}

// ---- Selection ------------------------------------------------------------------------------------------------------

void THtEditorCore::SelectAll() {
  THtDocument* doc = EditorDocument();
  if (!doc || !doc->Selection) return;
  doc->Selection->SelectAll();
  doc->NeedRepaint = true;
  RepaintIfNeeded();
}

Boolean THtEditorCore::Selected() const {
  TDocSelection* sel = Selection();
  return sel && !sel->Empty();
}

void THtEditorCore::SelectTextbyStyle(const String& CSS, TElement* FromElement) {
  THtDocument* doc = EditorDocument();
  TDocSelection* sel = Selection();
  if (!doc || !sel) return;
  // 1. The declarations, read as one rule for every element.
  TCSSStyleSheet sheet;
  sheet.Parse(u"*{" + CSS + u"}");
  if (sheet.SectionCount() == 0) return;
  TCSSValues& test = sheet.Section(0)->Values;
  auto visibleText = [](TElement* E) { return Is<TTextElement>(E) && E->Visible() && !E->IsLineBreak(); };
  // 2. The first passing text after FromElement starts the selection.
  TElement* e = FromElement ? FromElement->NextLineElement() : doc->NextLineElement();
  while (e && !(visibleText(e) && PassesStyleTest(e, test))) e = e->NextLineElement();
  if (!e) return;
  TElement* last = e;
  // 3. Later passing texts extend it; the first visible text that fails ends the walk.
  for (TElement* n = e->NextLineElement(); n; n = n->NextLineElement()) {
    if (!visibleText(n)) continue;
    if (!PassesStyleTest(n, test)) break;
    last = n;
  }
  // 4. From the first passing character to after the last one.
  sel->SetStartElement(e);
  sel->StartPos = e->FirstChar();
  sel->SetEndElement(last);
  sel->EndPos = last->LastChar() + 1;
  doc->NeedRepaint = true;
  RepaintIfNeeded();
  EditorRepaint();
}

TElement* THtEditorCore::FootnoteOfSelection() const {
  TDocSelection* sel = Selection();
  TElement* E = sel ? sel->StartElement() : nullptr;
  // The generated box may hold its text itself, or in a text node of its own.
  if (E && Is<TTextElement>(E) && !(E->Parent() && E->Parent()->After == E)) E = E->Parent();
  TElement* P = E ? E->Parent() : nullptr;
  if (!P || P->After != E || !P->OwnsStyle() || !P->Style() || P->Style()->Float() != fFootNote) return nullptr;
  return P;
}

void THtEditorCore::SetFootnoteText(TElement* Footnote, const String& Text) {
  if (!Footnote) return;
  DocChanged(Footnote, eopOther, true);
  Footnote->SetInnerText(Text);
  SetModified(true);
  Refresh(true);
}

void THtEditorCore::SelectWordAtCursor() {
  THtLineBlock* run = CurrentRun(false);
  if (!run || !CurrentIsText() || fCurrent->IsLineBreak()) return;
  run->SelectWordAt(Caret.CurrentChar, true, true);
  if (THtDocument* d = EditorDocument()) d->NeedRepaint = true;
  RepaintIfNeeded();
}

}  // namespace ht
