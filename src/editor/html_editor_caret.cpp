// THtmlEditor: the caret on the screen, painting what the editor adds to the document, scrolling, zoom, focus and
// the dialog code.
#include <algorithm>

#include "canvas/canvas.h"
#include "document/document.h"
#include "editor/editor_toolbar.h"
#include "editor/html_editor.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/editor_services.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/viewer_window.h"

namespace ht {

namespace {

Integer RoundToInt(Double V) { return static_cast<Integer>(Round(V)); }

}  // namespace

// ---- The drawn caret ------------------------------------------------------------------------------------------------

void THtmlEditor::CreateSystemCaret() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
  if (!fEditorOptions.Contains(eoCaretVisible)) return;
  if (!FSystemCaret) FSystemCaret = std::make_unique<THtControlCaret>(*this);
  FSystemCaret->Create(1, ScaleToDevice(static_cast<Single>(Caret.Height)));
  ShowSystemCaret(true);
  fCaretVisible = true;
}

void THtmlEditor::ShowSystemCaret(Boolean Show) {
  if (!FSystemCaret) return;
  if (!Show) {
    FSystemCaret->Hide();
    return;
  }
  if (Focused() && Visible()) {
    PlaceSystemCaret(ScaleToDevice(static_cast<Single>(Caret.X - 1)), ScaleToDevice(static_cast<Single>(Caret.Y)));
    FSystemCaret->Show();
  }
}

void THtmlEditor::PlaceSystemCaret(Integer X, Integer Y) {
  if (!FSystemCaret || !Focused() || !fEditorOptions.Contains(eoCaretVisible)) return;
  FSystemCaret->SetPos(X, Y);
  FSystemCaret->Show();
}

void THtmlEditor::CaretHeightChanged() { CreateSystemCaret(); }

void THtmlEditor::RepaintIfNeeded() {
  THtDocument* d = Doc();
  if (d && d->NeedRepaint) Invalidate();
}

void THtmlEditor::EditorScrollBy(Integer DX, Integer DY) {
  if (DX != 0 || DY != 0) Scroll(static_cast<Single>(DX), static_cast<Single>(DY), true);
}

// ---- Painting -------------------------------------------------------------------------------------------------------

void THtmlEditor::Paint() {
  // The drawn caret has a window of its own above the document: the paint neither hides nor redraws it.
  THtPanel::Paint();
  if (ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading) || !Visible()) return;
  PaintDropMark();
}

void THtmlEditor::DrawDropMark(const TRect& R) {
  // No exclusive-or drawing here: the mark is drawn over the document by the paint, and the rectangles of the old
  // and the new mark are painted again.
  auto invalidate = [this](const TRect& M) {
    if (M.Left != -1) InvalidateRect(TRect{M.Left - 2, M.Top, M.Left + 3, M.Bottom + 1});
  };
  invalidate(fLastDragCursorPos);
  fLastDragCursorPos = R;
  invalidate(R);
}

void THtmlEditor::PaintDropMark() {
  const TRect& m = fLastDragCursorPos;
  void* context = PaintContext();
  if (m.Left == -1 || !context) return;
  // A grey dash-dot line two pixels wide: dash 6, gap 3, dot 1, gap 3.
  constexpr Integer kPattern[] = {6, 3, 1, 3};
  Integer y = m.Top, i = 0;
  while (y < m.Bottom) {
    const Integer len = std::min(kPattern[i % 4], m.Bottom - y);
    if (i % 2 == 0) HtFillRect(context, TRect{m.Left - 1, y, m.Left + 1, y + len}, 0x808080);
    y += len;
    ++i;
  }
}

void THtmlEditor::PaintPredictedTail() {
  if (FPredictedWord.empty()) return;
  THtLineBlock* b = CurrentRun(false);
  TTextElement* t = CurrentIsText() ? CurrentText() : nullptr;
  THtDocument* d = Doc();
  if (!b || !b->IsText() || !t || !t->Font || !d || !d->Surface) return;
  const String w = t->GetWordAt(Caret.CurrentChar);
  if (w.size() >= FPredictedWord.size()) return;
  const String tail = FPredictedWord.substr(w.size());
  TRectF r = b->RealRect();
  r.Left = r.Right + 1;
  r.Right = r.Left + 200;
  THtTextStyle style = t->TextStyle.Record();
  style.Opacity = 0.4f;
  d->Surface->DrawString(tail, r, t->Font, style, 1, static_cast<Integer>(tail.size()));
}

// ---- Selection rectangle --------------------------------------------------------------------------------------------

TRectF THtmlEditor::GetSelectionRect() {
  TDocSelection* sel = Selection();
  THtDocument* d = Doc();
  if (sel && d && !sel->Empty()) {
    TElement* s = sel->RealStartElement();
    TElement* e = sel->RealEndElement();
    TRectF result;
    if (TTextElement* t = AsTextElement(s)) {
      const TPointF p = t->CharPoint(sel->RealStartPos(), false);
      result.Left = static_cast<Single>(ScaleToDevice(p.X + d->DocOffsetX()));
      result.Top = static_cast<Single>(ScaleToDevice(p.Y + d->DocOffsetY()));
    } else {
      const TRectF r = s->Rects(0);
      result.Left = static_cast<Single>(ScaleToDevice(static_cast<Single>(RoundToInt(r.Left + s->SurfaceLeft()))));
      result.Top = static_cast<Single>(ScaleToDevice(static_cast<Single>(RoundToInt(r.Top + s->SurfaceTop()))));
    }
    const TRectF r = e->Rects(e->EndLine());
    result.Right = static_cast<Single>(ScaleToDevice(static_cast<Single>(RoundToInt(r.Right + d->DocOffsetX()))));
    result.Bottom = static_cast<Single>(ScaleToDevice(static_cast<Single>(RoundToInt(r.Bottom + d->DocOffsetY()))));
    return result;
  }
  if (fCaretVisible)
    return TRectF{static_cast<Single>(Caret.X), static_cast<Single>(Caret.Y), static_cast<Single>(Caret.X + 1),
                  static_cast<Single>(Caret.Y + 1)};
  // Neither a selection nor a shown caret: an empty rectangle.
  return TRectF{};
}

// ---- Scrolling, zoom, size ------------------------------------------------------------------------------------------

void THtmlEditor::Scroll(Single DX, Single DY, Boolean AUpdateScrollBars) {
  const Integer oldX = OffsetX, oldY = OffsetY;
  THtPanel::Scroll(DX, DY, AUpdateScrollBars);
  if ((oldX == OffsetX && oldY == OffsetY) || fCaretDisabled) return;
  // The caret moves with the content; its document-unit point by the unscaled distance.
  PlaceSystemCaret(RoundToInt(ScaleToDevice(static_cast<Single>(Caret.X)) + oldX - OffsetX),
                   RoundToInt(ScaleToDevice(static_cast<Single>(Caret.Y)) + oldY - OffsetY));
  Caret.X += Unscale(oldX - OffsetX);
  Caret.Y += Unscale(oldY - OffsetY);
  // The spelling toolbar moves with its word; scrolled down past the editor's top edge, it goes.
  auto* spell = dynamic_cast<THtEditorToolbar*>(SpellToolbar);
  Integer top = 0;
  if (spell && spell->Showing() && spell->WindowTop(top)) {
    top += oldY - OffsetY;
    spell->SetWindowTop(top);
    if (oldY < OffsetY && top < ClientToScreen(TPoint{0, 0}).Y) spell->Hide();
  }
}

void THtmlEditor::SetScale(Integer Value) {
  THtPanel::SetScale(Value);
  UpdateCaretPosition();
  // The drawn caret has its height in device pixels: a zoom gives it the new one.
  if (fCaretVisible) CreateSystemCaret();
}

void THtmlEditor::Resize() {
  THtPanel::Resize();
  UpdateCaretPosition();
}

// ---- Focus ----------------------------------------------------------------------------------------------------------

void THtmlEditor::WMSetFocus() {
  CreateSystemCaret();
  if (!fCurrent && fEditorOptions.Contains(eoCaretVisible) && Doc()) CaretStart();
}

void THtmlEditor::WMKillFocus() {
  EndCompositionOnFocusLoss();
  if (fCaretVisible) ShowSystemCaret(false);
  fCaretVisible = false;
}

// The desktop reports one focus event where the editor's window would get the focus message and then become the
// active control: DoEnter runs both (the caret is made and placed once).
void THtmlEditor::DoEnter() {
  WMSetFocus();
  if (THtDocument* d = Doc()) d->ForceFullRepaint = ContextToolbar != nullptr;
  THtPanel::DoEnter();
}

void THtmlEditor::DoExit() {
  WMKillFocus();
  if (fCaretVisible) ShowSystemCaret(false);
  if (ContextToolbar) Repaint();
  if (THtDocument* d = Doc()) d->ForceFullRepaint = false;
  fCaretVisible = false;
  THtPanel::DoExit();
}

Integer THtmlEditor::WMGetDlgCode() {
  Integer code = DLGC_WANTARROWS + DLGC_WANTALLKEYS + DLGC_WANTCHARS;
  if (fWantTabs)
    code |= DLGC_WANTTAB;
  else
    code &= ~DLGC_WANTTAB;
  if (!fWantReturns) code &= ~DLGC_WANTALLKEYS;
  return code;
}

}  // namespace ht
