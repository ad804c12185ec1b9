// THtmlEditor: the keyboard. Key down carries navigation, deletion, zoom and the formatting and character
// shortcuts; key press the characters (Backspace, Tab, Enter, Escape, Ctrl+Backspace and what is typed). The viewer's
// own keys (scrolling, copying, zoom) are off in the editor, so only this map applies.
#include <algorithm>

#include "document/document.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "layout/text_element.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/system_info.h"

namespace ht {

namespace {

// The held Shift, Ctrl, Alt and AltGr of a shift state, without the mouse buttons and the rest.
TShiftState KeyModifiers(TShiftState Shift) {
  TShiftState m;
  for (const TShiftStateItem i : {ssShift, ssCtrl, ssAlt, ssAltGr})
    if (Shift.Contains(i)) m.Include(i);
  return m;
}

// The key event's held keys stated for the editor's core while the event is handled.
class TKeyMessageScope {
 public:
  TKeyMessageScope(THtmlEditor& E, TShiftState Shift) : FEditor(E) { FEditor.BeginMessageState(Shift); }
  ~TKeyMessageScope() { FEditor.EndMessageState(); }
  TKeyMessageScope(const TKeyMessageScope&) = delete;
  TKeyMessageScope& operator=(const TKeyMessageScope&) = delete;

 private:
  THtmlEditor& FEditor;
};

// Blocks whose Enter splits them into two; in any other block Enter adds a line break.
Boolean SplitsOnEnter(const String& Tag, const String& DefaultParaTag) {
  return editor_tree::OneOf(Tag, {u"h1", u"h2", u"h3", u"h4", u"h5", u"dd", u"dt", u"p", u"li", u"body", u"xbody",
                                  u"blockquote"}) ||
         (!DefaultParaTag.empty() && Tag == DefaultParaTag);
}

}  // namespace

void THtmlEditor::KeyUp(Word& Key, TShiftState Shift) {
  THtPanel::KeyUp(Key, Shift);
  fLastShiftState = Shift;
}

void THtmlEditor::KeyDown(Word& Key, TShiftState Shift) {
  fLastShiftState = Shift;
  // A hyphen typed by this stroke is dropped only when its key down already inserted a dash.
  fDashInserted = false;
  THtPanel::KeyDown(Key, Shift);
  if (Key == 0) return;
  TKeyMessageScope scope(*this, Shift);
  const TShiftState mods = KeyModifiers(Shift);
  const Boolean shift = mods.Contains(ssShift), ctrl = mods.Contains(ssCtrl), alt = mods.Contains(ssAlt);
  const Boolean altGr = mods.Contains(ssAltGr) || IsAltGrDown();
  // Ctrl+Alt shortcuts that insert characters leave AltGr's characters to the keyboard layout.
  const Boolean altOnly = alt && !altGr;
  const Boolean editable = CanEdit();
  // Every navigation key sets or drops the selection's anchor first, so that Shift extends from it.
  const auto navigate = [&](auto Move) {
    UpdateShiftAnchor(Shift);
    Move();
  };
  const auto toggle = [&](void (THtEditorTextStyle::*Set)(Boolean), Boolean THtEditorTextStyle::*Field) {
    (TextStyle.*Set)(!(TextStyle.*Field));
  };
  switch (Key) {
    case VK_PRIOR: navigate([&] { CaretPageUp(); }); break;
    case VK_NEXT: navigate([&] { CaretPageDown(); }); break;
    case VK_END:
      navigate([&] {
        if (ctrl)
          CaretEnd();
        else if (alt)
          CaretLastCell();
        else
          CaretLineEnd();
      });
      break;
    case VK_HOME:
      navigate([&] {
        if (ctrl)
          CaretStart();
        else if (alt)
          CaretFirstCell();
        else
          CaretLineStart();
      });
      break;
    case VK_LEFT:
      navigate([&] {
        if (ctrl)
          CaretPreviousWord();
        else
          (void)CaretPrevious(false);
      });
      break;
    case VK_RIGHT:
      navigate([&] {
        if (ctrl)
          CaretNextWord();
        else
          (void)CaretNext();
      });
      break;
    case VK_UP:
      navigate([&] {
        if (ctrl)
          CaretParaStart();
        else
          (void)CaretUp();
      });
      break;
    case VK_DOWN:
      navigate([&] {
        if (ctrl)
          CaretParaEnd();
        else
          (void)CaretDown();
      });
      break;
    case VK_DELETE:
      if (shift && editable) {
        UpdateShiftAnchor(Shift);
        CutSelectiontoClipboard();
      } else if (!shift && editable) {
        UpdateShiftAnchor(Shift);
        if (!Selected())
          DeleteChar(fCurrent, Caret.CurrentChar);
        else
          DeleteSelection(true, true, true);
      }
      break;
    case VK_SPACE:
      if (ctrl && shift && editable) {
        ShiftElement = nullptr;
        AddChar(0x00A0);
        ShiftElement = nullptr;
      }
      break;
    case '0':
      if (ctrl) SetScale(100);
      break;
    case '1': case '2': case '3': case '4': case '5':
      if (!ctrl || altGr || !editable) break;
      if (alt) {
        // A heading level; the key goes no further.
        SetHeaderLevel(Key - '0');
        Key = 0;
      } else if (Key == '1') {
        SetLineHeight(u"100%");
      } else if (Key == '2') {
        SetLineHeight(u"200%");
      } else if (Key == '5') {
        SetLineHeight(u"150%");
      }
      break;
    case 'A':
      if (!ctrl || alt) break;
      if (shift) {
        if (editable) TextStyle.SetTextTransform(cttUpperCase);
      } else {
        {
          TCaretUpdatesSuspended suspended(*this);
          CaretEnd();
          if (fCurrent) TextStyle.Assign(fCurrent);
        }
        SelectAll();
        Repaint();
      }
      break;
    case 'B':
      if (ctrl && !alt && editable) toggle(&THtEditorTextStyle::SetBold, &THtEditorTextStyle::fBold);
      break;
    case 'I':
      if (ctrl && !alt && editable) {
        toggle(&THtEditorTextStyle::SetItalic, &THtEditorTextStyle::fItalic);
        Key = 0;
      }
      break;
    case 'K':
      if (ctrl && shift && !alt && editable) TextStyle.SetTextTransform(cttLowerCase);
      break;
    case 'C':
      if (ctrl && altOnly && editable)
        AddChar(0x00A9);
      else if (ctrl)
        CopySelectiontoClipboard();
      break;
    case 'V':
      if (ctrl && !alt && editable) PastefromClipboard();
      break;
    case 'X':
      if (ctrl && !alt && editable && Selected()) {
        CopySelectiontoClipboard();
        DeleteSelection(true, true, true);
      }
      break;
    case VK_INSERT:
      if (ctrl)
        CopySelectiontoClipboard();
      else if (shift && editable)
        PastefromClipboard();
      break;
    case 'T':
      if (ctrl && altOnly && editable) AddChar(0x2122);
      break;
    case 'E':
      if (ctrl && !alt && editable) SetAlignment(u"center");
      break;
    case 'L':
      if (ctrl && !alt && editable) SetAlignment(u"left");
      break;
    case 'R':
      if (ctrl && altOnly && editable)
        AddChar(0x00AE);
      else if (ctrl && editable)
        SetAlignment(u"right");
      break;
    case 'M':
      // Indenting; the key goes no further (Ctrl+M would be a carriage return for the host).
      if (ctrl && !alt && editable) {
        if (shift)
          DecreaseIdent();
        else
          IncreaseIdent();
        Key = 0;
      }
      break;
    case 'U':
      if (ctrl && !alt && editable) toggle(&THtEditorTextStyle::SetUnderline, &THtEditorTextStyle::fUnderline);
      break;
    case 'Z':
      if (ctrl && !alt && editable) Undo();
      break;
    case VK_ADD:
      if (ctrl) SetScale(Scale() + 10);
      break;
    case VK_SUBTRACT:
      // Zoom out with Ctrl alone; the dash rows below act on the same stroke.
      if (mods == TShiftState{ssCtrl}) SetScale(std::max<Integer>(Scale() - 10, 10));
      if (ctrl && alt && editable) {
        AddChar(0x2014);
      } else if (shift && !(ctrl && alt) && editable) {
        AddChar(0x2013);
        fDashInserted = true;
      }
      break;
    case VK_OEM_MINUS:
      if (ctrl && editable) AddChar(alt ? 0x2014 : 0x2013);
      break;
    case VK_OEM_PERIOD:
      if (ctrl && alt && editable) AddChar(0x2026);
      break;
    case VK_OEM_PLUS:
      if (ctrl && !alt && editable) {
        if (shift)
          toggle(&THtEditorTextStyle::SetSuperscript, &THtEditorTextStyle::fSuperscript);
        else
          toggle(&THtEditorTextStyle::SetSubscript, &THtEditorTextStyle::fSubscript);
      }
      break;
    case VK_SHIFT:
      if (ctrl && editable) SetBlockDirection(!ShiftKeyIsLeft());
      break;
    case VK_F1 + 6:  // F7
      if (alt) ShowNextMisspelledWord();
      break;
    default: break;
  }
}

Boolean THtmlEditor::ShiftKeyIsLeft() const {
  // The Shift key whose event this is; outside a key event, whether the left one is held.
  const Word side = KeyMessageSide();
  if (side == VK_LSHIFT || side == VK_RSHIFT) return side == VK_LSHIFT;
  return IsKeyDown(VK_LSHIFT);
}

void THtmlEditor::SetBlockDirection(Boolean RightToLeft) {
  if (!fCurrent) return;
  TElement* B = editor_tree::NearestBlock(fCurrent);
  if (B && editor_tree::DisplayOf(B) == dsListItem) B = B->Parent();
  if (B && editor_tree::DisplayOf(B) == dsTableCell) {
    TElement* cell = B;
    B = nullptr;
    for (TElement* p = cell->Parent(); p; p = p->Parent())
      if (p->Tag() == u"table") {
        B = p;
        break;
      }
  }
  if (!B) return;
  // One undo step that gives the block back, and the editor is modified.
  DocChanged(B, eopOther, true);
  B->AddCSS(RightToLeft ? u"direction:rtl" : u"direction:ltr", true);
  Refresh(true);
  if (fCurrent) (void)CarettoElement(fCurrent, Caret.CurrentChar, true, false);
}

void THtmlEditor::KeyPress(Char& Key) {
  THtPanel::KeyPress(Key);
  if (Key == 0) return;
  const Boolean shift = fLastShiftState.Contains(ssShift), ctrl = fLastShiftState.Contains(ssCtrl);
  // Alt here is the left Alt key held now, never AltGr.
  const Boolean altOnly = IsKeyDown(VK_LMENU) && !IsAltGrDown();
  TKeyMessageScope scope(*this, fLastShiftState);
  if (!fCurrent) CaretStart();
  if (!fCurrent) return;
  // A hyphen-minus from Shift with the numeric pad's minus, whose key down inserted the en dash already. On layouts
  // where "-" itself needs Shift it is typed.
  if (Key == u'-' && shift && fDashInserted) {
    fDashInserted = false;
    return;
  }
  const Boolean editable = CanEdit();
  TDocSelection* sel = Selection();
  switch (Key) {
    case 8:
      if (!editable) break;
      if (!Selected())
        DeletePreviousChar();
      else
        DeleteSelection(true, true, true);
      Repaint();
      if (fCurrent) (void)CarettoElement(fCurrent, Caret.CurrentChar, true, false);
      break;
    case 9:
      // A pending proposed word takes the Tab: its rest is typed.
      if (!FPredictedWord.empty() && !ctrl && !shift) {
        if (editable) (void)AcceptPrediction();
        break;
      }
      if (ParentCell(fCurrent) && !ctrl) {
        // A move to a cell, not a selection: Shift only chooses the direction.
        TKeyMessageScope unshifted(*this, TShiftState{});
        if (shift) {
          ShiftElement = nullptr;
          if (sel) sel->Clear();
          CaretPreviousCell();
        } else {
          CaretNextCell();
        }
      }
      break;
    case 13:
      if (!ctrl && editable && CanEditElement(fCurrent)) KeyEnter(shift);
      break;
    case 27:
      HideAllToolbars();
      if (fTableDrawMode) {
        fTableDrawMode = false;
        fTableDrawElement = nullptr;
        SetDefaultCursor(crIBeam);
        SetCursor(crIBeam);
      }
      break;
    case 127:
      // Ctrl+Backspace deletes only where the user may edit.
      if (editable) DeletePreviousWord();
      break;
    default:
      if (Key >= 32 && editable && !altOnly) {
        ShiftElement = nullptr;
        if (shift && sel && sel->Empty()) sel->Clear();
        AddChar(Key);
      }
      break;
  }
}

void THtmlEditor::KeyEnter(Boolean Shift) {
  Boolean soft = Shift;
  if (fEditorOptions.Contains(eoEnterSoftBreak)) soft = !soft;
  TDocSelection* sel = Selection();
  if (soft) {
    ShiftElement = nullptr;
    if (sel) sel->Clear();
    (void)AddLineBreak(nullptr, true, true);
    if ((sel = Selection())) sel->Clear();
  } else {
    if (CurrentIsText()) {
      TTextElement* T = CurrentText();
      String text = T->Text;
      Integer pos = Caret.CurrentChar;
      if (ProcessWordEnd(13, text, pos, T->IsLineStart())) {
        T->SetAndPrepareContent(text);
        Caret.CurrentChar = pos;
      }
    }
    TElement* block = editor_tree::NearestBlock(fCurrent);
    if (block && SplitsOnEnter(block->Tag(), fDefaultParaTag))
      (void)SplitBlockAtCursor(true);
    else
      (void)AddLineBreak(nullptr, true, false);
    ShiftElement = nullptr;
    if ((sel = Selection())) sel->Clear();
  }
  if (fAfterChange) fAfterChange(this);
}

}  // namespace ht
