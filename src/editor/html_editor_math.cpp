// THtmlEditor and the equation editor: a double click on a formula opens it in a band across the editor, centred
// on the formula's bottom edge; the next press in the editor (or another formula opened) ends it and writes the
// formula back into its math element as one undo step. The equation editor is a control of the editing tools, made
// through the maker they install.
#include <cmath>
#include <memory>
#include <utility>

#include "document/document.h"
#include "editor/editor_math_editor.h"
#include "editor/html_editor.h"
#include "markup/html_tree_builder.h"

namespace ht {

HT_DEFINE_CLASS(THtEditorMathEditor)

namespace {

THtMathEditorMaker& Maker() {
  static THtMathEditorMaker maker;
  return maker;
}

// The band's height and half of it.
constexpr Integer kBandHeight = 160;
constexpr Integer kHalfBand = kBandHeight / 2;

}  // namespace

void SetMathEditorMaker(THtMathEditorMaker Value) { Maker() = std::move(Value); }
const THtMathEditorMaker& MathEditorMaker() { return Maker(); }

void THtmlEditor::ShowMathEditor(TElement* Math) {
  // 1. Any open equation editor ends first.
  FinalizeEditing();
  if (!Math || !Doc() || !MathEditorMaker()) return;
  // 2. The formula's bottom edge in client pixels, the band kept inside the editor (its top at 80 pixels above it).
  const Single bottom = Math->OuterRect.Top + Math->CalcHeight();
  Integer y = Math->ClientToDestCanvas(TPoint{0, static_cast<Integer>(std::nearbyint(bottom))}).Y;
  if (y > Height() - kBandHeight) y = Height() - kBandHeight;
  if (y < kHalfBand) y = kHalfBand;
  // 3. A hidden equation editor on the element's markup, a band across the whole editor.
  std::unique_ptr<THtEditorMathEditor> m(MathEditorMaker()(this));
  if (!m) return;
  m->SetVisible(false);
  m->CanEdit = !ReadOnly();
  m->SetMathMLText(Math->GetOuterHTML());
  m->SetParent(this);
  m->SetBounds(0, y - kHalfBand, Width(), kBandHeight);
  MathElement = Math;
  MathEditor = m.release();
  // 4. Shown with the focus, the caret at the start of the formula.
  MathEditor->Show();
  if (MathEditor->CanFocus()) MathEditor->SetFocus();
  MathEditor->CaretLineStart();
}

void THtmlEditor::FinalizeEditing() {
  HideAllToolbars();
  if (!MathEditor) return;
  // The equation editor goes whatever the write-back does.
  std::unique_ptr<THtEditorMathEditor> m(std::exchange(MathEditor, nullptr));
  if (!m->CanEdit || ReadOnly() || !MathElement || !Doc()) return;
  // The document's reader keeps elements down to a fixed depth from its root: deeper parts of the formula would come
  // back moved when the message is read again (read whole, it keeps one level less than read into the element).
  Integer depth = 0;
  for (const THtNode* p = MathElement; p->Parent(); p = p->Parent()) ++depth;
  const String markup = m->ResultMarkup(HtmlMaxNestingLevel - depth - 1);
  m.reset();
  DocChanged(MathElement, eopOther, true);
  MathElement->SetInnerHTML(markup);
  Refresh(true);
}

void THtmlEditor::FreeMathEditor() {
  delete std::exchange(MathEditor, nullptr);
  MathElement = nullptr;
}

}  // namespace ht
