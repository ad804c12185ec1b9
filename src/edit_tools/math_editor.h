// THtMathEditor: the equation editor. A child control of the HTML editor that shows one formula (a TMathDocument)
// centred on white above its toolbar, keeps a caret in it, and changes it through keys, clicks and pastes of MathML.
// Every change first records the whole formula as an undo state; undo and redo put a recorded formula back.
//
// Outside text reaches it only through a paste: MathML over 1 MB, or text the XML reader refuses, changes nothing.
// The undo and redo stacks keep at most 1,000 states and 32 MiB of state text each; the oldest go first.
//
// Main thread only. The HTML editor owns it (ShowMathEditor, FinalizeEditing).
#pragma once

#include <deque>
#include <memory>

#include "canvas/canvas_fwd.h"
#include "editor/editor_math_editor.h"
#include "platform/rtl/types.h"

namespace ht {

class TMathDocument;
class TMathElement;
class THtControlCaret;
class THtEditContextPanel;
class THtmlEditor;
namespace gfx {
class TCanvas;
}

// One undo step: the whole formula as XML text and the caret counted over it (0: no caret).
struct THtMathEditorState {
  String XML;
  Integer CaretPos = 0;
};

// A stack of states, the most recent last, bounded in count and in text: past either bound the oldest states go
// (the most recent one always stays).
class THtMathEditorStates {
 public:
  static constexpr size_t kMaxStates = 1000;
  static constexpr size_t kMaxTextBytes = size_t{32} << 20;

  void Push(THtMathEditorState State);
  // The most recent state, taken off the stack (the stack must not be empty).
  THtMathEditorState Pop();
  void Clear();
  Boolean Empty() const { return FItems.empty(); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // The bytes of state text held (UTF-16).
  size_t TextBytes() const { return FTextBytes; }
  const THtMathEditorState& Last() const { return FItems.back(); }
  const THtMathEditorState& First() const { return FItems.front(); }

 private:
  std::deque<THtMathEditorState> FItems;
  size_t FTextBytes = 0;
};

class THtMathEditor : public THtEditorMathEditor {
  HT_DECLARE_CLASS(THtMathEditor, THtEditorMathEditor)

 public:
  // The most MathML a paste takes, in UTF-8 bytes.
  static constexpr size_t kMaxPastedBytes = size_t{1} << 20;

  explicit THtMathEditor(TComponent* AOwner = nullptr);
  ~THtMathEditor() override;

  // --- Fields -----------------------------------------------------------------------------------------------------
  THtMathEditorStates StateStack;
  THtMathEditorStates RedoStack;
  // The math toolbar (made when the control is first shown with a parent); owned.
  std::unique_ptr<THtEditContextPanel> ToolBar;
  // The formula being edited; nil until the MathML text is first set.
  std::unique_ptr<TMathDocument> Doc;
  // The canvas class that lays the formula out (the HTML editor's; HtDefaultCanvasClass when nil).
  THtCanvasClass FCanvasClass = nullptr;

  // --- The MathML text --------------------------------------------------------------------------------------------
  const String& MathML() const { return FMathML; }
  // Builds the formula anew from the text (the undo and redo states stay).
  void SetMathML(const String& Value);
  void SetMathMLText(const String& Text) override { SetMathML(Text); }
  String ResultMarkup(Integer MaxDepth) override;

  // --- Caret ------------------------------------------------------------------------------------------------------
  void CaretLineStart() override;
  void CaretLineEnd();
  void CaretNext();
  void CaretPrevious();
  void CaretUp();
  void CaretDown();
  void CarettoStartOf(TMathElement* M);
  void CarettoElement(TMathElement* M, Integer CaretPos);
  TMathElement* Current() const;
  Integer CurrentChar() const;
  void UpdateCaret();
  // The drawn caret (nil before the first placement).
  THtControlCaret* SystemCaret() const { return FCaret.get(); }

  // --- Edits ------------------------------------------------------------------------------------------------------
  void InsertCharacter(Char Ch);
  // Text typed at the caret as one edit.
  void InsertText(const String& Text);
  void DeleteNext();
  void DeletePrevious();
  void PastefromClipboard();
  // The MathML text as a paste gives it (the clipboard's reading left out): True when it replaced the formula.
  Boolean PasteMathML(const String& Text);
  // Copying, cutting and selecting: the equation editor has no selection.
  void CopySelectiontoClipboard() {}
  void CutSelectiontoClipboard() {}
  void DeleteSelection() {}
  void ResetSelection() {}
  void SelectAll() {}

  // --- Undo and redo ----------------------------------------------------------------------------------------------
  void PushState(Boolean ClearRedo);
  void PopState();
  void Undo() { PopState(); }
  void Redo();

  // --- Input (public so that drivers may act as the keyboard and the pointer) --------------------------------------
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // Arrows, Tab and characters.
  Integer WantedKeys() override;

  // The area the formula is drawn in: the client area above the toolbar.
  TRect DrawingArea() const;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void SetParent(TWinControl* AParent) override;

 protected:
  void Paint() override;
  void Resize() override;
  // The toolbar is made when the control is first shown with a parent (never inside a paint: the platform makes no
  // windows while it draws).
  void VisibleChanging() override;

 private:
  String FMathML;
  // The first unit of a character typed as two, until the second comes.
  Char FHighSurrogate = 0;
  std::unique_ptr<THtControlCaret> FCaret;
  std::unique_ptr<gfx::TCanvas> FTarget;
  THtCanvasClass LayoutClass() const;
  void MakeToolBar();
  // The toolbar's panel across the control's bottom edge (it sits in the control's parent).
  void PlaceToolBar(Boolean Shown);
  // Lays a new formula out for this editor (EditorMode on, laid out when there is a canvas class).
  void Prepare(TMathDocument& D) const;
  // The formula's offsets for the drawing area, as a paint would put them (hit tests and the caret before a paint).
  void PlaceFormula();
  void PlaceCaret();
  THtMathEditorState CurrentState() const;
  void ApplyState(const THtMathEditorState& State);
};

// Installs the maker through which HTML editors open equation editors (the editing tools' start-up), and removes it.
void InstallMathEditor();
void RemoveMathEditor();

}  // namespace ht
