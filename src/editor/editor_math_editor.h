// The equation editor as the HTML editor sees it: a child control that edits one formula in a band over the
// document. The editing tools make it (a layer above the editor); their start-up installs the maker the editor asks.
// Without a maker a double click on a formula opens nothing.
#pragma once

#include <functional>

#include "platform/rtl/types.h"
#include "platform/ui/controls.h"

namespace ht {

class THtmlEditor;

class THtEditorMathEditor : public TWinControl {
  HT_DECLARE_CLASS(THtEditorMathEditor, TWinControl)

 public:
  using TWinControl::TWinControl;
  ~THtEditorMathEditor() override = default;

  // The keys, clicks and pastes that change the formula act only while this holds (the HTML editor sets it from its
  // read-only state when it opens the equation editor).
  Boolean CanEdit = true;

  // The formula's MathML text; setting it builds the formula anew (the undo and redo states stay).
  virtual void SetMathMLText(const String& Text) = 0;
  // The caret to the start of the formula.
  virtual void CaretLineStart() = 0;
  // The edited formula's inner markup as it goes back into the math element: made safe as pasted markup is, and
  // without the elements that lie more than MaxDepth levels below the math element (the HTML reader would move
  // them, so that the message would read back as another formula).
  virtual String ResultMarkup(Integer MaxDepth) = 0;
};

// Makes a hidden equation editor owned by Editor.
using THtMathEditorMaker = std::function<THtEditorMathEditor*(THtmlEditor* Editor)>;
void SetMathEditorMaker(THtMathEditorMaker Maker);
const THtMathEditorMaker& MathEditorMaker();

}  // namespace ht
