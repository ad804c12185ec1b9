// THtmlEditor and the pointer: around the viewer's own handling (selection, word selection on a double click,
// drags and resizes, element events) a press places the caret, a drag keeps the caret at the selection's moving end,
// and the release records a resize for undo, applies the table's add-row and add-column marks and tells where the
// caret went; the pointer over the docked toolbar's band goes to the toolbar (html_editor_toolbars.cpp). A press
// ends an open equation editor, and a double click on a formula opens one (html_editor_math.cpp).
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/html_editor.h"
#include "elements/tables/table_elements.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/ui_texts.h"
#include "platform/ui/dialogs/input_box.h"

namespace ht {

namespace {

// States the event's held keys and buttons for the duration of its handling.
class TMessageState {
 public:
  TMessageState(THtmlEditor& E, TShiftState Shift) : FEditor(E) { FEditor.BeginMessageState(Shift); }
  ~TMessageState() { FEditor.EndMessageState(); }
  TMessageState(const TMessageState&) = delete;
  TMessageState& operator=(const TMessageState&) = delete;

 private:
  THtmlEditor& FEditor;
};

constexpr Char kNoBreakSpace = 0x00A0;

}  // namespace

void THtmlEditor::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TMessageState state(*this, Shift);
  if (ContextToolbarMouseDown(Button, Shift, X, Y)) return;
  fLastShiftState = Shift;
  // A click that only brings the focus back keeps the caret and the typing style not yet applied.
  if (!Focused() && TextStyle.fStyleChanged) {
    if (CanFocus()) SetFocus();
    return;
  }
  FinalizeEditing();
  // The viewer: selection, word and paragraph selection, drag and resize starts, element events.
  THtPanel::MouseDown(Button, Shift, X, Y);
  THtDocument* d = Doc();
  if (!d) return;
  // The caret at the press (a touch places it when the finger lifts).
  const Boolean touchPress = Shift.Contains(ssTouch) && FTouchEnabled;
  if (Button == mbLeft && !d->SizingElement && !Shift.Contains(ssDouble) && !touchPress) SetCarettoPoint(X, Y);
  if (fTableDrawMode && Button == mbLeft) StartTableDrawing(X, Y);
  // A double click on a formula opens it in the equation editor.
  if (Shift.Contains(ssDouble)) {
    TElement* start = d->Selection ? d->Selection->StartElement() : nullptr;
    if (start && start->Tag() == u"math")
      ShowMathEditor(start);
    else if (d->DragElement && d->DragElement->Tag() == u"math")
      ShowMathEditor(d->DragElement);
    // The equation editor keeps the focus it took: taken back here, the keys typed next would edit the document.
    if (MathEditor) {
      if (d->Selection) d->Selection->Clear();
      return;
    }
  }
  if (!Focused()) {
    if (d->Selection) d->Selection->Clear();
    if (CanFocus()) SetFocus();
  }
}

void THtmlEditor::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (fLastShiftState.Contains(ssDouble)) Shift.Include(ssDouble);
  fLastShiftState = Shift;
  TMessageState state(*this, Shift);
  if (ContextToolbarMouseMove(Shift, X, Y)) return;
  THtDocument* d = Doc();
  if (d) d->DefaultCursor = fDefaultCursor;
  THtPanel::MouseMove(Shift, X, Y);
  d = Doc();
  if (!d || !Shift.Contains(ssLeft) || Shift.Contains(ssDouble)) return;
  // A table being drawn follows the pointer: the viewer sized it, the editor lays out again and repaints.
  if (fTableDrawMode) {
    Refresh(true);
    return;
  }
  // A dragged element: the mark shows where it would drop.
  if (d->DragElement) {
    const TRect r = DropCaretRect(X, Y);
    DrawDropMark(r.Right > r.Left ? r : TRect{-1, 0, -1, 0});
    return;
  }
  // The caret follows the selection's moving end, without scrolling or notifications.
  TDocSelection* sel = d->Selection.get();
  TElement* end = sel ? sel->EndElement() : nullptr;
  if (fIsTouchClick || !end) return;
  TCaretUpdatesSuspended suspended(*this);
  if (!Is<TTextElement>(end)) {
    const TPointF p = d->ViewporttoDocument(TPointF{static_cast<Single>(X), static_cast<Single>(Y)});
    if (THtLineBlock* lb = end->GetNearestLineBlockAt(p.X, p.Y))
      (void)CarettoElement(lb->E, lb, static_cast<Integer>(p.X), true);
  } else if (!static_cast<TTextElement*>(end)->Text.empty() && end->IsLineElement()) {
    (void)CarettoElement(end, IsPlaceholderText(end) ? static_cast<TTextElement*>(end)->FirstChar() : sel->EndPos,
                         true, false);
  }
}

void THtmlEditor::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (fLastShiftState.Contains(ssDouble)) Shift.Include(ssDouble);
  fLastShiftState = Shift;
  TMessageState state(*this, Shift);
  if (ContextToolbarMouseUp(Button, Shift, X, Y)) return;
  THtDocument* d = Doc();
  if (!d) {
    THtPanel::MouseUp(Button, Shift, X, Y);
    return;
  }
  // A resize is one undo step, recorded before the release ends it (a table records its own).
  if (TElement* sizing = d->SizingElement; sizing && sizing->Tag() != u"table") DocChanged(sizing, eopOther, true);
  // A touch places the caret when the finger lifts.
  if (Button == mbLeft && !d->SizingElement && !d->DragElement && !Shift.Contains(ssDouble) && fIsTouchClick &&
      FTouchEnabled)
    SetCarettoPoint(X, Y);
  // The press on a footnote's marker started the selection there; the viewer's release may end that selection.
  TElement* note = FootnoteOfSelection();
  THtPanel::MouseUp(Button, Shift, X, Y);
  // The drag ended: its drop mark goes.
  if (fLastDragCursorPos.Left != -1) DrawDropMark(TRect{-1, 0, -1, 0});
  d = Doc();
  if (!d) return;
  // A click on a footnote's marker edits the footnote's text.
  if (note && note->Document == d) EditFootnote(note);
  d = Doc();
  if (!d) return;
  TDocSelection* sel = d->Selection.get();
  // A selection dragged onto the start of a new line ends at the end of the text before the break.
  if (sel && !sel->Empty()) {
    const Boolean inverted = sel->Inverted();
    TElement* right = inverted ? sel->StartElement() : sel->EndElement();
    TElement* prev = right && right->IsLineBreak() ? right->PreviousLineElement() : nullptr;
    if (prev && Is<TTextElement>(prev)) {
      const Integer pos = prev->LastChar() + 1;
      if (inverted) {
        sel->SetStartElement(prev);
        sel->StartPos = pos;
      } else {
        sel->SetEndElement(prev);
        sel->EndPos = pos;
      }
    }
  }
  fTableDrawMode = false;
  fTableDrawElement = nullptr;
  // The table's add-row and add-column marks: one snapshot of the table, then the row or the column.
  if (TElement* active = d->ActiveTable; active && Is<TTableElement>(active)) {
    auto* table = static_cast<TTableElement*>(active);
    const String filler(1, kNoBreakSpace);
    if (table->AddRowMark >= 0) {
      DocChanged(table, eopOther, true);
      table->InsertRow(table->AddRowMark, filler);
      Refresh(true);
    } else if (table->AddColMark >= 0) {
      DocChanged(table, eopOther, true);
      (void)table->InsertCol(table->AddColMark, filler, u"100");
      Refresh(true);
    }
  }
  if (TElement* format = FormatElement()) {
    TextStyle.Assign(format);
    LastStyle.Assign(format);
  }
  THtmlEditor::DoCaretMoved();
  if (!sel || sel->Empty()) {
    if (!fCurrent || !fCurrent->IsReplacedElement() || fCurrent->Tag() == u"math") {
      ShowSpellcheckerSuggestions();
    } else {
      // An image (or another replaced element) is current: the floating toolbars of the last release go, and the
      // image's own toolbar stands at its right edge (at its left, above it, when there is no room on the right).
      // Freeing is safe here: the release is the editor's own event, not one of a toolbar's, nothing else keeps a
      // toolbar (the editor looks both up on every use), and a toolbar's window takes its timers and queued frees
      // with it.
      FreeToolbars(false);
      if (fEditorOptions.Contains(eoSelectionToolbar) && !GetReadOnly()) {
        // Where the image is drawn: its run on the line (aligned lines move it), else its own box.
        TElement* img = fCurrent;
        TRectF r{img->RealLeft(), img->RealTop(), img->RealLeft() + (img->OuterRect.Right - img->OuterRect.Left),
                 img->RealTop() + (img->OuterRect.Bottom - img->OuterRect.Top)};
        if (THtLineBlock* run = img->FirstRun()) r = run->RealRect();
        const Single w = r.Right - r.Left;
        const Single h = r.Bottom - r.Top;
        Integer x = ScaleToDevice(r.Right) - OffsetX + 5;
        Integer y = ScaleToDevice(r.Top) - OffsetY;
        if (x + 100 > ClientWidth()) {
          y -= 50;
          if (y < 0) y += 50 + ScaleToDevice(h);
          x -= ScaleToDevice(w);
        }
        ShowSelectionToolbar(x, std::max(0, y), 1.0f);
      }
    }
  } else {
    // The format painter applies what it picked up to this selection, once.
    if (!FFormatPainter.empty()) {
      DocChanged(sel->TopElement(), eopOther, true);
      sel->SaveSelection();
      SetSelectionCSS(FFormatPainter);
      sel->RestoreSelection();
      FFormatPainter.clear();
      Repaint();
    }
    FreeToolbars(false);
    if (fEditorOptions.Contains(eoSelectionToolbar) && !GetReadOnly()) ShowSelectionToolbar(X, Y, 1.0f);
  }
}

void THtmlEditor::EditFootnote(TElement* Footnote) {
  String text = Footnote->InnerText();
  if (HtInputQuery(TranslateString(u"Edit footnote"), TranslateString(u"Footnote text:"), text, this))
    SetFootnoteText(Footnote, text);
}

void THtmlEditor::EditorPage(Boolean Down) {
  if (Down)
    PageDown();
  else
    PageUp();
  Repaint();
}

}  // namespace ht
